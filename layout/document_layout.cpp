// A document's paragraph layouts and display-line counts: each paragraph laid
// out when asked for, the others counted without shaping (the line breaker)
// or estimated until the idle pass counts them.

#include "layout/document_layout.h"

#include "layout/line_breaker.h"
#include "layout/paragraph_layouts.h"

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <algorithm>
#include <utility>
#include <climits>
#include <cmath>
#include <future>
#include <thread>

namespace kuvo {

namespace {

// Changes touching at most this many paragraphs lay them out at once;
// larger ones count estimates and leave the rest to the idle pass.
constexpr int kEagerBlocks = 64;
// A change that keeps many paragraphs' counts counts at least this many
// others with a thread's help.
constexpr std::size_t kHelpedFresh = 4096;

// The line of a layout holding a position; at the end of a wrapped line with
// atLineEnd the line before the one that starts there.
int lineIndexOf(const QTextLayout *layout, int relative, bool atLineEnd)
{
    const int n = layout->lineCount();
    if (n == 0)
        return 0;
    const QTextLine line = layout->lineForTextPosition(relative);
    int index = line.isValid() ? line.lineNumber() : n - 1;
    if (atLineEnd && index > 0 && relative == layout->lineAt(index).textStart())
        --index;
    return index;
}

// An alignment as it falls in a direction: left and right swap in right to
// left, unless absolute (as QStyle::visualAlignment has it, without a widget).
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

} // namespace

// ---- lines of a paragraph ------------------------------------------------------

int DocumentLayout::Lines::count() const
{
    return rows ? rows->lineCount() : longRows ? longRows->count() : columns->columnCount();
}

int DocumentLayout::Lines::start(int line) const
{
    return rows ? rows->lineAt(line).textStart() : longRows ? longRows->start(line) : columns->column(line).start;
}

int DocumentLayout::Lines::length(int line) const
{
    return rows ? rows->lineAt(line).textLength() : longRows ? longRows->length(line) : columns->column(line).length;
}

qreal DocumentLayout::Lines::top(int line) const
{
    return rows ? rows->lineAt(line).y() : longRows ? longRows->top(line) : columns->column(line).across;
}

qreal DocumentLayout::Lines::height(int line) const
{
    return rows ? rows->lineAt(line).height() : longRows ? longRows->height(line) : columns->column(line).thickness;
}

qreal DocumentLayout::Lines::extent() const
{
    if (columns)
        return columns->extent();
    if (longRows)
        return longRows->extent();
    const int n = rows->lineCount();
    if (n == 0)
        return 0;
    const QTextLine last = rows->lineAt(n - 1);
    return last.y() + last.height();
}

int DocumentLayout::Lines::lineOf(int relative, bool atLineEnd) const
{
    return rows       ? lineIndexOf(rows, relative, atLineEnd)
           : longRows ? longRows->lineOf(relative, atLineEnd)
                      : columns->columnOf(relative, atLineEnd);
}

qreal DocumentLayout::Lines::offsetOf(int line, int relative) const
{
    return rows       ? rows->lineAt(line).cursorToX(relative)
           : longRows ? longRows->offsetOf(line, relative)
                      : columns->offsetOf(line, relative);
}

int DocumentLayout::Lines::positionAt(int line, qreal along, QTextLine::CursorPosition mode) const
{
    return rows       ? rows->lineAt(line).xToCursor(along, mode)
           : longRows ? longRows->positionAt(line, along, mode)
                      : columns->positionAt(line, along, mode);
}

// ---- settings --------------------------------------------------------------------

DocumentLayout::DocumentLayout() = default;

DocumentLayout::DocumentLayout(const TextDocument *document) : doc_(document) {}

DocumentLayout::~DocumentLayout() = default;

void DocumentLayout::setDocument(const TextDocument *document)
{
    stopHelpers();
    doc_ = document;
    index_ = BlockIndex();
    forgetLayouts();
    idleNext_ = -1;
    composition_ = Composition();
}

void DocumentLayout::setVertical(bool vertical)
{
    forgetLayouts();
    vertical_ = vertical;
}

void DocumentLayout::setComposition(Composition composition)
{
    if (!composition_.start.isNull())
        forgetLayout(composition_.start.blockNumber());
    composition_ = std::move(composition);
    if (!composition_.start.isNull())
        forgetLayout(composition_.start.blockNumber());
}

// ---- layout ------------------------------------------------------------------

QTextOption DocumentLayout::optionFor(const TextBlock &block) const
{
    QTextOption option = doc_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QTextBlockFormat format = block.blockFormat();
    Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (!alignment)
        alignment = Qt::AlignLeft;
    option.setAlignment(visualAlignment(block.textDirection(), alignment));
    option.setTextDirection(block.textDirection());
    return option;
}

FontAdvances *DocumentLayout::simpleFont(const QTextCharFormat &format) const
{
    // Nothing that moves characters apart or off the baseline. (A format
    // made from a whole font carries these properties at their neutral values.)
    const qreal letterSpacing = format.fontLetterSpacing();
    const bool spacedLetters = format.fontLetterSpacingType() == QFont::PercentageSpacing
        ? letterSpacing != 0 && letterSpacing != 100
        : letterSpacing != 0;
    const int stretch = format.fontStretch();
    if (spacedLetters || format.fontWordSpacing() != 0 || (stretch != 0 && stretch != 100)
        || format.verticalAlignment() != QTextCharFormat::AlignNormal)
        return nullptr;
    return &FontAdvances::of(format.font().resolve(doc_->defaultFont()));
}

bool DocumentLayout::oneFormatParagraph(const TextBlock &block, QString *text, int *formatIndex,
                                        QTextCharFormat *format) const
{
    // The text is gathered on the way (each look-up of a paragraph's place
    // in the document costs).
    TextBlock::iterator it = block.begin();
    text->clear();
    *formatIndex = -1;
    if (it.atEnd()) {
        *formatIndex = block.charFormatIndex();
        *format = block.charFormat();
    }
    for (; !it.atEnd(); ++it) {
        const TextFragment fragment = it.fragment();
        if (*formatIndex < 0) {
            *formatIndex = fragment.charFormatIndex();
            *format = fragment.charFormat();
        } else if (fragment.charFormatIndex() != *formatIndex) {
            return false;
        }
        *text += fragment.text();
    }
    return true;
}

FontAdvances *DocumentLayout::simpleParagraph(const TextBlock &block, QString *text, bool withComposition)
{
    // Right-to-left letters are not simple characters; a paragraph set right
    // to left is not simple either. (Asking a paragraph for its layout or
    // its direction would cost a layout object or a walk of its text.)
    const Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
    if (direction == Qt::RightToLeft
        || (direction == Qt::LayoutDirectionAuto && doc_->defaultTextOption().textDirection() == Qt::RightToLeft)
        || (!withComposition && composition_.isIn(block)))
        return nullptr;
    if (doc_->defaultFont() != advancesFont_) {
        advancesFont_ = doc_->defaultFont();
        advancesOf_.clear();
    }
    // A format's index is reused when the document is cleared: the cache
    // holds the format too (equal formats share their data, so comparing
    // costs little).
    auto advancesOf = [this](int formatIndex, const QTextCharFormat &format) {
        auto known = advancesOf_.find(formatIndex);
        if (known == advancesOf_.end() || known->format != format)
            known = advancesOf_.insert(formatIndex, {format, simpleFont(format)});
        return known->advances;
    };
    // Runs in other formats of the same plain font (another colour) are
    // counted as one. The text is gathered on the way, when asked for (each
    // look-up of a paragraph's place in the document costs).
    if (text)
        text->clear();
    TextBlock::iterator it = block.begin();
    if (it.atEnd())
        return advancesOf(block.charFormatIndex(), block.charFormat());
    FontAdvances *common = nullptr;
    for (; !it.atEnd(); ++it) {
        const TextFragment fragment = it.fragment();
        FontAdvances *advances = advancesOf(fragment.charFormatIndex(), fragment.charFormat());
        if (!advances || (common && advances != common))
            return nullptr;
        common = advances;
        if (text)
            *text += fragment.text();
    }
    return common;
}

int DocumentLayout::countPlainLines(QStringView text, const QTextCharFormat &format, FontAdvances *advances,
                                    bool *exact) const
{
    if (vertical_) {
        // The font as a column layout takes it (every property set).
        QFont font = format.font().resolve(doc_->defaultFont());
        font.setResolveMask(QFont::AllPropertiesResolved);
        return ColumnLayout::countColumns(text, FontAdvances::of(font), width_);
    }
    if (advances) {
        bool simple = false;
        const int lines = breakLines(text, *advances, width_, tabStop(), nullptr, &simple);
        if (simple)
            return lines;
    }
    *exact = false;
    return int(estimateLines(paragraphBytes(text), halfWidthPerWidth()));
}

ParagraphCounter::Measure DocumentLayout::measure(const QFont &font) const
{
    return {font, width_, tabStop(), vertical_};
}

qreal DocumentLayout::tabStop() const
{
    return doc_->defaultTextOption().tabStopDistance();
}

std::int64_t DocumentLayout::estimateLines(std::int64_t bytes, qreal halfWidthPerWidth)
{
    // A byte of Shift-JIS is about a half-width character wide.
    const qreal lines = std::ceil(qreal(bytes - 2) * halfWidthPerWidth);
    return std::max<std::int64_t>(1, std::int64_t(lines));
}

void DocumentLayout::layLinesOut(QTextLayout *layout, const TextBlock &block, qreal width)
{
    if (FontAdvances *advances = simpleParagraph(block, &text_)) {
        bool simple = false;
        breakLines(text_, *advances, width, tabStop(), &breaks_, &simple);
        if (simple && layOutAtBreaks(layout, optionFor(block), width, breaks_, block.length() - 1))
            return;
    }
    layout->setTextOption(optionFor(block));
    qreal y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
}

DocumentLayout::ShownText DocumentLayout::shownTextOf(const TextBlock &block, bool withComposition) const
{
    QString text = block.text();
    QList<QTextLayout::FormatRange> formats;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const TextFragment fragment = it.fragment();
        if (fragment.isValid())
            formats.append({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
    }
    if (withComposition && composition_.isIn(block)) {
        // The composition stands in the text at its place; what follows moves on.
        const int at = composition_.at;
        const int size = int(composition_.text.size());
        text.insert(at, composition_.text);
        QList<QTextLayout::FormatRange> moved;
        for (QTextLayout::FormatRange range : formats) {
            const int end = range.start + range.length;
            if (end <= at) {
                moved.append(range);
            } else if (range.start >= at) {
                range.start += size;
                moved.append(range);
            } else {
                moved.append({range.start, at - range.start, range.format});
                moved.append({at + size, end - at, range.format});
            }
        }
        formats = moved + composition_.formats;
    }
    return {std::move(text), std::move(formats)};
}

std::unique_ptr<QTextLayout> DocumentLayout::textLayoutOf(const TextBlock &block, bool withComposition) const
{
    const bool composing = withComposition && composition_.isIn(block);
    ShownText shown = shownTextOf(block, composing);
    QList<QTextLayout::FormatRange> formats;
    const int at = composition_.at;
    const QString &preedit = composition_.text;
    if (composing) {
        // The layout takes the composition into its text itself, where the
        // caret's and the input method's positions expect it. It shows in
        // the format of the text before it (at the start, after it; in an
        // empty paragraph, the paragraph's own), under the input method's.
        shown.text.remove(at, preedit.size());
        QTextCharFormat around = block.charFormat();
        const int from = at > 0 ? at - 1 : at + int(preedit.size());
        for (const QTextLayout::FormatRange &range : shown.formats) {
            if (block.length() > 1 && from >= range.start && from < range.start + range.length)
                around = range.format;
        }
        formats.append({at, int(preedit.size()), around});
    }
    formats += shown.formats;
    // Text in no format of its own needs no range (a plain text has none).
    formats.removeIf([](const QTextLayout::FormatRange &range) { return range.format.isEmpty(); });
    auto layout = std::make_unique<QTextLayout>(shown.text, doc_->defaultFont());
    if (composing)
        layout->setPreeditArea(at, preedit);
    layout->setFormats(formats);
    return layout;
}

ColumnLayout DocumentLayout::columnsOf(const TextBlock &block, bool withComposition) const
{
    ShownText shown = shownTextOf(block, withComposition);
    return ColumnLayout(std::move(shown.text), std::move(shown.formats), doc_->defaultFont());
}

std::optional<LongParagraph> DocumentLayout::longParagraphOf(const TextBlock &block)
{
    if (block.length() <= LongParagraph::kLongerThan)
        return std::nullopt;
    // The font of the text is the font of its composition too (which only
    // underlines or colours what it shows).
    FontAdvances *advances = simpleParagraph(block, nullptr, true);
    if (!advances)
        return std::nullopt;
    ShownText shown = shownTextOf(block, true);
    std::vector<int> starts;
    bool simple = false;
    breakLines(shown.text, *advances, width_, tabStop(), &starts, &simple);
    if (!simple)
        return std::nullopt;
    return LongParagraph(std::move(shown.text), std::move(shown.formats), advances->font(), optionFor(block),
                         width_, std::move(starts));
}

int DocumentLayout::countLines(const TextBlock &block)
{
    // A paragraph in one format (the most) counts as its text would, in
    // columns the same cells as columnsOf makes, for less.
    bool exact = true;
    if (vertical_) {
        int formatIndex = -1;
        QTextCharFormat format;
        if (!composition_.isIn(block) && oneFormatParagraph(block, &text_, &formatIndex, &format))
            return countPlainLines(text_, format, nullptr, &exact);
        ColumnLayout columns = columnsOf(block);
        columns.layOut(width_, Qt::AlignLeft); // alignment moves columns' cells, never their breaks
        return columns.columnCount();
    }
    if (FontAdvances *advances = simpleParagraph(block, &text_)) {
        const int lines = countPlainLines(text_, QTextCharFormat(), advances, &exact);
        if (exact)
            return lines;
    }
    if (const std::optional<LongParagraph> longRows = longParagraphOf(block))
        return longRows->count(); // (with its composition)
    const std::unique_ptr<QTextLayout> scratch = textLayoutOf(block, true);
    scratch->setCacheEnabled(false);
    layLinesOut(scratch.get(), block, width_);
    return std::max(scratch->lineCount(), 1);
}

DocumentLayout::Lines DocumentLayout::layoutOf(const TextBlock &block)
{
    const int number = block.blockNumber();
    LaidOut *data = laidOutOf(number);
    const bool stale = !data || data->length != width_;
    if (vertical_ ? stale || !data->columns : stale || (!data->rows && !data->longRows)) {
        auto made = std::make_unique<LaidOut>();
        made->length = width_;
        int lines = 0;
        if (vertical_) {
            made->columns.emplace(columnsOf(block));
            made->columns->layOut(width_, optionFor(block).alignment());
            lines = made->columns->columnCount();
        } else if ((made->longRows = longParagraphOf(block))) {
            lines = made->longRows->count();
        } else {
            // Kept layouts keep their glyphs: a shown paragraph is drawn again
            // on every repaint. kKeptLayouts bounds what that costs.
            made->rows = textLayoutOf(block, true);
            made->rows->setCacheEnabled(true);
            layLinesOut(made->rows.get(), block, width_);
            lines = made->rows->lineCount();
        }
        data = made.get();
        laidOut_[number] = std::move(made);
        kept_.push_back(number);
        setLines(number, std::max(lines, 1));
    }
    if (vertical_)
        return {nullptr, &*data->columns};
    if (data->longRows)
        return {nullptr, nullptr, &*data->longRows};
    return {data->rows.get(), nullptr};
}

LaidOut *DocumentLayout::laidOutOf(int number) const
{
    const auto it = laidOut_.find(number);
    return it == laidOut_.end() ? nullptr : it->second.get();
}

const QTextLayout *DocumentLayout::paragraphLayout(int number) const
{
    const LaidOut *data = laidOutOf(number);
    return data ? data->rows.get() : nullptr;
}

void DocumentLayout::forgetLayout(int number)
{
    laidOut_.erase(number);
}

void DocumentLayout::moveLayouts(int first, int count, int from, int by)
{
    // (A few, as typing changes, by number; many, by a look at what is kept.)
    if (std::size_t(count) < laidOut_.size()) {
        for (int number = first; number < first + count; ++number)
            laidOut_.erase(number);
    } else {
        std::erase_if(laidOut_, [&](const auto &entry) { return entry.first >= first && entry.first < first + count; });
    }
    std::erase_if(kept_, [&](int number) { return number >= first && number < first + count; });
    if (by == 0)
        return;
    for (int &number : kept_)
        if (number >= from)
            number += by;
    // Each moves to a number no other still holds: the farthest first when
    // they move up, the nearest first when they move down.
    std::vector<int> moving;
    for (const auto &entry : laidOut_)
        if (entry.first >= from)
            moving.push_back(entry.first);
    std::sort(moving.begin(), moving.end());
    if (by > 0)
        std::reverse(moving.begin(), moving.end());
    for (const int number : moving) {
        auto node = laidOut_.extract(number);
        node.key() = number + by;
        laidOut_.insert(std::move(node));
    }
}

qreal DocumentLayout::halfWidthPerWidth() const
{
    return QFontMetricsF(doc_->defaultFont()).averageCharWidth() / width_;
}

void DocumentLayout::setLines(int blockNumber, std::int64_t lines)
{
    if (blockNumber < 0 || blockNumber >= index_.size())
        return;
    BlockCounts counts = index_.at(blockNumber);
    if (counts.lines == lines)
        return;
    counts.lines = lines;
    index_.set(blockNumber, counts);
    if (!batching_ && linesChanged_)
        linesChanged_();
}

void DocumentLayout::trimLayouts(int shownFirst, int shownLast, int caretBlock)
{
    if (int(kept_.size()) <= kKeptLayouts + kKeptLayouts / 4)
        return;
    const std::size_t drop = kept_.size() - kKeptLayouts;
    const int composing = composition_.text.isEmpty() ? -1 : composition_.block().blockNumber();
    std::vector<int> still;
    for (std::size_t i = 0; i < drop; ++i) {
        const int number = kept_[i];
        if ((number >= shownFirst && number <= shownLast) || number == caretBlock || number == composing) {
            still.push_back(number);
            continue;
        }
        // Forgetting a paragraph that is still needed only makes it be laid
        // out again when next shown.
        forgetLayout(number);
    }
    still.insert(still.end(), kept_.begin() + std::ptrdiff_t(drop), kept_.end());
    kept_.swap(still);
}

void DocumentLayout::forgetLayouts()
{
    laidOut_.clear();
    kept_.clear();
}

std::vector<BlockCounts> DocumentLayout::estimatesOf(int first, int last) const
{
    std::vector<BlockCounts> counts;
    counts.reserve(std::size_t(last - first + 1));
    const qreal perByte = halfWidthPerWidth(); // (measuring a font costs)
    auto estimate = [perByte](std::int64_t bytes) { return BlockCounts{bytes, estimateLines(bytes, perByte)}; };
    // The range's text read at once and cut at its breaks costs less than
    // a look-up of each paragraph's.
    const TextBlock firstBlock = doc_->findBlockByNumber(first);
    const TextBlock lastBlock = doc_->findBlockByNumber(last);
    const QString text = doc_->store().text(firstBlock.position(), lastBlock.position() + lastBlock.length() - 1);
    for (const QStringView paragraph : QStringView(text).tokenize(u'\n'))
        counts.push_back(estimate(paragraphBytes(paragraph)));
    return counts;
}

void DocumentLayout::rebuildIndex()
{
    index_.reset(estimatesOf(0, doc_->blockCount() - 1));
    startIdle(0);
}

void DocumentLayout::estimateAll()
{
    if (index_.size() != doc_->blockCount()) {
        rebuildIndex();
        return;
    }
    const qreal perByte = halfWidthPerWidth();
    index_.setAllLines([perByte](std::int64_t bytes) { return estimateLines(bytes, perByte); });
    startIdle(0);
}

void DocumentLayout::startIncoming(const QString &text, qsizetype from, const QTextCharFormat &format)
{
    aheadNext_ = 0;
    incoming_.clear();
    incomingExact_ = true;
    if (simpleFont(format))
        ahead_ = std::make_unique<ParagraphCounter>(text, from, text.size(), u'\n',
                                                    measure(format.font().resolve(doc_->defaultFont())), true);
}

void DocumentLayout::countIncoming(QStringView slice, const QTextCharFormat &format, bool estimated)
{
    incoming_.clear();
    incomingExact_ = true;
    FontAdvances *advances = vertical_ ? nullptr : simpleFont(format);
    const bool aheadCounts = ahead_ && ahead_->countsFor(measure({}));
    const qreal perWidth = estimated ? halfWidthPerWidth() : 0;
    qsizetype lineStart = 0;
    for (qsizetype lineBreak = slice.indexOf(u'\n'); lineBreak >= 0; lineBreak = slice.indexOf(u'\n', lineStart)) {
        const QStringView paragraph = slice.sliced(lineStart, lineBreak - lineStart);
        BlockCounts counts;
        const bool madeAhead = aheadCounts && ahead_->take(aheadNext_, &counts);
        if (!madeAhead && estimated) {
            const std::int64_t bytes = paragraphBytes(paragraph);
            counts = {bytes, estimateLines(bytes, perWidth)};
            incomingExact_ = false;
        } else if (!madeAhead) {
            counts = {paragraphBytes(paragraph), countPlainLines(paragraph, format, advances, &incomingExact_)};
        }
        incoming_.push_back(counts);
        ++aheadNext_;
        lineStart = lineBreak + 1;
    }
}

void DocumentLayout::endIncoming()
{
    ahead_.reset();
    incoming_.clear();
    incomingExact_ = true;
}

DocumentLayout::Change DocumentLayout::documentChanged(int position, int removed, int added)
{
    // The counts a slice came with are for its own change only.
    const std::vector<BlockCounts> incoming = std::exchange(incoming_, {});
    const bool incomingExact = std::exchange(incomingExact_, true);
    const int blockCount = doc_->blockCount();
    const int first = doc_->findBlock(position).blockNumber();
    const TextBlock lastBlock = doc_->findBlock(position + added);
    const int last = lastBlock.isValid() ? lastBlock.blockNumber() : blockCount - 1;
    const int inserted = last - first + 1;
    const int grown = blockCount - index_.size();
    const int replaced = inserted - grown;
    Change change;
    change.first = first;
    change.replaced = replaced;
    change.grown = grown;
    if (first < 0 || replaced < 0 || first + replaced > index_.size()) {
        forgetLayouts();
        rebuildIndex();
        change.kind = Change::Rebuilt;
        return change;
    }

    // Helpers count what they copied: an edit within a paragraph is counted
    // here, any other leaves the rest to the owner's pass.
    if (!helpers_.empty()) {
        if (inserted == 1 && grown == 0 && editedSinceHelpers_.size() < 64)
            editedSinceHelpers_.push_back(first);
        else
            stopHelpers();
    }

    // Text going in in the background comes with its paragraphs counted (all
    // but the last, which it joins to what follows).
    change.counted = !incoming.empty() && int(incoming.size()) == inserted - 1;
    if (removed == 0 && grown == 0 && inserted > 1) {
        // Only the formats changed (a new default font): the bytes stay, the
        // lines are counted again when shown or by the idle pass. Every
        // laid-out paragraph is one kept here.
        forgetLayouts();
        startIdle(first, last + 1);
        change.kind = Change::Formats;
        return change;
    }
    // (Before the index and the idle pass follow: it reads the old counts.)
    std::optional<std::vector<BlockCounts>> kept;
    bool keptExact = true;
    if (!change.counted && removed > 0)
        kept = keptCountsOf(position, added, first, replaced, inserted, &keptExact);
    moveLayouts(first, std::max(inserted, replaced), first + replaced, grown);
    std::vector<BlockCounts> counts;
    if (kept) {
        counts = std::move(*kept);
        change.settled = true;
    } else if (change.counted) {
        counts = std::move(incoming);
        const TextBlock joined = doc_->findBlockByNumber(last);
        counts.push_back({blockBytes(joined), countLines(joined)});
    } else {
        counts = estimatesOf(first, last);
    }
    index_.replace(first, replaced, counts);

    if (idleNext_ > first + replaced)
        idleNext_ += grown;
    if (idleEnd_ > first + replaced && idleEnd_ != INT_MAX)
        idleEnd_ += grown;
    change.exact = kept ? keptExact : incomingExact;
    return change;
}

bool DocumentLayout::countIsExact(int blockNumber) const
{
    // Only the idle pass's range holds estimates.
    return idleNext_ < 0 || blockNumber < idleNext_ || blockNumber >= idleEnd_;
}

namespace {

// The runs over from..to of runs over a text (starts from 0), starts from
// `from`.
std::vector<TextStore::FormatRun> runsOver(const std::vector<TextStore::FormatRun> &runs, qsizetype from,
                                           qsizetype to)
{
    std::vector<TextStore::FormatRun> out;
    auto it = std::upper_bound(runs.begin(), runs.end(), from,
                               [](qsizetype p, const TextStore::FormatRun &run) { return p < run.start; });
    if (it != runs.begin())
        --it;
    for (; it != runs.end() && it->start < to; ++it)
        out.push_back({int(std::max<qsizetype>(it->start, from) - from), it->format});
    return out;
}

std::vector<qsizetype> breaksIn(QStringView text)
{
    std::vector<qsizetype> breaks;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        breaks.push_back(i);
    return breaks;
}

} // namespace

std::optional<std::vector<BlockCounts>> DocumentLayout::keptCountsOf(int position, int added, int first,
                                                                     int replaced, int inserted, bool *exact)
{
    // A replacement of many paragraphs (replacing every match, its undo and
    // redo) leaves most of them as they were: those keep their counts, and
    // only the others are counted, here, rather than all of them estimated
    // and counted again by the idle pass. A few are laid out at once anyway.
    const TextStore &store = doc_->store();
    const TextStore::Piece *taken = store.taken();
    if (!taken || inserted <= kEagerBlocks || replaced < 3)
        return std::nullopt;
    const int last = first + inserted - 1;
    const int composing = composition_.text.isEmpty() ? -1 : composition_.block().blockNumber();
    if (composing >= first && composing <= last)
        return std::nullopt;
    QString scratch;
    const QStringView now = store.textView(position, position + added, scratch);
    const QStringView was = taken->text;
    // Old paragraph first + k, and new one first + k, for 0 < k < breaks:
    // the text between the change's k-th break and the next.
    // Both texts are tens of megabytes after replacing all: one is read on
    // a thread of its own while this one reads the other.
    std::future<std::vector<qsizetype>> wasRead = std::async(std::launch::async, breaksIn, was);
    const std::vector<qsizetype> nowBreaks = breaksIn(now);
    const std::vector<qsizetype> wasBreaks = wasRead.get();
    if (int(wasBreaks.size()) != replaced - 1 || int(nowBreaks.size()) != inserted - 1)
        return std::nullopt;
    const std::vector<TextStore::FormatRun> nowRuns = store.runsIn(position, position + added);
    const bool oneFormat = taken->runs.size() == 1 && nowRuns.size() == 1 && taken->runs[0].format == nowRuns[0].format;
    auto paragraph = [](QStringView text, const std::vector<qsizetype> &breaks, int k) {
        return text.sliced(breaks[k - 1] + 1, breaks[k] - breaks[k - 1] - 1);
    };
    // The same text in the same formats (those of the breaks around it too:
    // the one before holds an empty paragraph's own format), with an exact
    // count to keep.
    auto kept = [&](int k, int j) {
        if (!countIsExact(first + k) || taken->blocks[std::size_t(k)] != store.blockFormatIndexOf(first + j)
            || paragraph(was, wasBreaks, k) != paragraph(now, nowBreaks, j))
            return false;
        return oneFormat
               || runsOver(taken->runs, wasBreaks[k - 1], wasBreaks[k] + 1)
                      == runsOver(nowRuns, nowBreaks[j - 1], nowBreaks[j] + 1);
    };
    // New paragraph j takes old k's count (0 none). With as many
    // paragraphs as before, each stays in its place; otherwise those alike
    // from either end are kept.
    std::vector<int> from(std::size_t(inserted), 0);
    const int wasInner = replaced - 2, nowInner = inserted - 2;
    if (wasInner == nowInner) {
        for (int k = 1; k <= nowInner; ++k)
            if (kept(k, k))
                from[std::size_t(k)] = k;
    } else {
        int front = 1;
        for (; front <= std::min(wasInner, nowInner) && kept(front, front); ++front)
            from[std::size_t(front)] = front;
        for (int back = 0; back < std::min(wasInner, nowInner) - front + 1; ++back) {
            const int k = wasInner - back, j = nowInner - back;
            if (!kept(k, j))
                break;
            from[std::size_t(j)] = k;
        }
    }

    // The others are counted: in one plain format as the line breaker
    // counts them, otherwise estimated for the idle pass. Many are counted
    // half here, half by a thread.
    std::vector<BlockCounts> counts(static_cast<std::size_t>(inserted));
    std::vector<int> fresh;
    for (int j = 1; j < inserted - 1; ++j) {
        if (from[std::size_t(j)] > 0)
            counts[std::size_t(j)] = index_.at(first + from[std::size_t(j)]);
        else
            fresh.push_back(j);
    }
    for (const int j : {0, inserted - 1}) { // partly outside the change
        const TextBlock block = doc_->findBlockByNumber(first + j);
        counts[std::size_t(j)] = {blockBytes(block), countLines(block)};
    }
    *exact = true;
    const QTextCharFormat format = store.charFormat(nowRuns.front().format);
    FontAdvances *advances = nowRuns.size() == 1 && !vertical_ ? simpleFont(format) : nullptr;
    std::unique_ptr<ParagraphCounter> helper;
    std::size_t helped = fresh.size();
    if (advances && fresh.size() >= kHelpedFresh) {
        helped = fresh.size() / 2;
        const qsizetype helpedCount = qsizetype(fresh.size() - helped);
        QString text;
        qsizetype start = 0, end = 0;
        if (fresh.back() - fresh[helped] == helpedCount - 1) {
            // Side by side (every paragraph changed, as a word on every
            // line): the thread reads them where they are, without a copy;
            // it is done before the text can change.
            start = nowBreaks[std::size_t(fresh[helped] - 1)] + 1;
            end = nowBreaks[std::size_t(fresh.back())];
            text = QString::fromRawData(reinterpret_cast<const QChar *>(now.data()), now.size());
        } else {
            for (std::size_t i = helped; i < fresh.size(); ++i) {
                if (i > helped)
                    text += u'\n';
                text += paragraph(now, nowBreaks, fresh[i]);
            }
            end = text.size();
        }
        helper = std::make_unique<ParagraphCounter>(std::move(text), start, end, u'\n', measure(advances->font()),
                                                    true, helpedCount);
    }
    const bool documentRightToLeft = doc_->defaultTextOption().textDirection() == Qt::RightToLeft;
    const qreal perByte = halfWidthPerWidth();
    int blockFormat = -1;
    bool rightToLeft = false;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const int j = fresh[i];
        const QStringView text = paragraph(now, nowBreaks, j);
        if (store.blockFormatIndexOf(first + j) != blockFormat) {
            blockFormat = store.blockFormatIndexOf(first + j);
            const Qt::LayoutDirection direction = store.blockFormat(blockFormat).layoutDirection();
            rightToLeft = direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && documentRightToLeft);
        }
        BlockCounts &made = counts[std::size_t(j)];
        if (nowRuns.size() != 1 || (!vertical_ && rightToLeft)) {
            made.bytes = paragraphBytes(text);
            made.lines = estimateLines(made.bytes, perByte);
            *exact = false;
        } else if (i < helped) {
            made = {paragraphBytes(text), countPlainLines(text, format, advances, exact)};
        } else {
            const qsizetype k = qsizetype(i - helped);
            while (!helper->counted(k))
                std::this_thread::yield();
            if (!helper->take(k, &made)) { // not for the cheap rules
                made.bytes = paragraphBytes(text);
                made.lines = estimateLines(made.bytes, perByte);
                *exact = false;
            }
        }
    }
    return counts;
}

