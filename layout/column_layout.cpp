#include "layout/column_layout.h"

#include "layout/glyph_bands.h"
#include "layout/line_breaker.h"
#include "text/sjis_offsets.h"
#include "layout/vertical_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace kuvo {

namespace {

bool isMark(char32_t c)
{
    if (c >= 0x30A0 && c < 0xA000)
        return false; // katakana and kanji, the most of a text, hold none
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// How a character stands in a column, as far as its font does not decide.
enum Stand : std::uint8_t { Upright, SmallKana, Form, FormIfInFont, Rotated };
constexpr std::uint8_t kMarkBit = 0x80; // a combining mark (shares its base's cell)

Stand standOf(char32_t c)
{
    switch (vertical::orientationOf(c)) {
    case vertical::Orientation::Upright:
        return Upright;
    case vertical::Orientation::TransformedUpright:
        return vertical::isSmallKana(c) ? SmallKana : vertical::verticalForm(c) != c ? Form : Upright;
    case vertical::Orientation::TransformedRotated:
        return FormIfInFont;
    case vertical::Orientation::Rotated:
        break;
    }
    return Rotated;
}

// Each basic-plane character's stand and mark bit, looked up once: a column
// layout meets every character of a text.
std::uint8_t classOf(char32_t c)
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        for (char32_t i = 0; i < 0x10000; ++i)
            (*t)[i] = std::uint8_t(standOf(i) | (isMark(i) ? kMarkBit : 0));
        return t;
    }();
    return c < 0x10000 ? (*table)[c] : std::uint8_t(standOf(c) | (isMark(c) ? kMarkBit : 0));
}

bool isWordCharacter(QStringView text, int at)
{
    const QChar c = text.at(at);
    return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'\'' || c == u'-');
}

} // namespace

ColumnLayout::ColumnLayout(const QString &text, const QList<QTextLayout::FormatRange> &formats, const QFont &base)
    : text_(text)
{
    buildCells(formats, base);
}

ColumnLayout::Style ColumnLayout::styleOf(const QTextCharFormat &format, const QFont &font, FontAdvances &advances)
{
    Style style;
    style.format = format;
    style.font = font;
    style.advances = &advances;
    const QFontMetricsF &metrics = advances.metrics();
    // Full-width characters are one em wide; that is the cell of an upright
    // character.
    style.em = advances.advance(0x6C34);
    style.ascent = metrics.ascent();
    style.descent = metrics.descent();
    style.lineSpacing = metrics.lineSpacing();
    return style;
}

void ColumnLayout::buildCells(const QList<QTextLayout::FormatRange> &formats, const QFont &base)
{
    // Style 0 is the base font; each format range brings its own. Fonts are
    // measured once for the program (a document has few).
    auto addStyle = [this, &base](const QTextCharFormat &format) {
        // Paragraph after paragraph brings the same formats: a style is made
        // once for a format and a base font (formats and fonts that are the
        // same share their data, so comparing them costs little).
        struct Known {
            QTextCharFormat format;
            QFont base;
            Style style;
        };
        static auto &known = *new std::vector<Known>; // kept for the program, as the fonts are
        auto it = std::find_if(known.begin(), known.end(),
                               [&](const Known &k) { return k.format == format && k.base == base; });
        if (it == known.end()) {
            QFont font = format.font().resolve(base);
            // The column draws underline and strike-out as lines along
            // itself; a glyph drawn with them would add a line across the
            // column (turned glyphs, one more along it).
            const bool underline = font.underline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
            const bool strikeOut = font.strikeOut();
            font.setUnderline(false);
            font.setStrikeOut(false);
            // A painter takes only the properties a font says are set.
            font.setResolveMask(QFont::AllPropertiesResolved);
            if (known.size() >= 32)
                known.erase(known.begin());
            Style style = styleOf(format, font, FontAdvances::of(font));
            style.underline = underline;
            style.strikeOut = strikeOut;
            it = known.insert(known.end(), {format, base, style});
        }
        styles_.push_back(it->style);
    };
    addStyle(QTextCharFormat());
    std::vector<int> styleAt(std::size_t(text_.size()), 0);
    for (const QTextLayout::FormatRange &range : formats) {
        const int from = std::clamp(range.start, 0, int(text_.size()));
        const int to = std::clamp(range.start + range.length, from, int(text_.size()));
        if (from == to)
            continue;
        // Runs of one format share a style: measuring a font costs.
        int style = int(std::find_if(styles_.begin(), styles_.end(),
                                     [&range](const Style &known) { return known.format == range.format; })
                        - styles_.begin());
        if (style == int(styles_.size()))
            addStyle(range.format);
        std::fill(styleAt.begin() + from, styleAt.begin() + to, style);
    }
    makeCells(text_, styles_, [&styleAt](int i) { return styleAt[std::size_t(i)]; }, cells_);
}

