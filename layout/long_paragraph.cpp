/*
 * Lays a paragraph's text out at line starts that are already decided, then answers cursor queries
 * and paints from those lines. The constructor stores the text and starts and settles one line
 * height; nothing else is shaped until offsetOf, positionAt or draw reaches a window through
 * window(). That method cuts a slice of the text, has layOutAtBreaks set its lines, and keeps the
 * result in a small list shared by the three, even though they are const. Positions are
 * paragraph-wide outside and relative to textFrom inside a layout.
 */
#include "layout/long_paragraph.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kuvo {

bool layOutAtBreaks(QTextLayout *layout, QTextOption option, qreal width, std::span<const int> starts, int end,
                    qreal lineHeight)
{
    // The lines take exactly the counted breaks: no width limits them (each
    // holds as many glyphs as its characters make), and alignment places them.
    constexpr qreal kUnlimited = 1e7;
    // Alignment is taken out of the option and applied by hand below, since inside a line of
    // near-unlimited width Qt would push the text far to the right.
    const Qt::Alignment alignment = option.alignment();
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    bool exact = true;
    qreal y = 0;
    layout->beginLayout();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            exact = false;
            break;
        }
        const int target = (i + 1 < starts.size() ? starts[i + 1] : end) - starts[i];
        int columns = target;
        line.setNumColumns(std::max(columns, 1), kUnlimited);
        // Ligatures make fewer glyphs than characters: ask again for the rest.
        for (int tries = 0; tries < 8 && line.textLength() != target; ++tries) {
            // Corrects in both directions: with target 10 and 11 characters taken, 9 columns are
            // asked for next.
            columns += target - line.textLength();
            if (columns < 1)
                break;
            line.setNumColumns(columns, kUnlimited);
        }
        if (line.textStart() != starts[i] || line.textLength() != target) {
            exact = false;
            break;
        }
        // With width 300 and text 240 wide, room is 60: x is 30 centred, 60 at the right. Text
        // wider than width starts at 0 instead of sliding off to the left.
        const qreal room = width - line.naturalTextWidth();
        const qreal x = alignment & Qt::AlignHCenter ? room / 2 : alignment & Qt::AlignRight ? room : 0;
        line.setPosition(QPointF(std::max<qreal>(x, 0), y));
        y += lineHeight > 0 ? lineHeight : line.height();
    }
    // A further line means text remains after the last start's line, so the starts did not cover
    // it all.
    if (exact && layout->createLine().isValid())
        exact = false;
    layout->endLayout();
    return exact;
}

LongParagraph::LongParagraph(QString text, QList<QTextLayout::FormatRange> formats, const QFont &font,
                             const QTextOption &option, qreal width, std::vector<int> starts)
    : text_(std::move(text)), formats_(std::move(formats)), font_(font), option_(option), width_(width),
      starts_(std::move(starts))
{
    // Keeps count() at 1 or more, which length(0) and the clamp in lineIn() rely on.
    if (starts_.empty())
        starts_.push_back(0);
    // Every line as high as the first: the font is the same throughout.
    QTextLayout first(text_.first(length(0)), font_);
    first.beginLayout();
    QTextLine line = first.createLine();
    if (line.isValid())
        line.setNumColumns(std::max(length(0), 1));
    first.endLayout();
    lineHeight_ = line.isValid() && line.height() > 0 ? line.height() : std::ceil(QFontMetricsF(font_).height());
}

int LongParagraph::length(int line) const
{
    const std::size_t next = std::size_t(line) + 1;
    return (next < starts_.size() ? starts_[next] : int(text_.size())) - start(line);
}

int LongParagraph::lineOf(int relative, bool atLineEnd) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), relative);
    int index = std::max(int(after - starts_.begin()) - 1, 0);
    if (atLineEnd && index > 0 && relative == start(index))
        --index;
    return index;
}