void DocumentLayout::countChanged(const Change &change)
{
    if (change.kind != Change::Text)
        return;
    const int last = change.first + change.replaced + change.grown - 1;
    if (change.settled) {
        if (!change.exact)
            startIdle(change.first, last + 1);
        return;
    }
    if (last - change.first + 1 <= kEagerBlocks && !change.counted) {
        TextBlock changed = doc_->findBlockByNumber(change.first);
        for (int n = change.first; changed.isValid() && n <= last; changed = changed.next(), ++n)
            layoutOf(changed);
    } else if (!change.counted || !change.exact) {
        startIdle(change.first, last + 1);
    }
}

void DocumentLayout::startIdle(int fromBlock, int toBlock)
{
    // Whatever asks for a count again may have changed what the helpers
    // count with.
    stopHelpers();
    if (idleNext_ < 0) {
        idleNext_ = fromBlock;
        idleEnd_ = toBlock;
    } else {
        idleNext_ = std::min(idleNext_, fromBlock);
        idleEnd_ = std::max(idleEnd_, toBlock);
    }
    if (idleStarted_)
        idleStarted_();
}

std::optional<QFont> DocumentLayout::oneSimpleFont() const
{
    if (doc_->defaultTextOption().textDirection() == Qt::RightToLeft)
        return std::nullopt;
    // Formats are kept until the document is cleared, used or not: this may
    // say no for one no longer used, never yes wrongly.
    FontAdvances *common = nullptr;
    const QList<QTextFormat> formats = doc_->allFormats();
    for (const QTextFormat &format : formats) {
        if (format.isBlockFormat() && format.layoutDirection() == Qt::RightToLeft)
            return std::nullopt;
        if (!format.isCharFormat())
            continue;
        if (format.objectType() != QTextFormat::NoObject)
            return std::nullopt;
        FontAdvances *advances = simpleFont(format.toCharFormat());
        if (!advances || (common && advances != common))
            return std::nullopt;
        common = advances;
    }
    if (!common)
        return std::nullopt;
    return common->font();
}

