#include "platform/control_bar.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

namespace kuvo {

TControlBar::TControlBar(QWidget *parent) : QWidget(parent), rows_(new QVBoxLayout(this))
{
    rows_->setContentsMargins(2, 1, 2, 1);
    rows_->setSpacing(1);
}

void TControlBar::addRow(QWidget *row)
{
    rows_->addWidget(row);
    fitToRows();
}

bool TControlBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        fitToRows();
    return QWidget::event(event);
}

void TControlBar::fitToRows()
{
    rows_->activate();
    int h = rows_->contentsMargins().top() + rows_->contentsMargins().bottom();
    int shown = 0;
    for (int i = 0; i < rows_->count(); ++i) {
        QWidget *row = rows_->itemAt(i)->widget();
        if (row && !row->isHidden()) {
            h += row->sizeHint().height();
            ++shown;
        }
    }
    if (shown > 1)
        h += rows_->spacing() * (shown - 1);
    const int fitted = shown ? h : 0;
    if (fitted == maximumHeight())
        return;
    setFixedHeight(fitted);
    // A splitter lays its widgets out at the sizes it last gave them, even
    // past a widget's maximum: told nothing, it would keep the room of the
    // hidden rows above the panes as an empty strip.
    if (auto *splitter = qobject_cast<QSplitter *>(parentWidget())) {
        QList<int> sizes = splitter->sizes();
        sizes[splitter->indexOf(this)] = fitted;
        splitter->setSizes(sizes);
    }
}

void TControlBar::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawTiledPixmap(rect(), picture_);
}

} // namespace kuvo
