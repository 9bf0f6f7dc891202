// The view's side of its paragraph layouts (DocumentLayout): the viewport's
// room, its coordinates, following the document's changes with the top of
// the viewport and the scroll bar, and the idle pass on the view's timer.

#include "view/text_view.h"

#include "text/text_document.h"

#include <algorithm>
#include <climits>

namespace kuvo {

qreal KuvoTextView::textWidth() const
{
    const qreal margin = doc_ ? doc_->documentMargin() : 0;
    return std::max<qreal>((vertical_ ? viewport()->height() : viewport()->width()) - 2 * margin, 8);
}

qreal KuvoTextView::acrossRoom() const
{
    return vertical_ ? viewport()->width() : viewport()->height();
}

QPointF KuvoTextView::logicalOf(const QPointF &point) const
{
    const qreal margin = doc_->documentMargin();
    if (vertical_)
        return {point.y() - margin, viewport()->width() - point.x()};
    return {point.x() - margin, point.y()};
}

QRectF KuvoTextView::shownRect(const QRectF &logical) const
{
    const qreal margin = doc_->documentMargin();
    if (vertical_)
        return {viewport()->width() - logical.bottom(), margin + logical.left(), logical.height(), logical.width()};
    return logical.translated(margin, 0);
}

const QTextLayout *KuvoTextView::paragraphLayout(int number) const
{
    return layout_.paragraphLayout(number);
}

void KuvoTextView::trimLayouts() const
{
    layout_.trimLayouts(shownFirst_, shownLast_, cursor_.blockNumber());
}

void KuvoTextView::onDocumentChanged(int position, int removed, int added)
{
    ++changes_;
    const DocumentLayout::Change change = layout().documentChanged(position, removed, added);
    if (change.kind == DocumentLayout::Change::Rebuilt) {
        topBlock_ = std::min(topBlock_, doc_->blockCount() - 1);
        updateScrollBar();
        viewport()->update();
        return;
    }
    if (change.kind == DocumentLayout::Change::Text) {
        if (topBlock_ >= change.first + change.replaced) {
            topBlock_ += change.grown;
        } else if (topBlock_ > change.first) {
            topBlock_ = change.first;
            topLineInBlock_ = 0;
        }
        layout().countChanged(change);
    }
    // A slice of a text going in moves the bar's end a little: the bar (and
    // the window frame around it) is painted anew four times a second, not
    // at every slice.
    if (!change.counted || !scrollBarSet_.isValid() || scrollBarSet_.elapsed() >= 250) {
        updateScrollBar();
        scrollBarSet_.start();
    }
    // A change below a full viewport (a big file going in) changes nothing
    // shown; a view that follows the end of a text going in is moved and
    // painted by its own timer.
    if ((change.first <= shownLast_ || !shownFull_) && !(change.counted && followingEnd_))
        viewport()->update();
}

void KuvoTextView::idleSlice(int count, bool mayWait)
{
    // Threads counting a copy of the text would count a text still going
    // in, which every slice changes.
    const int next = doc_ ? layout().idleSlice(count, mayWait, !isLoading()) : -1;
    if (next >= 0) {
        idleTimer_.start(next, this);
        return;
    }
    idleTimer_.stop();
    emit layoutCompleted();
}

void KuvoTextView::completeLayout()
{
    while (!layout_.isComplete())
        idleSlice(INT_MAX);
}

void KuvoTextView::completeLayoutUpTo(int blockNumber)
{
    if (layout_.isComplete())
        return;
    layout().completeLayoutUpTo(blockNumber);
    if (layout_.isComplete()) {
        idleTimer_.stop();
        emit layoutCompleted();
    }
}

} // namespace kuvo