// The reference holds only until the next call, which may reorder the list or drop an entry.
const LongParagraph::Window &LongParagraph::window(int index) const
{
    const auto known = std::find_if(windows_.begin(), windows_.end(), [&](const Window &w) { return w.index == index; });
    if (known != windows_.end()) {
        std::rotate(known, known + 1, windows_.end());
        return windows_.back();
    }
    const int first = std::max(index * kWindowLines - 1, 0);
    const int end = std::min((index + 1) * kWindowLines + 1, count()); // lines
    const int from = start(first), to = end < count() ? start(end) : int(text_.size());
    auto layout = std::make_unique<QTextLayout>(text_.sliced(from, to - from), font_);
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange &range : formats_) {
        // Formats are clipped to the slice and shifted: with from at 1000, a range at 990 of
        // length 30 becomes 0 of length 20.
        const int rangeStart = std::max(range.start, from), rangeEnd = std::min(range.start + range.length, to);
        if (rangeStart < rangeEnd)
            formats.append({rangeStart - from, rangeEnd - rangeStart, range.format});
    }
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    std::vector<int> starts(std::size_t(end - first));
    for (int line = first; line < end; ++line)
        starts[std::size_t(line - first)] = start(line) - from;
    layOutAtBreaks(layout.get(), option_, width_, starts, to - from, lineHeight_);
    // The front entry is the one unused for longest, because a hit is rotated to the back.
    if (int(windows_.size()) >= kKeptWindows)
        windows_.erase(windows_.begin());
    windows_.push_back({index, first, from, std::move(layout)});
    return windows_.back();
}

std::pair<const LongParagraph::Window *, QTextLine> LongParagraph::lineIn(int line) const
{
    line = std::clamp(line, 0, count() - 1);
    const Window &w = window(line / kWindowLines);
    return {&w, w.layout->lineAt(line - w.firstLine)};
}

qreal LongParagraph::offsetOf(int line, int relative) const
{
    const auto [w, shaped] = lineIn(line);
    // A line the layout does not hold comes back invalid and gives offset 0; positionAt() falls
    // back to the line's start.
    return shaped.isValid() ? shaped.cursorToX(relative - w->textFrom) : 0;
}

int LongParagraph::positionAt(int line, qreal along, QTextLine::CursorPosition mode) const
{
    const auto [w, shaped] = lineIn(line);
    return shaped.isValid() ? w->textFrom + shaped.xToCursor(along, mode) : start(line);
}

void LongParagraph::draw(QPainter *painter, const QPointF &position, const QList<QTextLayout::FormatRange> &selections,
                         const QRectF &clip) const
{
    int first = 0, last = count() - 1;
    if (!clip.isNull()) {
        first = std::max(first, int(std::floor((clip.top() - position.y()) / lineHeight_)));
        last = std::min(last, int(std::floor((clip.bottom() - position.y()) / lineHeight_)));
    }
    // first <= last is tested separately because division rounds towards zero: a clip above the
    // paragraph makes last negative, and -1 / 64 would still name window 0.
    for (int index = first / kWindowLines; first <= last && index <= last / kWindowLines; ++index) {
        const Window &w = window(index);
        const int from = w.textFrom, to = from + int(w.layout->text().size());
        QList<QTextLayout::FormatRange> shown;
        for (const QTextLayout::FormatRange &selection : selections) {
            const int start = std::max(selection.start, from);
            const int end = std::min(selection.start + selection.length, to);
            // (Only the paragraph's break selected is an empty range, at its end.)
            if (start < end || (start == end && selection.length == 0 && start == to))
                shown.append({start - from, end - start, selection.format});
        }
        // Only the window's own lines: the lines on either side are drawn by
        // their own windows.
        const qreal ownTop = position.y() + index * kWindowLines * lineHeight_;
        const qreal ownBottom = position.y() + std::min((index + 1) * kWindowLines, count()) * lineHeight_;
        painter->save();
        // Intersecting keeps the caller's own clip in force, and the very wide rectangle limits
        // only top and bottom.
        painter->setClipRect(QRectF(-1e6, ownTop, 2e6, ownBottom - ownTop), Qt::IntersectClip);
        // The layout is placed by firstLine, not by the window's first own line, so the extra line
        // above falls outside the clip and the rest land on their rows.
        w.layout->draw(painter, QPointF(position.x(), position.y() + w.firstLine * lineHeight_), shown, clip);
        painter->restore();
    }
}

} // namespace kuvo
