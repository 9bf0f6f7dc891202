#include "view/text_view.h"

#include "layout/glyph_bands.h"
#include "text/text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace kuvo {

KuvoTextView::KuvoTextView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    // The scroll bar follows the counts; the idle pass runs on the view's timer.
    layout_.setLinesChanged([this] { updateScrollBar(); });
    layout_.setIdleStarted([this] { idleTimer_.start(0, this); });
    setDocument(nullptr);
}

KuvoTextView::~KuvoTextView()
{
    if (doc_) {
        // The view's own document dies with the view's children, later.
        disconnect(doc_, nullptr, this, nullptr);
        // The document may outlive the view.
        doc_->setLayoutHook(nullptr);
    }
}

TextDocument *KuvoTextView::document() const
{
    finishBackgroundWork();
    return doc_;
}

TextCursor KuvoTextView::textCursor() const
{
    finishBackgroundWork();
    return cursor_;
}


void KuvoTextView::setDocument(TextDocument *document)
{
    // Work meant for the old document stays out of the new one; the old one
    // keeps its history setting (and what it has of the text).
    loading_.drop();
    layout_.endIncoming();
    mergeNext_ = -1;
    backgroundTimer_.stop();
    if (doc_) {
        disconnect(doc_, nullptr, this, nullptr);
        doc_->setLayoutHook(nullptr);
    }
    if (!document) {
        if (!ownDoc_)
            ownDoc_ = new TextDocument(this);
        document = ownDoc_;
    }
    doc_ = document;
    layout_.setDocument(document); // (which forgets the composition too)
    topBlock_ = 0;
    topLineInBlock_ = 0;
    cursor_ = TextCursor(document);
    connect(document, &TextDocument::contentsChanged, this, &KuvoTextView::textChanged);
    // A document deleted under the view: it goes back to one of its own.
    connect(document, &QObject::destroyed, this, [this] {
        doc_ = nullptr;
        setDocument(nullptr);
    });
    // The view follows each change right after contentsChange is told.
    document->setLayoutHook([this](int position, int removed, int added) { onDocumentChanged(position, removed, added); });
    layout().rebuildIndex();
    updateScrollBar();
    viewport()->update();
}

void KuvoTextView::setTextCursor(const TextCursor &cursor)
{
    if (cursor.document() != doc_)
        return;
    cursor_ = cursor;
    caretAtLineEnd_ = false;
    cursorChanged(false);
}

void KuvoTextView::setCurrentCharFormat(const QTextCharFormat &format)
{
    finishBackgroundWork();
    // With a selection, the selection takes it; without, what is typed next.
    cursor_.setCharFormat(format);
}

void KuvoTextView::mergeCurrentCharFormat(const QTextCharFormat &format)
{
    finishBackgroundWork();
    cursor_.mergeCharFormat(format);
}

void KuvoTextView::setTextColor(const QColor &color)
{
    textColor_ = color;
    viewport()->update();
}

void KuvoTextView::setOverwriteMode(bool overwrite)
{
    if (overwrite == overwrite_)
        return;
    overwrite_ = overwrite;
    viewport()->update();
    emit overwriteModeChanged(overwrite);
}

void KuvoTextView::setVertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    vertical_ = vertical;
    layout_.setVertical(vertical);
    // Columns run from right to left: the scroll bar's start is its right end.
    horizontalScrollBar()->setInvertedAppearance(vertical);
    horizontalScrollBar()->setSingleStep(1);
    // The scroll bar over the lines keeps its policy as it changes sides.
    const Qt::ScrollBarPolicy lines = verticalScrollBarPolicy();
    setVerticalScrollBarPolicy(horizontalScrollBarPolicy());
    setHorizontalScrollBarPolicy(lines);
    // A hidden scroll area lays its bars out only when asked.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
    lastWidth_ = textWidth();
    topLineInBlock_ = 0;
    // Every count changes meaning: lines become columns. The bytes stay.
    layout().estimateAll();
    ensureCursorVisible();
    updateScrollBar();
    viewport()->update();
}


