#include "platform/status_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSizeGrip>

#include <algorithm>

namespace kuvo {

constexpr int kBarHeight = 19;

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

TStatusBar::TStatusBar(QWidget *parent, bool sizeGrip) : QWidget(parent)
{
    setFixedHeight(kBarHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
    if (sizeGrip) {
        grip_ = new QSizeGrip(this);
        layout->addWidget(grip_, 0, Qt::AlignBottom | Qt::AlignRight);
    }
}

TStatusPanel *TStatusBar::addPanel(const QString &text, int width, Qt::Alignment alignment)
{
    auto *panel = new TStatusPanel(width, alignment, this);
    panel->setText(text);
    auto *box = static_cast<QHBoxLayout *>(layout());
    box->insertWidget(int(panels_.size()), panel);
    panels_.append(panel);
    return panel;
}

} // namespace kuvo
