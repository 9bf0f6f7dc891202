// Work the view does while the event loop runs: a big text appended a slice
// at a time (text/incoming_text puts it in, with the user's edits meanwhile;
// the layout counts each slice's paragraphs, most of them ahead on another
// core), and a format merged into every paragraph outwards from the shown
// ones.

#include "view/text_view.h"

#include "text/text_document.h"
#include "text/incoming_text.h"
#include "layout/paragraph_layouts.h"

#include <algorithm>

namespace kuvo {

void KuvoTextView::appendInBackground(QString text, qsizetype from, const QTextCharFormat &format)
{
    finishBackgroundWork();
    if (from >= text.size())
        return;
    loading_.start(doc_, std::move(text), from, format);
    // The other core counts the paragraphs ahead of the slices.
    layout().startIncoming(loading_.text(), loading_.taken(), format);
    backgroundTimer_.start(0, this);
    emit backgroundWorkStarted();
}

void KuvoTextView::finishBackgroundWork() const
{
    while (backgroundSlice(true)) {
    }
}

void KuvoTextView::finishMerge() const
{
    if (mergeNext_ >= 0)
        finishBackgroundWork();
}

bool KuvoTextView::backgroundSlice(bool whole) const
{
    if (!hasBackgroundWork())
        return false;
    // A merge never starts while text is still being appended (it finishes
    // that first), so one of the two at a time.
    const bool more = isLoading() ? appendSlice(whole) : mergeSlice(whole);
    if (!more) {
        backgroundTimer_.stop();
        emit const_cast<KuvoTextView *>(this)->backgroundWorkFinished();
    }
    return more;
}

void KuvoTextView::mergeFormatInBackground(const QTextCharFormat &format, bool undoable, bool joinPrevious)
{
    finishBackgroundWork();
    mergeFormat_ = format;
    mergeUndoable_ = undoable;
    // The shown paragraphs (and the caret's) now, as the start of the step.
    forEachShown([](const TextBlock &, const Lines &, qreal) { return true; });
    const int last = doc_->blockCount() - 1;
    mergeDoneFirst_ = std::clamp(std::min(shownFirst_, cursor_.blockNumber()), 0, last);
    mergeDoneLast_ = std::clamp(std::max(shownLast_, cursor_.blockNumber()), mergeDoneFirst_, last);
    if (last < kMergeSlice) { // small enough for one go
        mergeDoneFirst_ = 0;
        mergeDoneLast_ = last;
    }
    mergeNext_ = 0;
    mergeInto(mergeDoneFirst_, mergeDoneLast_, joinPrevious);
    if (mergeDoneFirst_ == 0 && mergeDoneLast_ == last) {
        mergeNext_ = -1;
        emit backgroundWorkFinished();
        return;
    }
    backgroundTimer_.start(0, this);
    emit backgroundWorkStarted();
}

void KuvoTextView::mergeInto(int first, int last, bool joined) const
{
    const QuietEdit quiet(doc_, mergeUndoable_);
    TextCursor range(doc_->findBlockByNumber(first));
    if (joined && mergeUndoable_)
        range.joinPreviousEditBlock();
    else
        range.beginEditBlock();
    const TextBlock lastBlock = doc_->findBlockByNumber(last);
    range.setPosition(lastBlock.position() + lastBlock.length() - 1, TextCursor::KeepAnchor);
    range.mergeCharFormat(mergeFormat_);
    // An empty paragraph shows and types in its own character format;
    // elsewhere the characters' formats rule. That format is the one of the
    // break before it, merged above for all but the range's first.
    const TextBlock firstBlock = doc_->findBlockByNumber(first);
    if (firstBlock.length() == 1) {
        TextCursor empty(firstBlock);
        empty.mergeBlockCharFormat(mergeFormat_);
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
    if (!isLoading() || !doc_)
        return false;
    const QStringView slice = loading_.nextSlice(kAppendSlice, whole);
    // The whole paragraphs of the slice are counted from its text, which
    // costs less than asking the document for them again.
    layout().countIncoming(slice, loading_.format(), whole);
    if (loading_.insert(slice))
        return true;
    endLoading();
    return false;
}

void KuvoTextView::endLoading() const
{
    updateScrollBar(); // the last slices may not have
    layout().endIncoming();
    loading_.finish(cursor_);
}

} // namespace kuvo