// ---- scrolling ---------------------------------------------------------------

int KuvoTextView::linesPerPage() const
{
    const qreal spacing = QFontMetricsF(doc_->defaultFont()).lineSpacing();
    return std::max(1, int(acrossRoom() / spacing));
}

int KuvoTextView::fullyShownLines() const
{
    const qreal room = acrossRoom();
    int lines = 0;
    forEachShown([&](const TextBlock &, const Lines &layout, qreal top) {
        for (int i = 0; i < layout.count(); ++i) {
            if (top + layout.top(i) < 0)
                continue;
            if (top + layout.top(i) + layout.height(i) > room)
                return false;
            ++lines;
        }
        return true;
    });
    return lines;
}

int KuvoTextView::lineCount() const
{
    return int(std::min<std::int64_t>(layout_.index().total().lines, INT_MAX));
}

int KuvoTextView::firstVisibleLine() const
{
    return int(layout_.index().prefix(topBlock_).lines + topLineInBlock_);
}

void KuvoTextView::updateScrollBar() const
{
    QScrollBar *bar = vertical_ ? horizontalScrollBar() : verticalScrollBar();
    const int page = linesPerPage();
    const int total = lineCount();
    const int top = firstVisibleLine();
    settingScroll_ = true;
    bar->setPageStep(page);
    // Lines taller than the default font's can put the top past total - page.
    bar->setRange(0, std::max({0, total - page, std::min(top, total - 1)}));
    bar->setValue(top);
    settingScroll_ = false;
}

void KuvoTextView::setTopLine(std::int64_t line, bool repaint)
{
    line = std::clamp<std::int64_t>(line, 0, std::max(0, lineCount() - 1));
    std::int64_t before = 0;
    topBlock_ = layout_.index().findByLines(line, &before);
    topLineInBlock_ = int(line - before);
    updateScrollBar();
    if (repaint)
        viewport()->update();
}

void KuvoTextView::scrollContentsBy(int, int)
{
    // The bar set by the view itself follows the top it keeps: whoever moved
    // the top repaints as needed (a caret followed to the end of a text
    // going in is repainted only now and then).
    if (settingScroll_)
        return;
    const int value = (vertical_ ? horizontalScrollBar() : verticalScrollBar())->value();
    std::int64_t before = 0;
    topBlock_ = layout_.index().findByLines(value, &before);
    topLineInBlock_ = int(value - before);
    viewport()->update();
}

void KuvoTextView::forEachShown(const ShownParagraph &f) const
{
    if (!doc_)
        return;
    TextBlock block = doc_->findBlockByNumber(topBlock_);
    if (!block.isValid()) {
        block = doc_->lastBlock();
        topBlock_ = block.blockNumber();
        topLineInBlock_ = 0;
    }
    const Lines first = layoutOf(block);
    topLineInBlock_ = std::clamp(topLineInBlock_, 0, std::max(first.count() - 1, 0));
    qreal y = first.count() ? -first.top(topLineInBlock_) : 0;
    const int top = block.blockNumber();
    const qreal room = acrossRoom();
    int last = top;
    bool stopped = false, full = false;
    for (; block.isValid(); block = block.next()) {
        const Lines layout = layoutOf(block);
        last = block.blockNumber();
        if (!f(block, layout, y)) {
            stopped = true;
            break;
        }
        y += layout.extent();
        if (y >= room) {
            full = true;
            break;
        }
    }
    // A walk that stopped early (the caret's place asked for) says less of
    // what is shown than the last whole one from the same top: a change
    // below would seem to be shown, and repaint the view each time.
    if (!stopped || top != shownFirst_ || last > shownLast_) {
        shownFirst_ = top;
        shownLast_ = last;
        shownFull_ = full;
    }
}


// ---- painting ----------------------------------------------------------------

