// Work the view does while the event loop runs: a big text appended a slice
// at a time, a format merged into every paragraph outwards from the shown ones.

#include "documents/text_view.h"

#include "documents/text_view_paragraphs.h"

#include <QTextDocument>

#include <algorithm>

namespace kuvo {

namespace {

// Background work changes the document without touching its modified flag
// and, unless it is recorded, outside its undo history.
class QuietEdit {
public:
    QuietEdit(QTextDocument *doc, bool recorded)
        : doc_(doc), modified_(doc->isModified()), undo_(doc->isUndoRedoEnabled())
    {
        if (!recorded)
            doc_->setUndoRedoEnabled(false);
    }
    ~QuietEdit()
    {
        doc_->setUndoRedoEnabled(undo_);
        doc_->setModified(modified_);
    }
    QuietEdit(const QuietEdit &) = delete;
    QuietEdit &operator=(const QuietEdit &) = delete;

private:
    QTextDocument *doc_;
    bool modified_, undo_;
};

} // namespace

void KuvoTextView::appendInBackground(QString text, qsizetype from, const QTextCharFormat &format)
{
    finishBackgroundWork();
    if (from >= text.size())
        return;
    pending_ = std::move(text);
    pendingAt_ = std::max<qsizetype>(from, 0);
    pendingFormat_ = format;
    backgroundTimer_.start(0, this);
}

void KuvoTextView::finishBackgroundWork() const
{
    while (backgroundSlice(true)) {
    }
}

bool KuvoTextView::backgroundSlice(bool whole) const
{
    if (!hasBackgroundWork())
        return false;
    // A merge never starts while text is still being appended (it finishes
    // that first), so one of the two at a time.
    const bool more = !pending_.isEmpty() ? appendSlice(whole) : mergeSlice(whole);
    if (!more) {
        backgroundTimer_.stop();
        emit const_cast<KuvoTextView *>(this)->backgroundWorkFinished();
    }
    return more;
}

void KuvoTextView::mergeFormatInBackground(const QTextCharFormat &format, bool undoable)
{
    finishBackgroundWork();
    mergeFormat_ = format;
    mergeUndoable_ = undoable;
    // The shown paragraphs (and the caret's) now, as the start of the step.
    forEachShown([](const QTextBlock &, const Lines &, qreal) { return true; });
    const int last = doc_->blockCount() - 1;
    mergeDoneFirst_ = std::clamp(std::min(shownFirst_, cursor_.blockNumber()), 0, last);
    mergeDoneLast_ = std::clamp(std::max(shownLast_, cursor_.blockNumber()), mergeDoneFirst_, last);
    if (last < kMergeSlice) { // small enough for one go
        mergeDoneFirst_ = 0;
        mergeDoneLast_ = last;
    }
    mergeNext_ = 0;
    mergeInto(mergeDoneFirst_, mergeDoneLast_, false);
    if (mergeDoneFirst_ == 0 && mergeDoneLast_ == last) {
        mergeNext_ = -1;
        emit backgroundWorkFinished();
        return;
    }
    backgroundTimer_.start(0, this);
}

void KuvoTextView::mergeInto(int first, int last, bool joined) const
{
    const QuietEdit quiet(doc_, mergeUndoable_);
    QTextCursor range(doc_->findBlockByNumber(first));
    if (joined && mergeUndoable_)
        range.joinPreviousEditBlock();
    else
        range.beginEditBlock();
    const QTextBlock lastBlock = doc_->findBlockByNumber(last);
    range.setPosition(lastBlock.position() + lastBlock.length() - 1, QTextCursor::KeepAnchor);
    range.mergeCharFormat(mergeFormat_);
    // An empty paragraph shows and types in its own character format;
    // elsewhere the characters' formats rule.
    for (QTextBlock block = doc_->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        if (block.length() == 1) {
            QTextCursor empty(block);
            empty.mergeBlockCharFormat(mergeFormat_);
        }
    }
    range.endEditBlock();
}

bool KuvoTextView::mergeSlice(bool whole) const
{
    if (mergeNext_ < 0 || !doc_)
        return false;
    // The merged paragraphs grow from the shown ones outwards, a slice after
    // them and one before in turn: what is near the view is done first.
    const int last = doc_->blockCount() - 1;
    auto done = [&] { return mergeDoneFirst_ == 0 && mergeDoneLast_ >= last; };
    while (!done()) {
        if (mergeDoneLast_ < last && (mergeNext_ % 2 == 0 || mergeDoneFirst_ == 0)) {
            const int to = whole ? last : std::min(last, mergeDoneLast_ + kMergeSlice);
            mergeInto(mergeDoneLast_ + 1, to, true);
            mergeDoneLast_ = to;
        } else {
            const int from = whole ? 0 : std::max(0, mergeDoneFirst_ - kMergeSlice);
            mergeInto(from, mergeDoneFirst_ - 1, true);
            mergeDoneFirst_ = from;
        }
        ++mergeNext_;
        if (!whole)
            break;
    }
    if (!done())
        return true;
    mergeNext_ = -1;
    return false;
}

bool KuvoTextView::appendSlice(bool whole) const
{
    if (pending_.isEmpty() || !doc_)
        return false;
    qsizetype end = pending_.size();
    if (!whole && pendingAt_ + kAppendSlice < end) {
        // Up to a line break: the slices join as the whole text would.
        const qsizetype lineBreak = pending_.indexOf(u'\n', pendingAt_ + kAppendSlice);
        if (lineBreak >= 0)
            end = lineBreak;
    }
    {
        const QuietEdit quiet(doc_, false);
        QTextCursor at(doc_);
        at.movePosition(QTextCursor::End);
        at.insertText(QStringView(pending_).sliced(pendingAt_, end - pendingAt_).toString(), pendingFormat_);
    }
    pendingAt_ = end;
    if (pendingAt_ < pending_.size())
        return true;
    pending_ = QString();
    pendingAt_ = 0;
    return false;
}


} // namespace kuvo