template <class StyleAt>
void ColumnLayout::makeCells(QStringView text, const std::vector<Style> &styles, StyleAt styleAt,
                             std::vector<Cell> &cells)
{
    cells.clear();
    cells.reserve(std::size_t(text.size()));
    const QList<vertical::DigitRun> digits = vertical::tateChuYokoRuns(text);
    auto digit = digits.begin();
    for (int i = 0; i < text.size();) {
        const int start = i;
        const int styleIndex = styleAt(i);
        const Style &style = styles[std::size_t(styleIndex)];
        FontAdvances &advances = *style.advances;
        if (digit != digits.end() && digit->start == i) {
            const int length = int(digit->length);
            cells.push_back({start, length, styleIndex, Kind::Digits, style.em,
                             advances.digitsAdvance(text.sliced(i, length)), 0});
            ++digit;
            i += length;
            continue;
        }
        const char32_t c = codePointAt(text, i);
        const int length = c > 0xFFFF ? 2 : 1;
        i += length;
        const std::uint8_t known = classOf(c);
        if ((known & kMarkBit) && !cells.empty() && cells.back().kind != Kind::Break) {
            // A combining mark shares its base's cell.
            cells.back().length += length;
            continue;
        }
        // (Written in place: a cell put together beside the vector and copied
        // in costs more than all the rest.)
        Cell &cell = cells.emplace_back();
        cell.start = start;
        cell.length = length;
        cell.style = styleIndex;
        switch (Stand(known & ~kMarkBit)) {
        case Upright:
            cell.kind = Kind::Upright;
            break;
        case SmallKana:
            cell.kind = Kind::SmallKana;
            break;
        case Form:
            cell.kind = Kind::Form;
            break;
        case FormIfInFont:
            cell.kind = vertical::verticalForm(c) != c && advances.hasGlyph(vertical::verticalForm(c)) ? Kind::Form
                                                                                                         : Kind::Turned;
            break;
        case Rotated:
            cell.kind = Kind::Rotated;
            break;
        }
        // Full-width characters, the most of a Japanese text, are one em wide.
        const bool fullWidth = c >= 0x3000 && c < 0xFF00 && cell.kind == Kind::Upright;
        cell.width = fullWidth ? style.em : advances.advance(cell.kind == Kind::Form ? vertical::verticalForm(c) : c);
        if (c == QChar::LineSeparator) {
            cell.kind = Kind::Break;
            cell.advance = 0;
        } else if (c == u'\t') {
            cell.kind = Kind::Rotated;
            cell.advance = 2 * style.em;
        } else if (cell.kind == Kind::Rotated || cell.kind == Kind::Turned) {
            cell.advance = cell.width;
        } else {
            cell.advance = std::max(style.em, cell.width);
        }
    }
}

int ColumnLayout::countColumns(QStringView text, FontAdvances &advances, qreal length)
{
    // The cells' room is kept from paragraph to paragraph (per thread: the
    // counting threads count too).
    thread_local std::vector<Cell> cells;
    thread_local std::vector<Style> styles;
    if (styles.empty() || styles.front().advances != &advances || styles.front().font != advances.font())
        styles = {styleOf(QTextCharFormat(), advances.font(), advances)};
    makeCells(text, styles, [](int) { return 0; }, cells);
    int columns = 0;
    breakColumns(text, cells, length, [&columns](int, int) { ++columns; });
    return columns;
}

template <class OnColumn>
void ColumnLayout::breakColumns(QStringView text, std::vector<Cell> &cells, qreal length, OnColumn onColumn)
{
    const int n = int(cells.size());
    int first = 0;
    for (;;) {
        int next = first;
        qreal offset = 0;
        bool broken = false;
        while (next < n) {
            Cell &cell = cells[std::size_t(next)];
            if (cell.kind == Kind::Break) {
                cell.offset = offset;
                ++next;
                broken = true;
                break;
            }
            if (next > first && offset + cell.advance > length)
                break;
            cell.offset = offset;
            offset += cell.advance;
            ++next;
        }
        if (!broken && next < n) {
            // Overfull: the rules say where the column really ends.
            const int columnStart = cells[std::size_t(first)].start;
            const int at = int(vertical::breakBefore(text, columnStart, cells[std::size_t(next)].start));
            const auto atCell = std::lower_bound(cells.begin(), cells.end(), at,
                                                 [](const Cell &cell, int value) { return cell.start < value; });
            int cut = std::max(int(atCell - cells.begin()), first + 1);
            // A word of Latin letters moves over whole when it can.
            if (cut < n && cut > first + 1 && isWordCharacter(text, cells[std::size_t(cut)].start)) {
                int start = cut;
                while (start > first && isWordCharacter(text, cells[std::size_t(start) - 1].start))
                    --start;
                if (start > first)
                    cut = start;
            }
            // Hanging marks stand below the column's end.
            for (int i = next; i < cut; ++i) {
                cells[std::size_t(i)].offset = offset;
                offset += cells[std::size_t(i)].advance;
            }
            next = std::min(cut, n);
        }
        onColumn(first, next);
        // A line separator starts a column even at the end of the text.
        if (next >= n && !broken)
            break;
        first = next;
    }
}