void KuvoTextView::paintEvent(QPaintEvent *event)
{
    trimLayouts();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    painter.setPen(textColor_.isValid() ? textColor_ : palette().color(QPalette::Text));
    const qreal margin = doc_->documentMargin();
    const int selStart = cursor_.selectionStart();
    const int selEnd = cursor_.selectionEnd();
    // The selection stays visible without the focus.
    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selectionFormat.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    const QRectF clip = event->rect();
    // Columns' glyphs are drawn together, across the columns.
    GlyphBands bands(QFontMetricsF(doc_->defaultFont()).lineSpacing());

    forEachShown([&](const TextBlock &block, const Lines &layout, qreal top) {
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length() - 1; // before the break
        // The highlights first: the selection is drawn over them.
        QList<QTextLayout::FormatRange> selections = highlightsIn(block, layout, top);
        if (selStart != selEnd && selStart <= blockEnd && selEnd > blockStart) {
            QTextLayout::FormatRange range;
            range.start = std::max(selStart - blockStart, 0);
            range.length = std::min(selEnd, blockEnd) - blockStart - range.start;
            range.format = selectionFormat;
            if (selEnd > blockEnd) // the break is selected too
                range.format.setProperty(QTextFormat::FullWidthSelection, true);
            selections.append(range);
        }
        if (layout.rows)
            layout.rows->draw(&painter, QPointF(margin, top), selections, clip);
        else if (layout.longRows)
            layout.longRows->draw(&painter, QPointF(margin, top), selections, clip);
        else
            layout.columns->draw(&painter, QPointF(viewport()->width() - top, margin), selections, clip, &bands);
        return true;
    });
    bands.draw(&painter);

    if (hasFocus()) {
        const QRect caret = rectAt(-1);
        if (caretOn_ && caret.intersects(viewport()->rect()))
            painter.fillRect(caret, palette().color(QPalette::Text));
        tellInputMethod(caret);
    }
    if (dropCaret_ >= 0)
        painter.fillRect(rectAt(dropCaret_), palette().color(QPalette::Text));
}

void KuvoTextView::setHighlightedText(const QString &text, const SearchOptions &options)
{
    const bool had = highlight_.has_value();
    highlight_.reset();
    if (!text.isEmpty()) {
        TextSearch search(text, options);
        if (search.isValid())
            highlight_.emplace(std::move(search));
    }
    if (had || highlight_)
        viewport()->update();
}

QColor KuvoTextView::highlightColor() const
{
    const bool dark = palette().color(QPalette::Base).lightnessF() < 0.5;
    return dark ? QColor(112, 88, 16) : QColor(255, 226, 102);
}

QList<QTextLayout::FormatRange> KuvoTextView::highlightsIn(const TextBlock &block, const Lines &layout,
                                                           qreal top) const
{
    QList<QTextLayout::FormatRange> ranges;
    // A composition shifts the shown text against the paragraph's.
    if (!highlight_ || layout.count() == 0 || composition().isIn(block))
        return ranges;
    // Only the lines on the screen are searched, with some text on either
    // side for a match reaching into them (and for telling whole words): a
    // paragraph may hold millions of characters.
    const qreal room = acrossRoom();
    int first = 0, last = layout.count() - 1;
    while (first < last && top + layout.top(first) + layout.height(first) <= 0)
        ++first;
    while (last > first && top + layout.top(last) >= room)
        --last;
    constexpr int kAround = 256;
    const int length = block.length() - 1;
    const int from = std::max(0, layout.start(first) - kAround);
    const int to = std::min(length, layout.start(last) + layout.length(last) + kAround);
    if (from >= to)
        return ranges;
    // The plain text, as find searches it.
    QString text;
    doc_->plainText(block.position() + from, block.position() + to, text);
    QTextCharFormat tint;
    tint.setBackground(highlightColor());
    for (qsizetype at = 0; at < text.size();) {
        const TextMatch match = highlight_->next(text, at, text.size());
        if (!match.found())
            break;
        if (match.length > 0)
            ranges.append({int(from + match.start), int(match.length), tint});
        at = match.end() > match.start ? match.end() : match.start + 1;
    }
    return ranges;
}

