#pragma once
// Glyphs gathered from a screen of columns and drawn in bands across them,
// top to bottom. Drawn column by column, each glyph lands on rows of the
// image the glyph before it did not touch; drawn across the columns, glyph
// after glyph shares rows with the one before, as in horizontal text, which
// the processor's caches reward.

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

class QPainter;

namespace kuvo {

class GlyphBands {
public:
    // bandHeight: about a character's height, in the painter's units.
    explicit GlyphBands(qreal bandHeight);

    // The run of glyphs of one font, pen and stand that add() puts glyphs
    // in: turned glyphs lie on their side, turned 90° clockwise about their
    // origin.
    int runFor(const QRawFont &font, const QPen &pen, bool turned);
    // A glyph with its baseline's origin at `origin`, in the painter's frame.
    void add(int run, quint32 glyph, const QPointF &origin)
    {
        const qreal band = std::clamp(std::floor(origin.y() / bandHeight_), qreal(-kFarthestBand), qreal(kFarthestBand));
        runs_[std::size_t(run)].glyphs.push_back({glyph, int(band), origin});
    }
    // A line drawn over the glyphs (underlines, strike-through).
    void addBar(const QRectF &bar, const QColor &color) { bars_.push_back({bar, color}); }

    // Draws all that was gathered and forgets it; the painter's pen is kept.
    void draw(QPainter *painter);

private:
    // Bands further out (no screen or page reaches them) are counted as
    // this one, to stay within an int.
    static constexpr int kFarthestBand = 1 << 30;
    struct Glyph {
        quint32 index;
        int band;
        QPointF origin;
    };
    struct Run {
        QRawFont font;
        QPen pen;
        bool turned = false;
        std::vector<Glyph> glyphs;
    };
    struct Bar {
        QRectF rect;
        QColor color;
    };
    qreal bandHeight_;
    std::vector<Run> runs_;
    std::vector<Bar> bars_;
};

} // namespace kuvo
