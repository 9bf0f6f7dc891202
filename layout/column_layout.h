#pragma once
// A paragraph set in vertical writing: characters from top to bottom,
// columns from right to left. Each character stands as its vertical
// orientation asks (upright, turned, in its vertical form, a small kana moved
// to the upper right of its cell, one or two digits side by side in one
// cell); a column breaks at the given length by the Japanese line-breaking
// rules. Positions are those of the text given: the text itself is never
// changed, only how it is drawn.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <vector>

class QPainter;

namespace kuvo {

class FontAdvances;
class GlyphBands;

class ColumnLayout {
public:
    struct Column {
        int start = 0;      // first position of the column
        int length = 0;     // positions in it (a line separator included)
        qreal across = 0;   // from the paragraph's right edge to the column's
        qreal thickness = 0;
        qreal shift = 0;    // where the first cell starts along the column (alignment)
    };

    // formats: character formats over runs of the text (later ones win);
    // what they leave unset comes from base.
    ColumnLayout(const QString &text, const QList<QTextLayout::FormatRange> &formats, const QFont &base);

    // The columns text in one font takes at length, as layOut cuts them;
    // advances: the font's measures, of the calling thread.
    static int countColumns(QStringView text, FontAdvances &advances, qreal length);

    // Cuts the text into columns of at most length along the column; a mark
    // that may not start a column may hang past it. alignment: left is the
    // top of the column, right its bottom.
    void layOut(qreal length, Qt::Alignment alignment);
    qreal laidOutLength() const { return length_; }

    int columnCount() const { return int(columns_.size()); }
    const Column &column(int i) const { return columns_[std::size_t(i)]; }
    // The width of all columns together.
    qreal extent() const;
    // The column holding a position: the one it starts unless atColumnEnd
    // asks for the end of the column before.
    int columnOf(int position, bool atColumnEnd = false) const;
    // How far down its column (from the column's top) a position stands.
    qreal offsetOf(int column, int position) const;
    // The position nearest to an offset down a column; with
    // CursorOnCharacter, the position before the character at it.
    int positionAt(int column, qreal offset,
                   QTextLine::CursorPosition mode = QTextLine::CursorBetweenCharacters) const;

    // Draws the columns with the paragraph's right edge at topRight.x() and
    // the columns' top at topRight.y(). overlays (the selection) are laid
    // over the formats; one with FullWidthSelection set fills its last
    // column to the end. The painter's pen gives the text colour where no
    // format does. With bands, the glyphs and lines over them go there, to
    // be drawn with those of other paragraphs; backgrounds and cells that
    // need shaping are drawn at once.
    void draw(QPainter *painter, const QPointF &topRight, const QList<QTextLayout::FormatRange> &overlays,
              const QRectF &clip, GlyphBands *bands = nullptr) const;
    // One column, its right edge at topRight.x().
    void drawColumn(QPainter *painter, int column, const QPointF &topRight,
                    const QList<QTextLayout::FormatRange> &overlays, const QRectF &clip,
                    GlyphBands *bands = nullptr) const;

private:
    enum class Kind { Upright, Form, SmallKana, Turned, Rotated, Digits, Break };
    struct Cell {
        int start = 0;
        int length = 0;
        int style = 0;
        Kind kind = Kind::Upright;
        qreal advance = 0;
        qreal width = 0;  // of what is drawn, set horizontally
        qreal offset = 0; // from the top of its column, before the shift
    };
    struct Style {
        QTextCharFormat format;
        QFont font;
        FontAdvances *advances = nullptr;
        qreal em = 0, ascent = 0, descent = 0, lineSpacing = 0;
        // The column draws these as lines along itself; font has neither.
        bool underline = false, strikeOut = false;
    };
    // The run of bands a cell's glyph goes in, worked out again only when
    // its font or stand differ from the cell before (or run is -1).
    struct RunChoice {
        int run = -1;
        int font = -1;
        bool turned = false;
    };
    // Adds an upright or turned cell's glyph to bands when it is the font's
    // own; false when the cell must be drawn on its own.
    bool placeCell(GlyphBands &bands, RunChoice &choice, const QPen &pen, int index, const Style &style,
                   qreal right, qreal thickness, qreal top) const;

    static Style styleOf(const QTextCharFormat &format, const QFont &font, FontAdvances &advances);
    void buildCells(const QList<QTextLayout::FormatRange> &formats, const QFont &base);
    // The cells of text, each in the style styleAt(position of its start).
    template <class StyleAt>
    static void makeCells(QStringView text, const std::vector<Style> &styles, StyleAt styleAt,
                          std::vector<Cell> &cells);
    // Cuts cells into columns of at most length, setting their offsets;
    // onColumn(first, next) for each column, with its first cell and the
    // one after its last.
    template <class OnColumn>
    static void breakColumns(QStringView text, std::vector<Cell> &cells, qreal length, OnColumn onColumn);
    int columnEndCell(int column) const;
    // What a cell draws: its text, or the vertical form of it.
    QString shownText(const Cell &cell) const;
    void drawCell(QPainter *painter, int index, const Style &style, qreal right, qreal thickness,
                  qreal top) const;

    QString text_;
    std::vector<Style> styles_;
    std::vector<Cell> cells_;
    std::vector<Column> columns_;
    std::vector<int> columnCells_; // first cell of each column
    // Each cell's glyphs, shaped when first drawn, their baseline at y = 0.
    mutable std::vector<QList<QGlyphRun>> shaped_;
    qreal length_ = -1;
};

} // namespace kuvo