int ColumnLayout::columnEndCell(int column) const
{
    return column + 1 < columnCount() ? columnCells_[std::size_t(column) + 1] : int(cells_.size());
}

void ColumnLayout::layOut(qreal length, Qt::Alignment alignment)
{
    length_ = length;
    columns_.clear();
    columnCells_.clear();
    qreal across = 0;
    breakColumns(text_, cells_, length, [&](int first, int next) {
        const int n = int(cells_.size());
        Column column;
        column.start = first < n ? cells_[std::size_t(first)].start : int(text_.size());
        column.length = (next < n ? cells_[std::size_t(next)].start : int(text_.size())) - column.start;
        column.thickness = styles_.front().lineSpacing;
        qreal used = 0;
        for (int i = first; i < next; ++i) {
            const Cell &cell = cells_[std::size_t(i)];
            column.thickness = std::max(column.thickness, styles_[std::size_t(cell.style)].lineSpacing);
            used = std::max(used, cell.offset + cell.advance);
        }
        const qreal room = std::max<qreal>(length - used, 0);
        column.shift = alignment & Qt::AlignHCenter ? room / 2 : alignment & Qt::AlignRight ? room : 0;
        column.across = across;
        across += column.thickness;
        columns_.push_back(column);
        columnCells_.push_back(first);
    });
}

qreal ColumnLayout::extent() const
{
    if (columns_.empty())
        return 0;
    return columns_.back().across + columns_.back().thickness;
}

int ColumnLayout::columnOf(int position, bool atColumnEnd) const
{
    if (columns_.empty())
        return 0;
    const auto it = std::upper_bound(columns_.begin(), columns_.end(), position,
                                     [](int value, const Column &column) { return value < column.start; });
    int index = std::max(int(it - columns_.begin()) - 1, 0);
    if (atColumnEnd && index > 0 && position == columns_[std::size_t(index)].start)
        --index;
    return index;
}

qreal ColumnLayout::offsetOf(int column, int position) const
{
    const Column &c = columns_[std::size_t(column)];
    const int from = columnCells_[std::size_t(column)];
    const int to = columnEndCell(column);
    for (int i = from; i < to; ++i) {
        const Cell &cell = cells_[std::size_t(i)];
        if (position <= cell.start)
            return c.shift + cell.offset;
        if (position < cell.start + cell.length)
            return c.shift + cell.offset + cell.advance * (position - cell.start) / cell.length;
    }
    if (to > from) {
        const Cell &last = cells_[std::size_t(to) - 1];
        return c.shift + last.offset + (last.kind == Kind::Break ? 0 : last.advance);
    }
    return c.shift;
}

int ColumnLayout::positionAt(int column, qreal offset, QTextLine::CursorPosition mode) const
{
    const Column &c = columns_[std::size_t(column)];
    const int from = columnCells_[std::size_t(column)];
    const int to = columnEndCell(column);
    const qreal along = offset - c.shift;
    for (int i = from; i < to; ++i) {
        const Cell &cell = cells_[std::size_t(i)];
        if (cell.kind == Kind::Break)
            return cell.start;
        const qreal end = cell.offset + cell.advance;
        if (along >= end)
            continue;
        if (mode == QTextLine::CursorOnCharacter)
            return cell.start;
        // Between the characters of a two-digit cell, too.
        const qreal part = cell.advance / cell.length;
        const int step = int(std::clamp((along - cell.offset + part / 2) / part, 0.0, qreal(cell.length)));
        return cell.start + step;
    }
    if (to > from && mode == QTextLine::CursorOnCharacter && to < int(cells_.size()))
        return cells_[std::size_t(to) - 1].start;
    // Below the last cell: the column's end, which in a wrapped column is
    // where the next begins.
    return c.start + c.length;
}

