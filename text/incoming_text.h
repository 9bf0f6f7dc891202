#pragma once
// A big text going into a document a slice at a time while the user may
// already edit what is in. The slices go in at a load point that stands for
// the end of the file: what is typed at the very end stays after it. The
// slices add nothing to the undo history and leave the modified flag alone;
// the user's edits meanwhile are kept in a log of their own (the document's
// history would be wiped by every slice), undone and redone there, and
// become the document's undo history once the text is whole.

#include "text/text_cursor.h"
#include "platform/memory.h"

#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextDocumentFragment>

#include <functional>
#include <optional>
#include <vector>

namespace kuvo {

class TextDocument;

// An edit made outside the user's undo history and the modified flag: the
// flag stays as it was, and the history too unless recorded.
class QuietEdit {
public:
    QuietEdit(TextDocument *doc, bool recorded);
    ~QuietEdit();
    QuietEdit(const QuietEdit &) = delete;
    QuietEdit &operator=(const QuietEdit &) = delete;

private:
    TextDocument *doc_;
    bool modified_, undo_;
};

class IncomingText {
public:
    // Starts taking text[from, end) in at the end of doc as it stands, in
    // format; the document should end in an empty paragraph.
    void start(TextDocument *doc, QString text, qsizetype from, const QTextCharFormat &format);
    // Forgets the rest and the log, for a document replaced meanwhile; the
    // document keeps its history setting and what it has of the text.
    void drop();

    bool isLoading() const { return !text_.isEmpty(); }
    // Where the next slice goes: the end of the text once all is in.
    int loadPoint() const { return loadAt_.position(); }
    const QTextCharFormat &format() const { return format_; }
    // The whole text given and how far into it the slices have gone (for
    // counting its paragraphs ahead of them).
    const QString &text() const { return text_; }
    qsizetype taken() const { return taken_; }

    // The next slice: about size characters through the next line break,
    // so that the document keeps ending in a paragraph of its own; all the
    // rest when whole.
    QStringView nextSlice(qsizetype size, bool whole) const;
    // Puts nextSlice's slice in at the load point. True while more remains.
    bool insert(QStringView slice);
    // Once the text is whole: the log of edits becomes the document's
    // history, with caret put back where it stood.
    void finish(TextCursor &caret);

    // An edit of the user's while loading, made by edit (which replaces what
    // range selects), logged and marking the document modified.
    void record(TextCursor &range, const std::function<void()> &edit);
    bool canUndo() const { return !done_.empty(); }
    // Undoes (or redoes) the last edit logged, if any; the caret goes to its end.
    void undo(bool redo, TextCursor &caret);

private:
    // range holds what the edit put in, other what it took out: swapping
    // the two undoes it, swapping again redoes it.
    struct Edit {
        TextCursor range;
        QTextDocumentFragment other;
    };
    static void swap(Edit &edit, bool recorded);

    TextDocument *doc_ = nullptr;
    QString text_;
    qsizetype taken_ = 0;
    QTextCharFormat format_;
    TextCursor loadAt_;
    std::optional<LargeBlocksMapped> blocks_; // while the text goes in
    bool undoBefore_ = true;
    std::vector<Edit> done_, undone_;
};

} // namespace kuvo
