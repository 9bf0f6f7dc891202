#include "layout/glyph_bands.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace kuvo {

namespace {
constexpr std::int64_t kMostBands = 1 << 16;
} // namespace

GlyphBands::GlyphBands(qreal bandHeight) : bandHeight_(std::max<qreal>(bandHeight, 1)) {}

int GlyphBands::runFor(const QRawFont &font, const QPen &pen, bool turned)
{
    // A screen holds few: its fonts (with their fallbacks), the selection's
    // pen, upright and turned.
    for (std::size_t i = runs_.size(); i-- > 0;) {
        const Run &run = runs_[i];
        if (run.turned == turned && run.font == font && run.pen == pen)
            return int(i);
    }
    runs_.push_back({font, pen, turned, {}});
    return int(runs_.size() - 1);
}

void GlyphBands::draw(QPainter *painter)
{
    if (runs_.empty() && bars_.empty())
        return;
    const QPen pen = painter->pen();
    QList<quint32> indexes;
    QList<QPointF> positions;
    std::vector<int> endOfBand;
    for (Run &run : runs_) {
        if (run.glyphs.empty())
            continue;
        // Sorted into bands, from the top; within a band, from the left
        // (the columns came from the right), which measured a little faster.
        // Counted, as a screen has few bands.
        auto byBand = [](const Glyph &a, const Glyph &b) { return a.band < b.band; };
        const auto [low, high] = std::minmax_element(run.glyphs.begin(), run.glyphs.end(), byBand);
        const int first = low->band;
        const bool counted = std::int64_t(high->band) - first < kMostBands;
        if (counted) {
            endOfBand.assign(std::size_t(high->band - first + 1), 0);
            for (const Glyph &glyph : run.glyphs)
                ++endOfBand[std::size_t(glyph.band - first)];
            for (std::size_t i = 1; i < endOfBand.size(); ++i)
                endOfBand[i] += endOfBand[i - 1];
        } else {
            std::stable_sort(run.glyphs.begin(), run.glyphs.end(), byBand);
        }
        indexes.resize(qsizetype(run.glyphs.size()));
        positions.resize(qsizetype(run.glyphs.size()));
        int next = 0;
        for (const Glyph &glyph : run.glyphs) {
            const int at = counted ? --endOfBand[std::size_t(glyph.band - first)] : next++;
            indexes[at] = glyph.index;
            // Turned glyphs are drawn in a frame turned 90° clockwise, where
            // the painter's (x, y) is at (y, -x).
            positions[at] = run.turned ? QPointF(glyph.origin.y(), -glyph.origin.x()) : glyph.origin;
        }
        QGlyphRun glyphs;
        glyphs.setRawFont(run.font);
        glyphs.setGlyphIndexes(indexes);
        glyphs.setPositions(positions);
        painter->setPen(run.pen);
        if (run.turned) {
            painter->save();
            painter->rotate(90);
            painter->drawGlyphRun(QPointF(), glyphs);
            painter->restore();
        } else {
            painter->drawGlyphRun(QPointF(), glyphs);
        }
    }
    for (const Bar &bar : bars_)
        painter->fillRect(bar.rect, bar.color);
    runs_.clear();
    bars_.clear();
    painter->setPen(pen);
}

} // namespace kuvo