QString ColumnLayout::shownText(const Cell &cell) const
{
    QString shown = text_.mid(cell.start, cell.length);
    if (cell.kind == Kind::Form) {
        const char32_t form = vertical::verticalForm(shown.at(0).unicode());
        shown.replace(0, 1, QString::fromUcs4(&form, 1));
    }
    return shown;
}

void ColumnLayout::drawCell(QPainter *painter, int index, const Style &style, qreal right, qreal thickness,
                            qreal top) const
{
    const Cell &cell = cells_[std::size_t(index)];
    if (cell.kind == Kind::Break || text_.at(cell.start) == u'\t')
        return;
    // Each cell's text is shaped once and kept: a shown paragraph is drawn
    // on every repaint. Drawn as glyph runs of the fonts it was measured in,
    // never in the painter's font: on a printer that font takes the
    // printer's resolution, while the painter's transformation already
    // scales the measured sizes to it.
    if (shaped_.empty())
        shaped_.resize(cells_.size());
    QList<QGlyphRun> &runs = shaped_[std::size_t(index)];
    if (runs.isEmpty()) {
        QTextLayout layout(shownText(cell), style.font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout(); // lays the line out
        const qreal ascent = line.ascent();
        runs = layout.glyphRuns();
        for (QGlyphRun &run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF &at : positions)
                at.ry() -= ascent;
            run.setPositions(positions);
        }
    }
    auto drawAt = [&](QPointF baseline) {
        for (const QGlyphRun &run : runs)
            painter->drawGlyphRun(baseline, run);
    };
    const qreal centreX = right - thickness / 2;
    const qreal centreY = top + cell.advance / 2;
    // The baseline that puts the glyphs' middle at the cell's middle.
    const qreal middle = (style.ascent - style.descent) / 2;
    switch (cell.kind) {
    case Kind::Break:
        return;
    case Kind::Upright:
    case Kind::Form:
        drawAt(QPointF(centreX - cell.width / 2, centreY + middle));
        return;
    case Kind::SmallKana: {
        // A horizontal font sets small kana low and left; vertical writing
        // wants them high and right.
        const qreal nudge = style.em / 8;
        drawAt(QPointF(centreX - cell.width / 2 + nudge, centreY + middle - nudge));
        return;
    }
    case Kind::Digits: {
        const qreal squeeze = cell.width > style.em ? style.em / cell.width : 1.0;
        painter->save();
        painter->translate(centreX, centreY + middle);
        painter->scale(squeeze, 1);
        drawAt(QPointF(-cell.width / 2, 0));
        painter->restore();
        return;
    }
    case Kind::Turned:
        painter->save();
        painter->translate(centreX, centreY);
        painter->rotate(90);
        drawAt(QPointF(-cell.width / 2, middle));
        painter->restore();
        return;
    case Kind::Rotated:
        painter->save();
        painter->translate(centreX - middle, top);
        painter->rotate(90);
        drawAt(QPointF(0, 0));
        painter->restore();
        return;
    }
}

bool ColumnLayout::placeCell(GlyphBands &bands, RunChoice &choice, const QPen &pen, int index, const Style &style,
                            qreal right, qreal thickness, qreal top) const
{
    const Cell &cell = cells_[std::size_t(index)];
    // Latin letters lie on their side down the column; a turned mark (ー)
    // turns about its cell's middle, which in the same turned frame is a
    // shift along the column.
    const bool turned = cell.kind == Kind::Rotated || cell.kind == Kind::Turned;
    if (!turned && cell.kind != Kind::Upright && cell.kind != Kind::Form && cell.kind != Kind::SmallKana)
        return false;
    const QChar first = text_.at(cell.start);
    if (first == u'\t' || cell.length != (first.isHighSurrogate() ? 2 : 1))
        return false; // with combining marks: shaping places them
    const char32_t c = cell.length == 2 ? QChar::surrogateToUcs4(first, text_.at(cell.start + 1)) : first.unicode();
    const FontAdvances::Glyph glyph = style.advances->glyph(cell.kind == Kind::Form ? vertical::verticalForm(c) : c);
    if (glyph.font < 0)
        return false;
    if (choice.run < 0 || choice.font != glyph.font || choice.turned != turned)
        choice = {bands.runFor(style.advances->drawingFont(glyph.font), pen, turned), glyph.font, turned};
    // Where drawCell would put the cell's baseline.
    const qreal middle = (style.ascent - style.descent) / 2;
    QPointF at;
    if (turned) {
        at = QPointF(right - thickness / 2 - middle, top + (cell.advance - cell.width) / 2);
    } else {
        at = QPointF(right - thickness / 2 - cell.width / 2, top + cell.advance / 2 + middle);
        if (cell.kind == Kind::SmallKana)
            at += QPointF(style.em / 8, -style.em / 8);
    }
    // On a whole pixel across the column, as a hinted font's glyphs stand
    // in horizontal text: between two, a glyph is drawn blurred over one
    // more column of pixels, which also costs a tenth more to draw.
    at.setX(std::round(at.x()));
    bands.add(choice.run, glyph.index, at);
    return true;
}

