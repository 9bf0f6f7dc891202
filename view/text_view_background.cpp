// Work the view does while the event loop runs: a big text appended a slice
// at a time (its paragraphs counted ahead; the user's edits meanwhile, kept
// in a log of their own by text_view_typing.cpp, become the undo history at
// its end), a format merged into every paragraph outwards from the shown
// ones.

#include "view/text_view.h"

#include "text/text_document.h"
#include "layout/paragraph_layouts.h"
#include "platform/memory.h"

#include <algorithm>

namespace kuvo {

namespace {

// Background work changes the document without touching its modified flag
// and, unless it is recorded, outside its undo history.
class QuietEdit {
public:
    QuietEdit(TextDocument *doc, bool recorded)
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
    TextDocument *doc_;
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
    // Room for all of it now, and some to type in: a text that grew slice
    // by slice would be copied whole each time it outgrew its room, a pause
    // growing with it (and so would the first key after, were it full).
    const qsizetype rest = pending_.size() - pendingAt_;
    doc_->store().reserve(doc_->characterCount() + rest + rest / 16 + 4096);
    loadingBlocks_.emplace();
    pendingFormat_ = format;
    // The rest goes in at the end of the text as it stands; what is typed
    // there meanwhile stays after it.
    loadAt_ = TextCursor(doc_);
    loadAt_.movePosition(TextCursor::End);
    loadAt_.setKeepPositionOnInsert(true);
    // Edits made meanwhile are kept in a log of the view's own (see
    // replace()): the document's history would be wiped by each slice.
    undoBeforeLoad_ = doc_->isUndoRedoEnabled();
    doc_->setUndoRedoEnabled(false);
    // The other core counts the paragraphs ahead of the slices.
    pendingParagraph_ = 0;
    if (layout().simpleFont(format))
        ahead_ = std::make_unique<ParagraphCounter>(pending_, pendingAt_, pending_.size(), u'\n',
                                                    layout().measure(format.font().resolve(doc_->defaultFont())), true);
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
    qsizetype end = pending_.size();
    if (!whole && pendingAt_ + kAppendSlice < end) {
        // Through a line break: the document keeps ending in a paragraph of
        // its own, where the next slice goes.
        const qsizetype lineBreak = pending_.indexOf(u'\n', pendingAt_ + kAppendSlice);
        if (lineBreak >= 0)
            end = lineBreak + 1;
    }
    const QStringView slice = QStringView(pending_).sliced(pendingAt_, end - pendingAt_);
    // The whole paragraphs of the slice are counted from its text, which
    // costs less than asking the document for them again.
    incoming_.clear();
    incomingExact_ = true;
    DocumentLayout &counting = layout();
    FontAdvances *advances = vertical_ ? nullptr : counting.simpleFont(pendingFormat_);
    const bool aheadCounts = ahead_ && ahead_->countsFor(counting.measure({}));
    qsizetype lineStart = 0;
    for (qsizetype lineBreak = slice.indexOf(u'\n'); lineBreak >= 0;
         lineBreak = slice.indexOf(u'\n', lineStart)) {
        const QStringView paragraph = slice.sliced(lineStart, lineBreak - lineStart);
        BlockCounts counts;
        const bool madeAhead = aheadCounts && ahead_->take(pendingParagraph_, &counts);
        if (!madeAhead)
            counts = {paragraphBytes(paragraph),
                      counting.countPlainLines(paragraph, pendingFormat_, advances, &incomingExact_)};
        incoming_.push_back(counts);
        ++pendingParagraph_;
        lineStart = lineBreak + 1;
    }
    {
        const QuietEdit quiet(doc_, false);
        // The load point moves on with what it inserts itself (inserting
        // line after line from where it stands), but not with what is typed
        // at it.
        // (A cursor keeps only its position on an insert, as QTextCursor
        // does, not its anchor: what was typed at the load point would be
        // selected, and replaced.)
        loadAt_.clearSelection();
        loadAt_.setKeepPositionOnInsert(false);
        // (The slice is read in place: the document copies it anyway.)
        loadAt_.insertText(QString::fromRawData(slice.data(), slice.size()), pendingFormat_);
        loadAt_.setKeepPositionOnInsert(true);
    }
    incoming_.clear();
    pendingAt_ = end;
    if (pendingAt_ < pending_.size())
        return true;
    endLoading();
    return false;
}

void KuvoTextView::endLoading() const
{
    updateScrollBar(); // the last slices may not have
    ahead_.reset();
    pending_ = QString();
    pendingAt_ = 0;
    loadAt_ = TextCursor();
    loadingBlocks_.reset();
    // The text's passing copies (slices, the decoded file) are gone.
    releaseFreedMemory();
    if (!undoBeforeLoad_ || (editsDone_.empty() && editsUndone_.empty())) {
        doc_->setUndoRedoEnabled(undoBeforeLoad_);
        editsDone_.clear();
        editsUndone_.clear();
        return;
    }
    // The edits made while loading become the document's history: taken
    // back to the file's text outside it, then made again inside it (and
    // those undone, undone again so that they can be redone).
    const int position = cursor_.position(), anchor = cursor_.anchor();
    for (auto it = editsDone_.rbegin(); it != editsDone_.rend(); ++it)
        swapEdit(*it, false);
    doc_->setUndoRedoEnabled(true);
    doc_->setModified(false);
    for (LoadingEdit &edit : editsDone_)
        swapEdit(edit, true);
    for (auto it = editsUndone_.rbegin(); it != editsUndone_.rend(); ++it)
        swapEdit(*it, true);
    for (std::size_t i = 0; i < editsUndone_.size(); ++i)
        doc_->undo();
    editsDone_.clear();
    editsUndone_.clear();
    cursor_.setPosition(anchor);
    cursor_.setPosition(position, TextCursor::KeepAnchor);
}

} // namespace kuvo