void DocumentLayout::startHelpers()
{
    const std::optional<QFont> font = oneSimpleFont();
    if (!font)
        return;
    const int first = idleNext_;
    const int last = std::min(idleEnd_, doc_->blockCount()) - 1;
    const TextBlock firstBlock = doc_->findBlockByNumber(first);
    const TextBlock lastBlock = doc_->findBlockByNumber(last);
    const int from = firstBlock.position();
    // (A copy: the threads read it while the document changes.)
    const QString text = doc_->store().text(from, lastBlock.position() + lastBlock.length() - 1);
    const qsizetype to = text.size();
    // Two halves, a thread each (the event loop's thread only takes their
    // counts), cut at the paragraph break nearest the middle.
    qsizetype middle = text.indexOf(u'\n', to / 2);
    if (middle < 0)
        middle = to;
    auto helper = [&](int fromBlock, int toBlock, qsizetype start, qsizetype end) {
        const int count = toBlock - fromBlock + 1;
        helpers_.push_back({fromBlock, count,
                            std::make_unique<ParagraphCounter>(text, start, end, u'\n', measure(*font), false, count)});
    };
    const int middleBlock = middle < to ? doc_->findBlock(from + int(middle)).blockNumber() : last;
    helper(first, middleBlock, 0, middle);
    if (middle < to)
        helper(middleBlock + 1, last, middle + 1, to);
}

