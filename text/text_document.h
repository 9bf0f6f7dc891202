#pragma once
// A document as the editor's widgets use one: a TextStore with what
// QTextDocument keeps around its text (the default font, text option and
// margin, the signals that tell of changes) and QTextDocument's names for
// what the editor calls, so that code written against QTextDocument,
// QTextBlock and QTextCursor reads the same against TextDocument, TextBlock
// and TextCursor. Only what the editor uses is here.

#include "text/text_cursor.h"
#include "text/text_store.h"

#include <QAbstractUndoItem>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextDocument>
#include <QTextOption>

namespace kuvo {

class TextDocument;

// A stretch of a paragraph's characters in one character format, as
// QTextFragment is one.
class TextFragment {
public:
    TextFragment() = default;
    TextFragment(const TextStore *store, int position, int length, int format)
        : store_(store), position_(position), length_(length), format_(format)
    {
    }
    bool isValid() const { return store_ && length_ > 0; }
    int position() const { return position_; }
    int length() const { return length_; }
    QString text() const { return store_ ? store_->text(position_, position_ + length_) : QString(); }
    int charFormatIndex() const { return format_; }
    QTextCharFormat charFormat() const { return store_ ? store_->charFormat(format_) : QTextCharFormat(); }

private:
    const TextStore *store_ = nullptr;
    int position_ = 0, length_ = 0, format_ = 0;
};

// A paragraph, by its number, as QTextBlock is one. Unlike a QTextBlock it
// does not follow its paragraph through edits that add or take away
// paragraphs before it.
class TextBlock {
public:
    TextBlock() = default;
    TextBlock(const TextDocument *document, int number);

    bool isValid() const;
    const TextDocument *document() const { return document_; }
    int blockNumber() const { return number_; }
    // The first position, and the characters with the break.
    int position() const;
    int length() const;
    bool contains(int position) const;
    QString text() const;
    QTextBlockFormat blockFormat() const;
    // The paragraph's own character format (what an empty paragraph shows
    // and types in).
    QTextCharFormat charFormat() const;
    int charFormatIndex() const;
    Qt::LayoutDirection textDirection() const;
    TextBlock next() const { return {document_, number_ + 1}; }
    TextBlock previous() const { return {document_, number_ - 1}; }

    // The paragraph's characters a format at a time.
    class iterator {
    public:
        iterator() = default;
        iterator(const TextStore *store, int start, std::vector<TextStore::FormatRun> runs, int length)
            : store_(store), start_(start), runs_(std::move(runs)), length_(length)
        {
        }
        bool atEnd() const { return index_ >= runs_.size(); }
        TextFragment fragment() const;
        iterator &operator++()
        {
            ++index_;
            return *this;
        }

    private:
        const TextStore *store_ = nullptr;
        int start_ = 0;
        std::vector<TextStore::FormatRun> runs_;
        int length_ = 0;
        std::size_t index_ = 0;
    };
    iterator begin() const;

    friend bool operator==(const TextBlock &a, const TextBlock &b)
    {
        return a.document_ == b.document_ && a.number_ == b.number_;
    }

private:
    const TextStore &store() const;
    const TextDocument *document_ = nullptr;
    int number_ = -1;
};

class TextDocument : public QObject {
    Q_OBJECT
public:
    explicit TextDocument(QObject *parent = nullptr);

    TextStore &store() { return store_; }
    const TextStore &store() const { return store_; }

    // ---- the text
    // As QTextDocument gives them: plain text with '\n' for every break and
    // line separator and a space for a no-break space; raw text with
    // U+2029 for the breaks and everything else as it is.
    QString toPlainText() const;
    // The characters from..to of toPlainText(), into text (its room reused).
    void plainText(int from, int to, QString &text) const;
    QString toRawText() const;
    // The text replaced, outside the history (which is cleared); the
    // document is modified after it, as QTextDocument leaves it, and
    // unmodified after clear().
    void setPlainText(const QString &text);
    // The text and formats of a QTextDocument, as setPlainText sets a text.
    void setDocument(const QTextDocument &from);
    void clear();
    bool isEmpty() const { return store_.characterCount() <= 1; }
    int characterCount() const { return store_.characterCount(); }
    QChar characterAt(int position) const { return store_.characterAt(position); }

    // ---- paragraphs
    int blockCount() const { return store_.paragraphCount(); }
    TextBlock begin() const { return firstBlock(); }
    TextBlock firstBlock() const { return {this, 0}; }
    TextBlock lastBlock() const { return {this, blockCount() - 1}; }
    // The paragraph holding position; invalid outside the document.
    TextBlock findBlock(int position) const;
    TextBlock findBlockByNumber(int number) const { return {this, number}; }

    // ---- the history
    bool isUndoAvailable() const { return store_.isUndoAvailable(); }
    bool isRedoAvailable() const { return store_.isRedoAvailable(); }
    int availableUndoSteps() const { return store_.undoSteps(); }
    int availableRedoSteps() const { return store_.redoSteps(); }
    // The caret, if given, goes where the step's last edit ends.
    void undo(TextCursor *cursor = nullptr);
    void redo(TextCursor *cursor = nullptr);
    bool isUndoRedoEnabled() const { return store_.hasHistory(); }
    void setUndoRedoEnabled(bool enable);
    void clearUndoRedoStacks();
    bool isModified() const { return store_.isModified(); }
    void setModified(bool modified = true);
    // A step of the caller's own, taken over.
    void appendUndoItem(QAbstractUndoItem *item);
    // Every character and block format the document has held.
    QList<QTextFormat> allFormats() const;
    // Called right after contentsChange, as Qt calls a document's layout:
    // contentsChange's receivers see what was before the change. A change of
    // formats only comes as nothing removed and its range added.
    void setLayoutHook(std::function<void(int position, int removed, int added)> hook) { layoutHook_ = std::move(hook); }

    // ---- how it is shown
    QFont defaultFont() const { return defaultFont_; }
    void setDefaultFont(const QFont &font);
    QTextOption defaultTextOption() const { return textOption_; }
    void setDefaultTextOption(const QTextOption &option);
    qreal documentMargin() const { return margin_; }
    void setDocumentMargin(qreal margin);

    // Edit blocks of the store's own, with contentsChanged at their end.
    void beginEditBlock() { store_.beginEditBlock(); }
    void endEditBlock();

signals:
    // After each change (a change of formats only: as many removed as
    // added); then contentsChanged, once an edit block is done.
    void contentsChange(int position, int charsRemoved, int charsAdded);
    void contentsChanged();
    void modificationChanged(bool changed);
    void undoAvailable(bool available);
    void redoAvailable(bool available);

private:
    // What a change may have changed besides the text.
    struct State {
        bool modified = false, undo = false, redo = false;
    };
    State state() const;
    // Tells what changed since it last told: called when the store is at
    // rest.
    void settle();

    // A document of Qt's that holds every character format this one has: its
    // copies of them answer font() resolved against the default font, as
    // QTextDocument's formats do.
    QTextCharFormat kept(const QTextCharFormat &format);
    QTextDocument formatHome_;

    TextStore store_;
    QFont defaultFont_;
    QTextOption textOption_;
    qreal margin_ = 4;
    State told_;
    bool changed_ = false;
    std::function<void(int, int, int)> layoutHook_;
};

} // namespace kuvo
