#pragma once
// A caret and a selection in a TextStore, as QTextCursor is one in a
// QTextDocument: the same names, the same positions and the same rules for
// what an edit through it does (and so the same undo steps), so that code
// written for one reads the same with the other. Only what the editor uses
// is here. A cursor follows the text as it changes; it is null once its
// store is gone.

#include "text/text_store.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QTextFormat>

#include <memory>

class QTextDocument;

namespace kuvo {

class TextDocument;
class TextBlock;

// Puts the characters begin..end of a QTextDocument into store at position,
// in one edit, with their formats: each character's, each break's (the own
// format of the paragraph it opens) and the block formats of the paragraphs
// they span (the first for the paragraph they go into).
void insertFrom(TextStore &store, int position, const QTextDocument &from, int begin, int end);

class TextCursor {
public:
    enum MoveMode { MoveAnchor, KeepAnchor };
    enum MoveOperation {
        Start,
        End,
        StartOfBlock,
        EndOfBlock,
        NextBlock,
        PreviousBlock,
        NextCharacter,
        PreviousCharacter,
    };
    enum SelectionType { BlockUnderCursor, Document };

    TextCursor();
    explicit TextCursor(TextStore *store);
    // At the start of a document, or of a paragraph.
    explicit TextCursor(TextDocument *document);
    explicit TextCursor(const TextBlock &block);
    TextCursor(const TextCursor &other);
    TextCursor &operator=(const TextCursor &other);
    ~TextCursor();

    bool isNull() const { return !place_ || !place_->store; }
    TextStore *store() const { return place_ ? place_->store : nullptr; }
    // The document, when the cursor was made in one.
    TextDocument *document() const { return isNull() ? nullptr : document_; }
    TextBlock block() const;

    int position() const { return place_ ? place_->position : 0; }
    int anchor() const { return place_ ? place_->anchor : 0; }
    void setPosition(int position, MoveMode mode = MoveAnchor);
    // False when one of the n steps could not move the caret (Start and End
    // take one).
    bool movePosition(MoveOperation operation, MoveMode mode = MoveAnchor, int n = 1);
    bool hasSelection() const { return position() != anchor(); }
    int selectionStart() const { return std::min(position(), anchor()); }
    int selectionEnd() const { return std::max(position(), anchor()); }
    // Also forgets a format set for typing.
    void clearSelection();
    void select(SelectionType selection);
    // Breaks as QChar::ParagraphSeparator, as QTextCursor gives them.
    QString selectedText() const;
    // The selection with its formats, for the clipboard.
    QTextDocumentFragment selection() const;

    int blockNumber() const;
    bool atBlockStart() const;
    bool atBlockEnd() const;
    bool atStart() const { return position() == 0; }
    bool atEnd() const;
    // The caret stays where it is when text goes in at it.
    bool keepPositionOnInsert() const { return place_ && place_->keepOnInsert; }
    void setKeepPositionOnInsert(bool keep);

    // What is typed at the caret takes: the format set with
    // setCharFormat or mergeCharFormat without a selection until the caret
    // moves, else the character's before the caret (at a paragraph's start,
    // its first one's; in an empty paragraph, the paragraph's own format).
    QTextCharFormat charFormat() const;
    // With a selection, into its characters; without, into the format of
    // what is typed next.
    void setCharFormat(const QTextCharFormat &format);
    void mergeCharFormat(const QTextCharFormat &format);
    // The caret's paragraph; with a selection, every paragraph it touches.
    QTextBlockFormat blockFormat() const;
    void setBlockFormat(const QTextBlockFormat &format);
    void mergeBlockFormat(const QTextBlockFormat &format);
    QTextCharFormat blockCharFormat() const;
    void mergeBlockCharFormat(const QTextCharFormat &format);

    // Replaces the selection (in one undo step with it) or goes in at the
    // caret, in charFormat() or the format given.
    void insertText(const QString &text);
    void insertText(const QString &text, const QTextCharFormat &format);
    void removeSelectedText();
    // Breaks the paragraph at the caret (replacing the selection): the new
    // paragraph after it takes format, the break the character format.
    void insertBlock();
    void insertBlock(const QTextBlockFormat &format);
    void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat);
    // Replaces the selection (in one undo step with it) or goes in at the
    // caret: formatted text, with the rules QTextCursor::insertFragment has
    // for the formats of the paragraphs it goes into and opens.
    void insertFragment(const QTextDocumentFragment &fragment);
    // Without a selection: the character after (a whole cluster) or before
    // (a surrogate pair whole) the caret.
    void deleteChar();
    void deletePreviousChar();

    void beginEditBlock();
    void joinPreviousEditBlock();
    void endEditBlock();

private:
    // The paragraphs first..last as a QTextDocument of their own.
    void copyParagraphs(int first, int last, QTextDocument &into) const;
    int formatIndexForTyping() const;
    // Takes the selection out, if any (inside the caller's edit block).
    void removeSelection();

    std::unique_ptr<TextStore::Place> place_;
    TextDocument *document_ = nullptr;
};

} // namespace kuvo