void DocumentLayout::stopHelpers()
{
    helpers_.clear();
    editedSinceHelpers_.clear();
}

DocumentLayout::Helped DocumentLayout::helpedCount(int blockNumber, const ParagraphCounter::Measure &now,
                                                   std::int64_t *lines) const
{
    for (const Helper &helper : helpers_) {
        const qsizetype k = blockNumber - helper.first;
        if (k < 0 || k >= helper.count)
            continue;
        if (!helper.counter->countsFor(now)
            || std::find(editedSinceHelpers_.begin(), editedSinceHelpers_.end(), blockNumber)
                != editedSinceHelpers_.end())
            return Helped::No;
        BlockCounts counts;
        if (helper.counter->take(k, &counts)) {
            *lines = counts.lines;
            return Helped::Counted;
        }
        return helper.counter->counted(k) ? Helped::No : Helped::NotYet;
    }
    return Helped::No;
}

int DocumentLayout::idleSlice(int count, bool mayWait, bool mayHelp)
{
    if (idleNext_ < 0 || !doc_)
        return -1;
    if (helpers_.empty() && mayWait && mayHelp && std::min(idleEnd_, doc_->blockCount()) - idleNext_ >= kHelpedPass)
        startHelpers();
    QElapsedTimer clock;
    clock.start();
    int number = idleNext_;
    const int end = std::min(idleEnd_, doc_->blockCount());
    const int composing = composition_.text.isEmpty() ? -1 : composition_.block().blockNumber();
    const ParagraphCounter::Measure now = measure({});
    bool waiting = false;
    batching_ = true;
    // Counted without keeping a layout, so that counting the whole document
    // leaves none behind.
    for (int i = 0; i < count && number < end; ++i, ++number) {
        std::int64_t lines = 0;
        const Helped helped =
            helpers_.empty() || number == composing ? Helped::No : helpedCount(number, now, &lines);
        if (helped == Helped::NotYet && mayWait) {
            waiting = true;
            break;
        }
        if (helped != Helped::Counted)
            lines = countLines(doc_->findBlockByNumber(number));
        setLines(number, lines);
        if (count > 1 && (i & 63) == 63 && clock.elapsed() > 10) {
            ++number;
            break;
        }
    }
    batching_ = false;
    if (linesChanged_)
        linesChanged_();
    if (number < end) {
        idleNext_ = number;
        // Waiting for the helpers, the event loop's thread leaves the cores
        // to them.
        return waiting ? 2 : 0;
    }
    idleNext_ = -1;
    stopHelpers();
    return -1;
}

void DocumentLayout::completeLayout()
{
    while (idleNext_ >= 0)
        idleSlice(INT_MAX);
}

void DocumentLayout::completeLayoutUpTo(int blockNumber)
{
    while (idleNext_ >= 0 && idleNext_ <= blockNumber)
        idleSlice(blockNumber - idleNext_ + 1);
}

} // namespace kuvo