QRectF KuvoTextView::placeRect(const TextBlock &block, int relative, bool atLineEnd) const
{
    QRectF found;
    forEachShown([&](const TextBlock &b, const Lines &layout, qreal top) {
        if (b.blockNumber() < block.blockNumber())
            return true;
        if (b == block) {
            const int line = layout.lineOf(relative, atLineEnd);
            found = QRectF(layout.offsetOf(line, relative), top + layout.top(line), 1, layout.height(line));
        }
        return false;
    });
    if (found.isNull()) {
        const Lines layout = layoutOf(block);
        const int line = layout.lineOf(relative, atLineEnd);
        const qreal spacing = QFontMetricsF(doc_->defaultFont()).lineSpacing();
        const std::int64_t lines = layout_.index().prefix(block.blockNumber()).lines + line - firstVisibleLine();
        found = QRectF(layout.offsetOf(line, relative), lines * spacing, 1, layout.height(line));
    }
    return found;
}

QRect KuvoTextView::rectAt(int position) const
{
    // -1: the caret itself, with its line-end side and the composition.
    const bool caret = position < 0;
    if (caret)
        position = cursor_.position();
    const TextBlock block = doc_->findBlock(position);
    if (!block.isValid())
        return {};
    int relative = position - block.position();
    const bool atLineEnd = caret && caretAtLineEnd_;
    if (caret && composition().isIn(block))
        relative += preeditCursor_;

    // Found as (along, across), then turned into the viewport's axes.
    QRectF found = placeRect(block, relative, atLineEnd);
    if (caret) {
        qreal width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
        if (overwrite_ && composition().text.isEmpty() && !cursor_.hasSelection())
            width = std::max(width, QFontMetricsF(doc_->defaultFont()).averageCharWidth());
        found.setWidth(std::max<qreal>(width, 1));
    }
    return shownRect(found).toAlignedRect();
}

QRect KuvoTextView::compositionRect() const
{
    const DocumentLayout::Composition &composing = composition();
    const TextBlock block = composing.block();
    if (composing.text.isEmpty() || !block.isValid())
        return rectAt(-1);
    const QRectF first = placeRect(block, composing.at, false);
    const QRectF last = placeRect(block, composing.at + int(composing.text.size()), true);
    QRectF span = first.united(last);
    // Over more than one line, the lines it runs through whole.
    if (first.top() != last.top()) {
        span.setLeft(std::min<qreal>(span.left(), 0));
        span.setRight(std::max(span.right(), textWidth()));
    }
    return shownRect(span).toAlignedRect();
}

int KuvoTextView::positionAt(const QPoint &point, QTextLine::CursorPosition mode) const
{
    const QPointF at = logicalOf(point);
    int result = -1;
    TextBlock lastSeen;
    forEachShown([&](const TextBlock &block, const Lines &layout, qreal top) {
        lastSeen = block;
        if (at.y() >= top + layout.extent() && block.next().isValid())
            return true;
        int index = 0;
        while (index + 1 < layout.count() && at.y() >= top + layout.top(index + 1))
            ++index;
        result = block.position() + layout.positionAt(index, at.x(), mode);
        return false;
    });
    if (result < 0 && lastSeen.isValid()) {
        // Past the last line shown: that line's nearest place.
        const Lines layout = layoutOf(lastSeen);
        result = lastSeen.position() + layout.positionAt(layout.count() - 1, at.x(), mode);
    }
    return std::max(result, 0);
}


// ---- queries -------------------------------------------------------------------

int KuvoTextView::displayLineOf(int position) const
{
    const TextBlock block = doc_->findBlock(position);
    if (!block.isValid())
        return std::max(lineCount() - 1, 0);
    const Lines layout = layoutOf(block);
    return int(layout_.index().prefix(block.blockNumber()).lines + layout.lineOf(position - block.position(), false));
}

