// Glyphs gathered from columns and drawn in bands: the picture must be the
// one each glyph drawn alone, where it was asked for, gives.

#include "layout/glyph_bands.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <cstdlib>

namespace kuvo {
namespace {

// The glyphs of a text in a font, as a layout shapes them.
QGlyphRun glyphsOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QGlyphRun() : runs.first();
}

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Pixels that differ between two images of one size by more than the
// rounding of one blend.
int differingPixels(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                      || std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    }
    return differing;
}

bool inked(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

struct Placed {
    quint32 glyph;
    QPointF origin;
    bool turned;
    QColor colour;
};

// Each glyph drawn alone: upright ones at their origin, turned ones turned
// 90° clockwise about it.
QImage drawnAlone(QSize size, const QRawFont &font, const QList<Placed> &placed)
{
    QImage image = blank(size);
    QPainter painter(&image);
    for (const Placed &p : placed) {
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({p.glyph});
        run.setPositions({QPointF()});
        painter.setPen(p.colour);
        painter.save();
        painter.translate(p.origin);
        if (p.turned)
            painter.rotate(90);
        painter.drawGlyphRun(QPointF(), run);
        painter.restore();
    }
    return image;
}

TEST(GlyphBandsTest, DrawsEachGlyphWhereItWasAskedForWhateverTheOrder)
{
    const QFont font(QStringLiteral("Noto Sans CJK JP"), 14);
    const QGlyphRun shaped = glyphsOf(QStringLiteral("漢字かなAbgQ"), font);
    ASSERT_GE(shaped.glyphIndexes().size(), 8);
    const QRawFont raw = shaped.rawFont();
    const QList<quint32> glyphs = shaped.glyphIndexes();

    // Columns from the right, top to bottom in each, as a screen of vertical
    // text gathers them: upright and turned glyphs, two colours, cells far
    // enough apart not to touch.
    QList<Placed> placed;
    const QSize size(420, 400);
    for (int column = 0; column < 12; ++column) {
        for (int cell = 0; cell < 12; ++cell) {
            const bool turned = (column + cell) % 3 == 0;
            const QColor colour = column % 4 == 1 ? QColor(Qt::blue) : QColor(Qt::black);
            const qreal x = size.width() - 34.0 * (column + 1) + (column % 2 ? 0.25 : 0);
            const qreal y = 32.0 * cell + 24 + (cell % 2 ? 0.5 : 0);
            placed.append({glyphs[(column * 12 + cell) % glyphs.size()], QPointF(x, y), turned, colour});
        }
    }
    QImage banded = blank(size);
    {
        QPainter painter(&banded);
        painter.setPen(Qt::green);
        GlyphBands bands(20);
        for (const Placed &p : placed)
            bands.add(bands.runFor(raw, QPen(p.colour), p.turned), p.glyph, p.origin);
        bands.draw(&painter);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::green)) << "the painter's pen is given back";
        // Drawn glyphs are forgotten: drawing again adds nothing.
        const QImage once = banded.copy();
        bands.draw(&painter);
        painter.end();
        EXPECT_EQ(differingPixels(once, banded), 0);
    }
    const QImage alone = drawnAlone(size, raw, placed);
    EXPECT_TRUE(inked(banded, banded.rect()));
    EXPECT_EQ(differingPixels(banded, alone), 0);
}

TEST(GlyphBandsTest, LinesAreDrawnOverTheGlyphs)
{
    const QFont font(QStringLiteral("Noto Sans CJK JP"), 20);
    const QGlyphRun shaped = glyphsOf(QStringLiteral("田"), font);
    ASSERT_EQ(shaped.glyphIndexes().size(), 1);
    QImage image = blank(QSize(60, 60));
    QPainter painter(&image);
    GlyphBands bands(20);
    // The line is given before the glyph it crosses; it still ends on top.
    bands.addBar(QRectF(0, 30, 60, 3), Qt::red);
    bands.add(bands.runFor(shaped.rawFont(), QPen(Qt::black), false), shaped.glyphIndexes().first(),
              QPointF(10, 45));
    bands.draw(&painter);
    painter.end();
    EXPECT_TRUE(inked(image, QRect(0, 0, 60, 29)));
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ(image.pixel(x, 31), qRgb(255, 0, 0)) << "at x " << x;
}

TEST(GlyphBandsTest, GlyphsFarApartAreAllDrawn)
{
    // More bands than a screen holds: every glyph is still drawn.
    const QFont font(QStringLiteral("Noto Sans CJK JP"), 12);
    const QGlyphRun shaped = glyphsOf(QStringLiteral("田"), font);
    ASSERT_EQ(shaped.glyphIndexes().size(), 1);
    const quint32 glyph = shaped.glyphIndexes().first();
    QImage image = blank(QSize(40, 100040));
    QPainter painter(&image);
    GlyphBands bands(1);
    const int run = bands.runFor(shaped.rawFont(), QPen(Qt::black), false);
    bands.add(run, glyph, QPointF(10, 100030));
    bands.add(run, glyph, QPointF(10, 20));
    bands.add(run, glyph, QPointF(10, 50000));
    bands.draw(&painter);
    painter.end();
    for (int y : {20, 50000, 100030})
        EXPECT_TRUE(inked(image, QRect(0, y - 18, 40, 22))) << "at y " << y;
}

} // namespace
} // namespace kuvo
