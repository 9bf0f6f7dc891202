#pragma once
// A long paragraph's display lines in horizontal writing, shaped a window of
// lines at a time. Laying a paragraph of a million characters out whole takes
// Qt a second and a hundred megabytes of glyphs, again after every key typed
// in it; its breaks, from the line breaker, take milliseconds. Only the
// windows shown or asked about are shaped, each at exactly those breaks, so
// the lines counted and the lines drawn are the same.

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <span>
#include <utility>
#include <vector>

class QPainter;

namespace kuvo {

// Lays layout's lines out starting at starts (the first 0), the last ending
// at end, aligned as option says within width; with lineHeight > 0 each line
// that high, else as high as its glyphs. False when Qt cannot set a line
// exactly where asked (the layout then holds the lines up to there).
bool layOutAtBreaks(QTextLayout *layout, QTextOption option, qreal width, std::span<const int> starts, int end,
                    qreal lineHeight = 0);

class LongParagraph {
public:
    // Paragraphs longer than this (in UTF-16 units) are laid out in windows.
    static constexpr int kLongerThan = 16 * 1024;
    // Display lines shaped together.
    static constexpr int kWindowLines = 64;
    // Windows kept shaped, the most recently used.
    static constexpr int kKeptWindows = 8;

    // text: the paragraph as shown (a composition in it, if any), formats:
    // its character formats by range, font: the one they all set, starts:
    // the display lines' starts from the line breaker at width.
    LongParagraph(QString text, QList<QTextLayout::FormatRange> formats, const QFont &font, const QTextOption &option,
                  qreal width, std::vector<int> starts);

    // The same queries as a paragraph's QTextLayout answers; positions are in
    // the text as shown, offsets along a line from the line's start, tops
    // from the paragraph's first line.
    int count() const { return int(starts_.size()); }
    int start(int line) const { return starts_[std::size_t(line)]; }
    int length(int line) const;
    qreal top(int line) const { return line * lineHeight_; }
    qreal height(int) const { return lineHeight_; }
    qreal extent() const { return count() * lineHeight_; }
    int lineOf(int relative, bool atLineEnd) const;
    qreal offsetOf(int line, int relative) const;
    int positionAt(int line, qreal along, QTextLine::CursorPosition mode) const;
    // Draws the lines that meet clip, the paragraph's first line at position;
    // selections by range of the text as shown.
    void draw(QPainter *painter, const QPointF &position, const QList<QTextLayout::FormatRange> &selections,
              const QRectF &clip) const;

    // How many windows are shaped now.
    int shapedWindows() const { return int(windows_.size()); }

private:
    // A window's lines, shaped with one line more on each side (where there
    // is one), so that its first and last lines are laid out, selected and
    // drawn as lines in the middle of a paragraph are.
    struct Window {
        int index = 0;
        int firstLine = 0; // the paragraph's line the layout starts with
        int textFrom = 0;  // and where in the text
        std::unique_ptr<QTextLayout> layout;
    };
    const Window &window(int index) const;
    // The window holding line, and that line in it.
    std::pair<const Window *, QTextLine> lineIn(int line) const;

    QString text_;
    QList<QTextLayout::FormatRange> formats_;
    QFont font_;
    QTextOption option_;
    qreal width_;
    std::vector<int> starts_;
    qreal lineHeight_ = 0;
    // The most recently used last.
    mutable std::vector<Window> windows_;
};

} // namespace kuvo
