/*
 * Draws and lays out a frame with a grip, an optional line of text and one control below them.
 * controlTop() alone decides where the control starts, for setControl() and resizeEvent() alike,
 * and paintEvent() draws in the space above it. A resize sets the control's height and then
 * signals, so that the listener can see to the width.
 */
#include "platform/cool_bar.h"

#include <QPainter>
#include <QResizeEvent>

namespace kuvo {

constexpr int kGripHeight = 8;
constexpr int kTextHeight = 16;
constexpr int kEdge = 2;

TCoolBar::TCoolBar(const QString &bandText, int bandMinimum, QWidget *parent)
    : QFrame(parent), bandText_(bandText), bandMinimum_(bandMinimum)
{
    setFrameStyle(QFrame::NoFrame);
    setMinimumWidth(16);
}

void TCoolBar::setControl(QWidget *control)
{
    control_ = control;
    control_->setParent(this);
    control_->move(kEdge, controlTop());
}

int TCoolBar::controlTop() const
{
    // With a text the control starts at 2 + 8 + 16 = 26, without one at 10.
    return kEdge + kGripHeight + (bandText_.isEmpty() ? 0 : kTextHeight);
}

QSize TCoolBar::sizeHint() const
{
    return {129, 300};
}

void TCoolBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (control_) {
        control_->move(kEdge, controlTop());
        // A bar too short for the control gives height 0, not a negative one.
        control_->resize(control_->width(), qMax(0, height() - controlTop() - kEdge));
    }
    // Emitted last, so a listener finds the control already moved.
    emit resized();
}

void TCoolBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    // The band's grip: two raised lines across its top.
    const QPalette &pal = palette();
    for (int i = 0; i < 2; ++i) {
        const int y = kEdge + 2 + i * 3;
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(kEdge + 1, y, width() - kEdge - 2, y);
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(kEdge + 1, y + 1, width() - kEdge - 2, y + 1);
    }
    if (!bandText_.isEmpty()) {
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QRect(kEdge + 2, kEdge + kGripHeight, width() - 2 * kEdge, kTextHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, bandText_);
    }
}

} // namespace kuvo