void ColumnLayout::draw(QPainter *painter, const QPointF &topRight, const QList<QTextLayout::FormatRange> &overlays,
                        const QRectF &clip, GlyphBands *bands) const
{
    GlyphBands own(styles_.front().lineSpacing);
    for (int index = 0; index < columnCount(); ++index) {
        const Column &column = columns_[std::size_t(index)];
        const qreal right = topRight.x() - column.across;
        if (clip.isValid() && (right - column.thickness > clip.right() || right < clip.left()))
            continue;
        drawColumn(painter, index, QPointF(right, topRight.y()), overlays, clip, bands ? bands : &own);
    }
    own.draw(painter);
}

void ColumnLayout::drawColumn(QPainter *painter, int index, const QPointF &topRight,
                              const QList<QTextLayout::FormatRange> &overlays, const QRectF &clip,
                              GlyphBands *bands) const
{
    GlyphBands own(styles_.front().lineSpacing);
    if (!bands)
        bands = &own;
    const QPen textPen = painter->pen();
    const Column &column = columns_[std::size_t(index)];
    const qreal right = topRight.x();
    const qreal left = right - column.thickness;
    const int from = columnCells_[std::size_t(index)];
    const int to = columnEndCell(index);
    const qreal top = topRight.y() + column.shift;
    RunChoice choice;
    // What a cell is drawn with follows from its style and the overlays over
    // it; worked out again only when those change from one cell to the next.
    int lastStyle = -1;
    quint64 lastCover = 0;
    QTextCharFormat format;
    QPen pen;
    bool filled = false, underlined = false, struck = false;
    for (int i = from; i < to; ++i) {
        const Cell &cell = cells_[std::size_t(i)];
        const Style &style = styles_[std::size_t(cell.style)];
        quint64 cover = 0;
        for (qsizetype k = 0; k < overlays.size() && k < 64; ++k)
            if (cell.start >= overlays[k].start && cell.start < overlays[k].start + overlays[k].length)
                cover |= quint64(1) << k;
        if (cell.style != lastStyle || cover != lastCover) {
            lastStyle = cell.style;
            lastCover = cover;
            format = style.format;
            for (qsizetype k = 0; k < overlays.size() && k < 64; ++k)
                if (cover & (quint64(1) << k))
                    format.merge(overlays[k].format);
            pen = format.hasProperty(QTextFormat::ForegroundBrush) ? QPen(format.foreground(), 0) : textPen;
            choice = {};
            filled = format.hasProperty(QTextFormat::BackgroundBrush);
            underlined = style.underline || format.underlineStyle() != QTextCharFormat::NoUnderline;
            struck = style.strikeOut || format.fontStrikeOut();
        }
        const QRectF box(left, top + cell.offset, column.thickness, cell.advance);
        if (cell.kind == Kind::Break || (clip.isValid() && !box.intersects(clip)))
            continue;
        if (filled)
            painter->fillRect(box, format.background());
        if (!placeCell(*bands, choice, pen, i, style, right, column.thickness, top + cell.offset)) {
            painter->setPen(pen);
            drawCell(painter, i, style, right, column.thickness, top + cell.offset);
        }
        // Over the glyphs, as lines across a horizontal text are.
        if (underlined) {
            // Under the turned baseline: the column's left side.
            bands->addBar(QRectF(left + 1, box.top(), 1, box.height()),
                          format.underlineColor().isValid() ? format.underlineColor() : pen.color());
        }
        if (struck) {
            // Through the middle of the column, where the glyphs stand.
            bands->addBar(QRectF(right - column.thickness / 2, box.top(), 1, box.height()), pen.color());
        }
    }
    // A selected paragraph end fills the rest of its last column.
    if (index == columnCount() - 1) {
        const qreal end = to > from ? cells_[std::size_t(to) - 1].offset + cells_[std::size_t(to) - 1].advance : 0;
        for (const QTextLayout::FormatRange &overlay : overlays) {
            if (overlay.format.boolProperty(QTextFormat::FullWidthSelection))
                painter->fillRect(QRectF(left, top + end, column.thickness,
                                         std::max<qreal>(length_ - column.shift - end, 0)),
                                  overlay.format.background());
        }
    }
    painter->setPen(textPen);
    own.draw(painter);
}

} // namespace kuvo
