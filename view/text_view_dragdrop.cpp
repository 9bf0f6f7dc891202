// Dragging the selection out of the view and dropping text into it.

#include "view/text_view.h"

#include "text/text_document.h"
#include "text/text_transfer.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>

namespace kuvo {

namespace {

// Ctrl copies; otherwise the text moves, where its source lets it.
Qt::DropAction dropActionOf(const QDropEvent &event)
{
    const bool copy = (event.modifiers() & Qt::ControlModifier) || !(event.possibleActions() & Qt::MoveAction);
    return copy ? Qt::CopyAction : Qt::MoveAction;
}

// The dragged range when data is a drag out of doc.
TextCursor draggedWithin(const QMimeData &data, const TextDocument *doc)
{
    const auto *own = qobject_cast<const TextMimeData *>(&data);
    return own && own->origin().document() == doc ? own->origin() : TextCursor();
}

} // namespace

TextMimeData *KuvoTextView::createMimeDataFromSelection() const
{
    return new TextMimeData(cursor_);
}

bool KuvoTextView::onSelection(const QPoint &viewportPoint) const
{
    if (!cursor_.hasSelection())
        return false;
    const int position = positionAt(viewportPoint, QTextLine::CursorOnCharacter);
    return position >= cursor_.selectionStart() && position < cursor_.selectionEnd();
}

void KuvoTextView::startDrag()
{
    QPointer<QDrag> drag = new QDrag(this);
    TextMimeData *data = createMimeDataFromSelection();
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (drag) // the data goes with it
        dragFinished(*data, action);
}

void KuvoTextView::dragFinished(const TextMimeData &dragged, Qt::DropAction action)
{
    TextCursor range = dragged.origin();
    if (action != Qt::MoveAction || range.document() != doc_ || !range.hasSelection())
        return;
    finishMerge();
    replace(range, QString());
    editDone();
}

void KuvoTextView::showDropCaret(int position)
{
    if (position == dropCaret_)
        return;
    for (int shown : {dropCaret_, position})
        if (shown >= 0)
            viewport()->update(rectAt(shown).adjusted(-1, -1, 1, 1));
    dropCaret_ = position;
}

void KuvoTextView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Files go on to the main window, which opens them.
    if (holdsLocalFiles(*data) || !(data->hasText() || data->hasHtml())) {
        event->ignore();
        return;
    }
    dragMoveEvent(event);
}

void KuvoTextView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(dropActionOf(*event));
    event->accept();
    showDropCaret(positionAt(event->position().toPoint()));
}

void KuvoTextView::dragLeaveEvent(QDragLeaveEvent *event)
{
    showDropCaret(-1);
    event->accept();
}

void KuvoTextView::dropEvent(QDropEvent *event)
{
    showDropCaret(-1);
    finishBackgroundWork();
    const Qt::DropAction action = dropActionOf(*event);
    const int position = positionAt(event->position().toPoint());
    TextCursor dragged = draggedWithin(*event->mimeData(), doc_);
    if (dragged.hasSelection()) {
        // Onto the dragged text itself: nothing to do (a copy may still go
        // right beside it).
        const int start = dragged.selectionStart(), end = dragged.selectionEnd();
        if (action == Qt::MoveAction ? position >= start && position <= end : position > start && position < end) {
            event->ignore();
            return;
        }
    }
    // Text moved within the document keeps its formats whatever the mode.
    const TextInsertion insertion = insertionFrom(*event->mimeData(), acceptsFormats() || dragged.hasSelection());
    if (insertion.isEmpty()) {
        event->ignore();
        return;
    }
    TextCursor at(doc_);
    at.setPosition(position);
    TextCursor start = at;
    start.setKeepPositionOnInsert(true);
    // A move within the document is one undo step.
    at.beginEditBlock();
    replace(at, insertion);
    if (action == Qt::MoveAction && dragged.hasSelection())
        dragged.removeSelectedText();
    at.endEditBlock();
    // The dropped text stays selected.
    cursor_.setPosition(start.position());
    cursor_.setPosition(at.position(), TextCursor::KeepAnchor);
    editDone();
    event->setDropAction(action);
    event->accept();
}

} // namespace kuvo
