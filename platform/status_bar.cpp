/*
 * Lays out text panels from left to right, each as wide as its given width or its text needs. A
 * change of text, font or style goes through fitText(), which works out the preferred width and,
 * if that changed, has the bar run placePanels() again. The panels are children of an inner strip,
 * so a panel reaches its bar through its grandparent, and the strip clips what does not fit.
 */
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

void TStatusPanel::setElastic(int least)
{
    least_ = least;
    fitText();
    // fitText() moves the panels only when the preferred width changes, and a new least width
    // alone does not change it.
    movePanelsAlong();
}

void TStatusPanel::movePanelsAlong()
{
    if (auto *bar = dynamic_cast<TStatusBar *>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        bar->placePanels();
}

void TStatusPanel::fitText()
{
    // A cut-off number reads as another plausible one: the whole text shows.
    const int needed = fontMetrics().horizontalAdvance(text()) + 2 * (frameWidth() + indent()) + 2;
    const int was = preferred_;
    preferred_ = std::max(width_, needed);
    if (least_ < 0) {
        setFixedWidth(preferred_);
    } else {
        // setGeometry() keeps to these limits, so placePanels() needs the open range to shrink the
        // panel; min() keeps the minimum from passing the maximum.
        setMinimumWidth(std::min(least_, preferred_));
        setMaximumWidth(preferred_);
    }
    // The panels after it move along. Most texts (a counter after a key)
    // keep the width: nothing moves then.
    if (preferred_ != was)
        movePanelsAlong();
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
    panels_.append(panel);
    panel->setText(text);
    placePanels();
    return panel;
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void TStatusBar::placePanels()
{
    const int gripWidth = grip_ ? grip_->sizeHint().width() : 0;
    if (grip_)
        grip_->setGeometry(width() - gripWidth, 0, gripWidth, height());
    strip_->setGeometry(0, 0, std::max(0, width() - gripWidth), height());
    int wanted = 0;
    for (const TStatusPanel *panel : panels_)
        wanted += panel->preferredWidth() + kPanelSpacing;
    // The last panel needs no spacing after it. Panels of 100 and 60 in a strip of 140 add up to
    // 164 and are 22 short; if the first may shrink to 80 it gives 20, and the strip cuts off the
    // last 2.
    int shortOf = std::max(0, wanted - kPanelSpacing - strip_->width());
    int x = 0;
    for (TStatusPanel *panel : panels_) {
        int width = panel->preferredWidth();
        if (panel->leastWidth() >= 0 && shortOf > 0) {
            const int given = std::min(shortOf, std::max(0, width - panel->leastWidth()));
            width -= given;
            shortOf -= given;
        }
        panel->setGeometry(x, 1, width, height() - 1);
        x += width + kPanelSpacing;
    }
}

} // namespace kuvo
