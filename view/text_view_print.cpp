// Printing the document with the view's own rules, line after line or
// column after column, page after page.

#include "view/text_view.h"

#include "text/text_document.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace kuvo {

// ---- printing -------------------------------------------------------------------

int KuvoTextView::print(QPainter &painter, QPagedPaintDevice &device) const
{
    finishBackgroundWork();
    // Laid out in the screen's units, as the view is, then scaled to the
    // device's resolution.
    const qreal scale = qreal(device.logicalDpiY()) / qreal(std::max(logicalDpiY(), 1));
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const qreal width = area.width() / scale;
    const qreal height = area.height() / scale;
    painter.save();
    painter.scale(scale, scale);
    painter.setPen(textColor_.isValid() ? textColor_ : QColor(Qt::black));
    // The page's own layouts, at its width: the screen's stay as they are.
    // (The composition is not printed, but its paragraph is broken as the
    // screen breaks it.)
    DocumentLayout paper(doc_);
    paper.setVertical(vertical_);
    paper.setWidth(vertical_ ? height : width);
    paper.setComposition(composition());
    if (vertical_) {
        const int pages = printColumns(painter, device, paper, width);
        painter.restore();
        return pages;
    }
    int pages = 1;
    qreal y = 0;
    for (TextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        const std::unique_ptr<QTextLayout> layout = paper.textLayoutOf(block, false);
        layout->setCacheEnabled(true);
        paper.layLinesOut(layout.get(), block, width);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (y > 0 && y + line.height() > height) {
                if (!device.newPage()) {
                    painter.restore();
                    return 0;
                }
                ++pages;
                y = 0;
            }
            line.draw(&painter, QPointF(0, y - line.y()));
            y += line.height();
        }
    }
    painter.restore();
    return pages;
}

int KuvoTextView::printColumns(QPainter &painter, QPagedPaintDevice &device, DocumentLayout &paper, qreal width) const
{
    const qreal height = paper.width();
    // Columns from the page's right edge leftwards; a column is never split
    // across pages.
    int pages = 1;
    qreal x = 0;
    for (TextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        ColumnLayout columns = paper.columnsOf(block, false);
        columns.layOut(height, paper.optionFor(block).alignment());
        for (int i = 0; i < columns.columnCount(); ++i) {
            const qreal thickness = columns.column(i).thickness;
            if (x > 0 && x + thickness > width) {
                if (!device.newPage())
                    return 0;
                ++pages;
                x = 0;
            }
            columns.drawColumn(&painter, i, QPointF(width - x, 0), {}, QRectF());
            x += thickness;
        }
    }
    return pages;
}


} // namespace kuvo
