#include "platform/status_bar.h"

#include <QEvent>
#include <QSizeGrip>

#include <algorithm>

namespace kuvo {

constexpr int kBarHeight = 19;
constexpr int kPanelSpacing = 2;

TStatusPanel::TStatusPanel(int width, Qt::Alignment alignment, QWidget *parent) : QLabel(parent), width_(width)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(alignment | Qt::AlignVCenter);
    setIndent(2);
    setTextFormat(Qt::PlainText);
    fitText();
}

void TStatusPanel::setText(const QString &text)
{
    QLabel::setText(text);
    fitText();
}

void TStatusPanel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitText();
}

void TStatusPanel::fitText()
{
    // A cut-off number reads as another plausible one: the whole text shows.
    const int needed = fontMetrics().horizontalAdvance(text()) + 2 * (frameWidth() + indent()) + 2;
    setFixedWidth(std::max(width_, needed));
}

TStatusBar::TStatusBar(QWidget *parent, bool sizeGrip) : QWidget(parent), strip_(new QWidget(this))
{
    setFixedHeight(kBarHeight);
    if (sizeGrip)
        grip_ = new QSizeGrip(this);
    placePanels();
}

TStatusPanel *TStatusBar::addPanel(const QString &text, int width, Qt::Alignment alignment)
{
    auto *panel = new TStatusPanel(width, alignment, strip_);
    panel->setText(text);
    // A panel grows or shrinks with its text: the ones after it move along.
    panel->installEventFilter(this);
    panels_.append(panel);
    placePanels();
    return panel;
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

bool TStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && panels_.contains(static_cast<TStatusPanel *>(watched)))
        placePanels();
    return QWidget::eventFilter(watched, event);
}

void TStatusBar::placePanels()
{
    const int gripWidth = grip_ ? grip_->sizeHint().width() : 0;
    if (grip_)
        grip_->setGeometry(width() - gripWidth, 0, gripWidth, height());
    strip_->setGeometry(0, 0, std::max(0, width() - gripWidth), height());
    int x = 0;
    for (TStatusPanel *panel : panels_) {
        panel->setGeometry(x, 1, panel->width(), height() - 1);
        x += panel->width() + kPanelSpacing;
    }
}

} // namespace kuvo