KuvoTextView::LineRef KuvoTextView::caretLineRef() const
{
    const TextBlock block = cursor_.block();
    const Lines layout = layoutOf(block);
    int relative = cursor_.position() - block.position();
    if (composition().isIn(block))
        relative += preeditCursor_;
    return {block, layout.lineOf(relative, caretAtLineEnd_)};
}

int KuvoTextView::caretLine() const
{
    const LineRef ref = caretLineRef();
    return int(layout_.index().prefix(ref.block.blockNumber()).lines + ref.line);
}

qreal KuvoTextView::caretX() const
{
    const LineRef ref = caretLineRef();
    return layoutOf(ref.block).offsetOf(ref.line, cursor_.position() - ref.block.position());
}

KuvoTextView::LineRef KuvoTextView::lineRefOf(std::int64_t line) const
{
    line = std::clamp<std::int64_t>(line, 0, std::max(0, lineCount() - 1));
    std::int64_t before = 0;
    const TextBlock block = doc_->findBlockByNumber(layout_.index().findByLines(line, &before));
    return {block, int(std::min<std::int64_t>(line - before, layoutOf(block).count() - 1))};
}

int KuvoTextView::lineStartPosition(int line) const
{
    const LineRef ref = lineRefOf(line);
    return ref.block.position() + layoutOf(ref.block).start(ref.line);
}

int KuvoTextView::positionOnLine(std::int64_t line, qreal x) const
{
    const LineRef ref = lineRefOf(line);
    return ref.block.position() + layoutOf(ref.block).positionAt(ref.line, x);
}


// ---- focus, timers, size -------------------------------------------------------------

void KuvoTextView::focusInEvent(QFocusEvent *event)
{
    caretTold_ = {}; // an input method told before the focus left may have forgotten
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void KuvoTextView::focusOutEvent(QFocusEvent *event)
{
    blinkTimer_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void KuvoTextView::wheelEvent(QWheelEvent *event)
{
    if (!vertical_) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // The wheel reads on: down goes to the next columns, to the left.
    const int delta = event->angleDelta().y() ? event->angleDelta().y() : -event->angleDelta().x();
    const int steps = -delta * QApplication::wheelScrollLines() / 120;
    if (steps)
        setTopLine(std::int64_t(firstVisibleLine()) + steps);
    event->accept();
}

void KuvoTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blinkTimer_.timerId()) {
        caretOn_ = !caretOn_;
        viewport()->update(rectAt(-1).adjusted(-1, -1, 1, 1));
    } else if (event->timerId() == selectionTimer_.timerId()) {
        offerSelection();
    } else if (event->timerId() == backgroundTimer_.timerId()) {
        // A caret at the end of a text still going in stays in sight as
        // the text grows before it.
        const bool atEnd = isLoading() && cursor_.position() >= loading_.loadPoint();
        const std::int64_t caretBelowTop = atEnd ? std::int64_t(caretLine()) - firstVisibleLine() : 0;
        followingEnd_ = atEnd;
        backgroundSlice(false);
        followingEnd_ = false;
        if (atEnd) {
            // The caret keeps its place on the screen; the screen is painted
            // anew four times a second, not at every slice (a screen of new
            // paragraphs costs about as much to lay out and draw as a slice
            // to take in). Typing paints at once in any case.
            const bool repaint = !isLoading() || !followedEnd_.isValid() || followedEnd_.elapsed() >= 250;
            setTopLine(caretLine() - caretBelowTop, repaint);
            if (repaint)
                followedEnd_.start();
        }
    } else if (event->timerId() == idleTimer_.timerId()) {
        trimLayouts();
        idleSlice(kIdleChunk, true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void KuvoTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const qreal width = textWidth();
    if (width != lastWidth_) {
        lastWidth_ = width;
        // The shown lines are laid out again when painted; the others keep
        // their old counts until the idle pass reaches them.
        layout_.forgetLayouts();
        layout().startIdle(0);
    }
    updateScrollBar();
}

void KuvoTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && doc_)
        doc_->setDefaultFont(font());
}

} // namespace kuvo
