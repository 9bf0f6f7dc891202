/*
 * Tests each pixel of a grabbed widget against the line in RGB space that runs from the background
 * to the wanted colour, so blended edges pass and foreign colours fail.
 */
#include "support/drawn_colours.h"

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <cmath>

namespace kuvo::test {

bool inkIsAllIn(QWidget *widget, const QColor &colour, const QRect &leftOut)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = widget->palette().color(QPalette::Base);
    const double b[3] = {base.redF(), base.greenF(), base.blueF()};
    // The wanted colour has to differ from the base colour, since the squared length of this
    // vector is a divisor below.
    const double d[3] = {colour.redF() - b[0], colour.greenF() - b[1], colour.blueF() - b[2]};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (leftOut.contains(x, y))
                continue;
            const QColor pixel = QColor::fromRgb(image.pixel(x, y));
            const double p[3] = {pixel.redF() - b[0], pixel.greenF() - b[1], pixel.blueF() - b[2]};
            if (std::abs(p[0]) + std::abs(p[1]) + std::abs(p[2]) < 0.1)
                continue; // background
            // A blend of the background and colour lies on the line between them.
            const double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2;
            // With black on white, mid-grey gives t = 0.5 and no distance off the line. Pure red
            // gives t = 2/3 and a distance of about 0.82, so it fails.
            const double off[3] = {p[0] - t * d[0], p[1] - t * d[1], p[2] - t * d[2]};
            if (std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) > 0.15)
                return false;
            if (t > 0.8)
                ++solid;
        }
    }
    // A blank widget, or one with faint edges only, does not pass.
    return solid > 0;
}

} // namespace kuvo::test
