/*
 * Shows and edits a QTextDocument in rows or, in vertical writing, in columns, laying paragraphs
 * out when they are needed. index_ holds each paragraph's byte and line counts, often estimates at
 * first; layoutOf and the idle pass correct them, and line numbers and the scroll bar are sums
 * over it. Edits come in through ViewDocumentLayout, which calls onDocumentChanged. Painting and
 * hit testing walk the shown paragraphs with forEachShown, in terms of along and across the lines,
 * so one path serves both directions. Long appends and format merges run in timer slices, which
 * document(), undo, paste and key input finish first.
 */
#include "documents/text_view.h"

#include "documents/column_layout.h"
#include "documents/line_breaker.h"
#include "documents/text_model.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace kuvo {

// The document's layout while the view shows it: it lays nothing out by
// itself (that is what makes the view lazy) and answers QTextCursor's
// requests for a laid-out paragraph through the view.
class ViewDocumentLayout : public QAbstractTextDocumentLayout {
public:
    ViewDocumentLayout(QTextDocument *doc, KuvoTextView *view) : QAbstractTextDocumentLayout(doc), view_(view) {}

    void draw(QPainter *, const PaintContext &) override {}
    // The point is taken as a viewport position, and the accuracy asked for is ignored: the
    // nearest position comes back even where no character is hit.
    int hitTest(const QPointF &point, Qt::HitTestAccuracy) const override
    {
        return view_ ? view_->positionAt(point.toPoint()) : -1;
    }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override
    {
        if (!view_)
            return {};
        // An estimate from the default font's line height: real lines may be taller, and measuring
        // them would mean laying the whole document out.
        const qreal spacing = QFontMetricsF(document()->defaultFont()).lineSpacing();
        const QSizeF size(view_->textWidth(), view_->lineCount() * spacing);
        return view_->isVertical() ? size.transposed() : size;
    }
    QRectF frameBoundingRect(QTextFrame *) const override { return {QPointF(), documentSize()}; }
    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        if (!view_ || !block.isValid())
            return {};
        // Asking for the extent lays the paragraph out if it is not yet. QTextCursor depends on
        // this side effect: it calls blockBoundingRect when a paragraph's layout has no lines and
        // then reads the layout.
        const qreal extent = view_->layoutOf(block).extent();
        const qreal spacing = QFontMetricsF(document()->defaultFont()).lineSpacing();
        const qreal top = view_->index_.prefix(block.blockNumber()).lines * spacing;
        if (view_->isVertical())
            return {top, 0, extent, view_->textWidth()};
        return {0, top, view_->textWidth(), extent};
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (view_)
            view_->onDocumentChanged(from, charsRemoved, charsAdded);
    }

private:
    friend class KuvoTextView;
    // Set to null by the view when it takes another document or dies; the document owns this
    // layout and may live on, so the methods that use the view check it first.
    QPointer<KuvoTextView> view_;
};

namespace {

// Changes touching at most this many paragraphs lay them out at once;
// larger ones count estimates and leave the rest to the idle pass.
constexpr int kEagerBlocks = 64;

// A paragraph's bytes with its CR LF, as the byte model counts them.
std::int64_t paragraphBytes(QStringView text)
{
    // A line separator counts as the line break it is saved as: 2 bytes, where
    // the unencodable character itself would count 1.
    return textByteLength(text) + text.count(QChar::LineSeparator) + 2;
}

std::int64_t blockBytes(const QTextBlock &block)
{
    return paragraphBytes(block.text());
}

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

// Background work changes the document without touching its modified flag
// and, unless it is recorded, outside its undo history.
class QuietEdit {
public:
    // Takes the flags before anything changes and puts them back on leaving the scope. Turning
    // undo off also clears the steps Qt has recorded so far.
    QuietEdit(QTextDocument *doc, bool recorded)
        : doc_(doc), modified_(doc->isModified()), undo_(doc->isUndoRedoEnabled())
    {
        if (!recorded)
            doc_->setUndoRedoEnabled(false);
    }
    ~QuietEdit()
    {
        doc_->setUndoRedoEnabled(undo_);
        doc_->setModified(modified_);
    }
    QuietEdit(const QuietEdit &) = delete;
    QuietEdit &operator=(const QuietEdit &) = delete;

private:
    QTextDocument *doc_;
    bool modified_, undo_;
};

// What the view keeps with a laid-out paragraph besides its QTextLayout: the
// width it was laid out at and, in vertical writing, its columns.
struct LaidOut : QTextBlockUserData {
    // -1 equals no text width, so fresh data counts as not laid out.
    qreal length = -1;
    std::optional<ColumnLayout> columns;
};

LaidOut *laidOutOf(const QTextBlock &block)
{
    // Unchecked cast: user data of another type set on a block of the shown document would be
    // misread as LaidOut.
    return static_cast<LaidOut *>(block.userData());
}

// Makes a changed paragraph be laid out again when next needed.
void dropLayout(QTextBlock block)
{
    // This clears the lines but keeps a composition set on the layout, which inputMethodEvent
    // relies on when it sets one and then drops the layout. Replacing the user data deletes the
    // old object.
    block.clearLayout();
    if (block.userData())
        block.setUserData(nullptr);
}

// Frees a paragraph's layout down to its empty shell: clearLayout() alone
// keeps the shaped glyphs of a layout with its cache on. Laying out nothing
// with the cache off frees them.
void releaseLayout(QTextBlock block)
{
    // Afterwards the layout has no lines, which is how layoutOf recognises that it must lay the
    // paragraph out again and turn the cache back on.
    QTextLayout *layout = block.layout();
    layout->setCacheEnabled(false);
    layout->beginLayout();
    layout->endLayout();
    if (block.userData())
        block.setUserData(nullptr);
}

} // namespace

KuvoTextView::KuvoTextView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    // Gives the view a document of its own, so that doc_ is set from here on.
    setDocument(nullptr);
}

KuvoTextView::~KuvoTextView()
{
    if (doc_) {
        // The view's own document dies with the view's children, later.
        disconnect(doc_, nullptr, this, nullptr);
        // The layout belongs to the document, which may outlive the view.
        if (docLayout_)
            docLayout_->view_ = nullptr;
    }
}

QTextDocument *KuvoTextView::document() const
{
    // The caller gets the complete text and formats, not a state between two slices; the wait for
    // the rest of the work is paid here.
    finishBackgroundWork();
    return doc_;
}

QTextCursor KuvoTextView::textCursor() const
{
    finishBackgroundWork();
    return cursor_;
}

// Adds the text from index from onwards to the end of the document; what stands before that index
// is skipped. Earlier background work is finished first because there is one pending_ for all of
// it. With nothing left to add the method returns without a timer and without
// backgroundWorkFinished.
void KuvoTextView::appendInBackground(QString text, qsizetype from, const QTextCharFormat &format)
{
    finishBackgroundWork();
    if (from >= text.size())
        return;
    pending_ = std::move(text);
    pendingAt_ = std::max<qsizetype>(from, 0);
    pendingFormat_ = format;
    backgroundTimer_.start(0, this);
}

void KuvoTextView::finishBackgroundWork() const
{
    // With whole set, one call does all that is left of the current job, so an append or a merge
    // does not go back to the event loop in between. The method is const because document() and
    // textCursor() call it.
    while (backgroundSlice(true)) {
    }
}

// One step of the job in hand; true while more is left. When the last step is done it stops the
// timer and emits backgroundWorkFinished, whether the timer or finishBackgroundWork drove it.
bool KuvoTextView::backgroundSlice(bool whole) const
{
    if (!hasBackgroundWork())
        return false;
    // A merge never starts while text is still being appended (it finishes
    // that first), so one of the two at a time.
    const bool more = !pending_.isEmpty() ? appendSlice(whole) : mergeSlice(whole);
    if (!more) {
        backgroundTimer_.stop();
        emit const_cast<KuvoTextView *>(this)->backgroundWorkFinished();
    }
    return more;
}

// The merged paragraphs form one run, mergeDoneFirst_ to mergeDoneLast_, which mergeSlice later
// widens. It starts as everything between the shown paragraphs and the caret's: with 40 to 60
// shown and the caret in 100, paragraphs 40 to 100 are merged before this returns.
void KuvoTextView::mergeFormatInBackground(const QTextCharFormat &format, bool undoable)
{
    finishBackgroundWork();
    mergeFormat_ = format;
    mergeUndoable_ = undoable;
    // The shown paragraphs (and the caret's) now, as the start of the step.
    forEachShown([](const QTextBlock &, const Lines &, qreal) { return true; });
    const int last = doc_->blockCount() - 1;
    // The empty walk above lays the shown paragraphs out and brings shownFirst_ and shownLast_ up
    // to date.
    mergeDoneFirst_ = std::clamp(std::min(shownFirst_, cursor_.blockNumber()), 0, last);
    mergeDoneLast_ = std::clamp(std::max(shownLast_, cursor_.blockNumber()), mergeDoneFirst_, last);
    if (last < kMergeSlice) { // small enough for one go
        mergeDoneFirst_ = 0;
        mergeDoneLast_ = last;
    }
    // Counts the slices done and thereby picks the side of the next one; -1 means no merge is
    // running.
    mergeNext_ = 0;
    // Not joined: this opens the undo step that the later slices add to.
    mergeInto(mergeDoneFirst_, mergeDoneLast_, false);
    if (mergeDoneFirst_ == 0 && mergeDoneLast_ == last) {
        mergeNext_ = -1;
        emit backgroundWorkFinished();
        return;
    }
    backgroundTimer_.start(0, this);
}

void KuvoTextView::mergeInto(int first, int last, bool joined) const
{
    const QuietEdit quiet(doc_, mergeUndoable_);
    QTextCursor range(doc_->findBlockByNumber(first));
    // Joining makes all slices one undo step; with undo off there is no step to join.
    if (joined && mergeUndoable_)
        range.joinPreviousEditBlock();
    else
        range.beginEditBlock();
    const QTextBlock lastBlock = doc_->findBlockByNumber(last);
    // Ends before the last paragraph's break: length() counts the break, hence the -1.
    range.setPosition(lastBlock.position() + lastBlock.length() - 1, QTextCursor::KeepAnchor);
    range.mergeCharFormat(mergeFormat_);
    // An empty paragraph shows and types in its own character format;
    // elsewhere the characters' formats rule.
    for (QTextBlock block = doc_->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        // Length 1 is the break alone, that is, an empty paragraph.
        if (block.length() == 1) {
            QTextCursor empty(block);
            empty.mergeBlockCharFormat(mergeFormat_);
        }
    }
    range.endEditBlock();
}

// Widens the merged run by one slice, or with whole by everything left. An even mergeNext_ works
// after the run, an odd one before it, until one side reaches its end and the other gets each
// turn; with whole this takes at most two rounds. The paragraph count is read afresh on each call.
bool KuvoTextView::mergeSlice(bool whole) const
{
    if (mergeNext_ < 0 || !doc_)
        return false;
    // The merged paragraphs grow from the shown ones outwards, a slice after
    // them and one before in turn: what is near the view is done first.
    const int last = doc_->blockCount() - 1;
    auto done = [&] { return mergeDoneFirst_ == 0 && mergeDoneLast_ >= last; };
    while (!done()) {
        if (mergeDoneLast_ < last && (mergeNext_ % 2 == 0 || mergeDoneFirst_ == 0)) {
            const int to = whole ? last : std::min(last, mergeDoneLast_ + kMergeSlice);
            mergeInto(mergeDoneLast_ + 1, to, true);
            mergeDoneLast_ = to;
        } else {
            const int from = whole ? 0 : std::max(0, mergeDoneFirst_ - kMergeSlice);
            mergeInto(from, mergeDoneFirst_ - 1, true);
            mergeDoneFirst_ = from;
        }
        ++mergeNext_;
        if (!whole)
            break;
    }
    if (!done())
        return true;
    mergeNext_ = -1;
    return false;
}

// Appends the next piece of pending_. Unless whole is set, kAppendSlice characters go in and then
// more up to the next line break, which itself starts the following slice; if no break follows,
// the rest goes in at once. That way no slice cuts a line in two.
bool KuvoTextView::appendSlice(bool whole) const
{
    if (pending_.isEmpty() || !doc_)
        return false;
    qsizetype end = pending_.size();
    if (!whole && pendingAt_ + kAppendSlice < end) {
        // Up to a line break: the slices join as the whole text would.
        const qsizetype lineBreak = pending_.indexOf(u'\n', pendingAt_ + kAppendSlice);
        if (lineBreak >= 0)
            end = lineBreak;
    }
    {
        const QuietEdit quiet(doc_, false);
        QTextCursor at(doc_);
        at.movePosition(QTextCursor::End);
        at.insertText(QStringView(pending_).sliced(pendingAt_, end - pendingAt_).toString(), pendingFormat_);
    }
    pendingAt_ = end;
    if (pendingAt_ < pending_.size())
        return true;
    pending_ = QString();
    pendingAt_ = 0;
    return false;
}

// Detaches the old document, resets what refers to its paragraphs, then installs a new layout.
// Null asks for the view's own document, made on first use. doc_ and the empty index_ must be in
// place before setDocumentLayout, because that call comes back through onDocumentChanged, which
// compares the document with the index.
void KuvoTextView::setDocument(QTextDocument *document)
{
    // Work meant for the old document stays out of the new one.
    pending_ = QString();
    pendingAt_ = 0;
    mergeNext_ = -1;
    backgroundTimer_.stop();
    if (doc_) {
        disconnect(doc_, nullptr, this, nullptr);
        if (docLayout_)
            docLayout_->view_ = nullptr;
    }
    if (!document) {
        if (!ownDoc_)
            ownDoc_ = new QTextDocument(this);
        document = ownDoc_;
    }
    doc_ = document;
    index_ = BlockIndex();
    kept_.clear();
    topBlock_ = 0;
    topLineInBlock_ = 0;
    idleNext_ = -1;
    preedit_.clear();
    preeditBlock_ = QTextBlock();
    cursor_ = QTextCursor(document);
    connect(document, &QTextDocument::contentsChanged, this, &KuvoTextView::textChanged);
    // A document deleted under the view: it goes back to one of its own.
    connect(document, &QObject::destroyed, this, [this] {
        // Both go with the document, so they are cleared before setDocument, which would otherwise
        // touch them while detaching.
        docLayout_ = nullptr;
        doc_ = nullptr;
        setDocument(nullptr);
    });
    docLayout_ = new ViewDocumentLayout(document, this);
    // Installing the layout reports the whole document as changed, which
    // builds the index.
    document->setDocumentLayout(docLayout_);
    if (index_.size() != document->blockCount())
        rebuildIndex();
    updateScrollBar();
    viewport()->update();
}

void KuvoTextView::setTextCursor(const QTextCursor &cursor)
{
    // A cursor of another document is ignored, since its positions mean nothing here.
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

void KuvoTextView::setOverwriteMode(bool overwrite)
{
    overwrite_ = overwrite;
    viewport()->update();
}

void KuvoTextView::setVertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    forgetLayouts();
    vertical_ = vertical;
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
    // Measured after the bars have moved, as the viewport's size changes with them; noting it here
    // keeps a later resizeEvent from dropping the layouts again for this width.
    lastWidth_ = textWidth();
    topLineInBlock_ = 0;
    // Every count changes meaning: lines become columns.
    rebuildIndex();
    ensureCursorVisible();
    updateScrollBar();
    viewport()->update();
}

// ---- lines of a paragraph ------------------------------------------------------

int KuvoTextView::Lines::count() const
{
    // rows is set for horizontal text and columns for vertical, one of them at a time; these
    // accessors hide which. Positions are relative to the paragraph, along runs with the text and
    // across from line to line.
    return rows ? rows->lineCount() : columns->columnCount();
}

int KuvoTextView::Lines::start(int line) const
{
    return rows ? rows->lineAt(line).textStart() : columns->column(line).start;
}

int KuvoTextView::Lines::length(int line) const
{
    return rows ? rows->lineAt(line).textLength() : columns->column(line).length;
}

qreal KuvoTextView::Lines::top(int line) const
{
    return rows ? rows->lineAt(line).y() : columns->column(line).across;
}

qreal KuvoTextView::Lines::height(int line) const
{
    return rows ? rows->lineAt(line).height() : columns->column(line).thickness;
}

qreal KuvoTextView::Lines::extent() const
{
    if (columns)
        return columns->extent();
    const int n = rows->lineCount();
    if (n == 0)
        return 0;
    const QTextLine last = rows->lineAt(n - 1);
    return last.y() + last.height();
}

int KuvoTextView::Lines::lineOf(int relative, bool atLineEnd) const
{
    return rows ? lineIndexOf(rows, relative, atLineEnd) : columns->columnOf(relative, atLineEnd);
}

qreal KuvoTextView::Lines::offsetOf(int line, int relative) const
{
    return rows ? rows->lineAt(line).cursorToX(relative) : columns->offsetOf(line, relative);
}

int KuvoTextView::Lines::positionAt(int line, qreal along, QTextLine::CursorPosition mode) const
{
    return rows ? rows->lineAt(line).xToCursor(along, mode) : columns->positionAt(line, along, mode);
}

// ---- layout ------------------------------------------------------------------

qreal KuvoTextView::textWidth() const
{
    const qreal margin = doc_ ? doc_->documentMargin() : 0;
    // The length of a line or column within the margins. The floor of 8 keeps it positive in a
    // tiny viewport, as the division in halfWidthPerWidth needs it to be.
    return std::max<qreal>((vertical_ ? viewport()->height() : viewport()->width()) - 2 * margin, 8);
}

qreal KuvoTextView::acrossRoom() const
{
    return vertical_ ? viewport()->width() : viewport()->height();
}

QPointF KuvoTextView::logicalOf(const QPointF &point) const
{
    const qreal margin = doc_->documentMargin();
    // Across is measured from the right edge in vertical text. In a viewport 800 wide with margin
    // 4, the point (790, 50) becomes 46 along and 10 across; shownRect turns such values back.
    if (vertical_)
        return {point.y() - margin, viewport()->width() - point.x()};
    return {point.x() - margin, point.y()};
}

QRectF KuvoTextView::shownRect(const QRectF &logical) const
{
    const qreal margin = doc_->documentMargin();
    // The right edge less the far side gives x: 10 across and 20 thick in a viewport 800 wide
    // fills x from 770 to 790.
    if (vertical_)
        return {viewport()->width() - logical.bottom(), margin + logical.left(), logical.height(), logical.width()};
    return logical.translated(margin, 0);
}

// Without an explicit alignment the text is set left, and visualAlignment then turns that to the
// right for right-to-left paragraphs.
QTextOption KuvoTextView::optionFor(const QTextBlock &block) const
{
    QTextOption option = doc_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QTextBlockFormat format = block.blockFormat();
    Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (!alignment)
        alignment = Qt::AlignLeft;
    option.setAlignment(QStyle::visualAlignment(block.textDirection(), alignment));
    option.setTextDirection(block.textDirection());
    return option;
}

// Null means that the paragraph needs Qt's full layout; otherwise the result is what breakLines
// measures it with. Results are cached by character format index, and the cache is dropped when
// the default font changes, because the formats are resolved against it.
FontAdvances *KuvoTextView::simpleFontOf(const QTextBlock &block) const
{
    // Right-to-left letters are not simple characters; a paragraph set right
    // to left is not simple either. (Asking a paragraph for its layout or
    // its direction would cost a layout object or a walk of its text.)
    const Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
    if (direction == Qt::RightToLeft
        || (direction == Qt::LayoutDirectionAuto && doc_->defaultTextOption().textDirection() == Qt::RightToLeft)
        || (block == preeditBlock_ && !preedit_.isEmpty()))
        return nullptr;
    // One character format for the whole paragraph, and nothing in it that
    // moves characters apart or off the baseline.
    QTextBlock::iterator it = block.begin();
    // An empty paragraph has no fragment; its own character format stands in.
    const int formatIndex = it.atEnd() ? block.charFormatIndex() : it.fragment().charFormatIndex();
    for (; !it.atEnd(); ++it)
        if (it.fragment().charFormatIndex() != formatIndex)
            return nullptr;
    if (doc_->defaultFont() != advancesFont_) {
        advancesFont_ = doc_->defaultFont();
        advancesOf_.clear();
    }
    FontAdvances *&advances = advancesOf_[formatIndex];
    if (!advances) {
        const QTextCharFormat format = doc_->allFormats().value(formatIndex).toCharFormat();
        if (format.hasProperty(QTextFormat::FontLetterSpacing) || format.hasProperty(QTextFormat::FontWordSpacing)
            || format.hasProperty(QTextFormat::FontStretch)
            || format.verticalAlignment() != QTextCharFormat::AlignNormal)
            return nullptr;
        advances = &FontAdvances::of(format.font().resolve(doc_->defaultFont()));
    }
    return advances;
}

// Builds the lines from starts and reports whether Qt agreed with each of them. On false the
// layout holds a partial result, and layLinesOut starts it afresh with Qt's own breaking.
bool KuvoTextView::layLinesAtBreaks(QTextLayout *layout, const QTextBlock &block, qreal width,
                                    const std::vector<int> &starts) const
{
    // The lines take exactly the counted breaks: no width limits them (each
    // holds as many glyphs as its characters make), and alignment places them.
    constexpr qreal kUnlimited = 1e7;
    QTextOption option = optionFor(block);
    const Qt::Alignment alignment = option.alignment();
    // Aligned right within a width of 1e7 the text would land far outside the view; x is worked
    // out below instead.
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    const int length = block.length() - 1;
    bool exact = true;
    qreal y = 0;
    layout->beginLayout();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            exact = false;
            break;
        }
        // Starts 0, 10, 18 in a paragraph of 25 characters give lines of 10, 8 and 7.
        const int target = (i + 1 < starts.size() ? starts[i + 1] : length) - starts[i];
        int columns = target;
        line.setNumColumns(std::max(columns, 1), kUnlimited);
        // Ligatures make fewer glyphs than characters: ask again for the rest.
        for (int tries = 0; tries < 8 && line.textLength() != target; ++tries) {
            // Asked for 10 and given 12 characters, the next try asks for 8; the loop gives up
            // after eight tries.
            columns += target - line.textLength();
            if (columns < 1)
                break;
            line.setNumColumns(columns, kUnlimited);
        }
        if (line.textStart() != starts[i] || line.textLength() != target) {
            exact = false;
            break;
        }
        const qreal room = width - line.naturalTextWidth();
        const qreal x = alignment & Qt::AlignHCenter ? room / 2 : alignment & Qt::AlignRight ? room : 0;
        line.setPosition(QPointF(std::max<qreal>(x, 0), y));
        y += line.height();
    }
    // A further line means that text is left over which the breaks do not cover.
    if (exact && layout->createLine().isValid())
        exact = false;
    layout->endLayout();
    return exact;
}

void KuvoTextView::layLinesOut(QTextLayout *layout, const QTextBlock &block, qreal width) const
{
    if (FontAdvances *advances = simpleFontOf(block)) {
        bool simple = false;
        // breaks_ receives the line starts and simple tells whether they may be used; if not, or
        // if Qt's lines differ, the loop below lays the paragraph out in the ordinary way.
        breakLines(block.text(), *advances, width, doc_->defaultTextOption().tabStopDistance(), &breaks_, &simple);
        if (simple && layLinesAtBreaks(layout, block, width, breaks_))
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

// Collects the paragraph's text and formats, in positions relative to it, for a layout in columns.
// Printing passes false for withPreedit, so that a composition not yet committed stays off the
// paper.
ColumnLayout KuvoTextView::columnsOf(const QTextBlock &block, bool withPreedit) const
{
    QString text = block.text();
    QList<QTextLayout::FormatRange> formats;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            formats.append({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
    }
    const QTextLayout *layout = block.layout();
    const QString preedit = withPreedit ? layout->preeditAreaText() : QString();
    if (!preedit.isEmpty()) {
        // The composition stands in the text at its place; what follows moves on.
        const int at = layout->preeditAreaPosition();
        const int size = int(preedit.size());
        text.insert(at, preedit);
        QList<QTextLayout::FormatRange> moved;
        for (QTextLayout::FormatRange range : formats) {
            // A format over 0 to 10 with 3 characters composed at 4 becomes 0 to 4 and 7 to 13,
            // leaving the gap to the composition's own formats.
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
        formats = moved + layout->formats();
    }
    return ColumnLayout(text, formats, doc_->defaultFont());
}

// Counts without leaving a layout on the paragraph. It breaks lines by the same means as layoutOf
// and layLinesOut; a difference between them would make the scroll bar jump when the paragraph is
// shown.
int KuvoTextView::countLines(const QTextBlock &block) const
{
    if (vertical_) {
        ColumnLayout columns = columnsOf(block);
        columns.layOut(textWidth(), optionFor(block).alignment());
        return columns.columnCount();
    }
    if (FontAdvances *advances = simpleFontOf(block)) {
        bool simple = false;
        const int lines = breakLines(block.text(), *advances, textWidth(),
                                     doc_->defaultTextOption().tabStopDistance(), nullptr, &simple);
        if (simple)
            return lines;
    }
    QTextLayout scratch(block);
    scratch.setCacheEnabled(false);
    layLinesOut(&scratch, block, textWidth());
    return std::max(scratch.lineCount(), 1);
}

// The way to a paragraph's lines: reuses what is kept if it was made for the present text width,
// else lays out, notes the number in kept_ and corrects the index. The result points into data
// that belongs to the paragraph and is good until that is dropped or laid out again.
KuvoTextView::Lines KuvoTextView::layoutOf(const QTextBlock &block) const
{
    LaidOut *data = laidOutOf(block);
    if (vertical_) {
        if (!data || !data->columns || data->length != textWidth()) {
            data = new LaidOut;
            data->length = textWidth();
            data->columns.emplace(columnsOf(block));
            data->columns->layOut(textWidth(), optionFor(block).alignment());
            // The block owns the data from here and deletes what it held before. The copy is
            // needed because block is const and setUserData is not.
            QTextBlock(block).setUserData(data);
            kept_.push_back(block.blockNumber());
            setLines(block.blockNumber(), data->columns->columnCount());
        }
        return {nullptr, &*data->columns};
    }
    QTextLayout *layout = block.layout();
    // An edit can clear the lines while the user data stays, so both are checked.
    if (layout->lineCount() == 0 || !data || data->length != textWidth()) {
        // Kept layouts keep their glyphs: a shown paragraph is drawn again on
        // every repaint. kKeptLayouts bounds what that costs.
        layout->setCacheEnabled(true);
        layLinesOut(layout, block, textWidth());
        data = new LaidOut;
        data->length = textWidth();
        QTextBlock(block).setUserData(data);
        // dropLayout does not take numbers out, so the same one may stand in kept_ twice.
        kept_.push_back(block.blockNumber());
        setLines(block.blockNumber(), std::max(layout->lineCount(), 1));
    }
    return {layout, nullptr};
}

qreal KuvoTextView::halfWidthPerWidth() const
{
    // The part of a line that one average character takes: 8 wide in a text width of 640 is 1/80.
    return QFontMetricsF(doc_->defaultFont()).averageCharWidth() / textWidth();
}

void KuvoTextView::setLines(int blockNumber, std::int64_t lines) const
{
    if (blockNumber < 0 || blockNumber >= index_.size())
        return;
    BlockCounts counts = index_.at(blockNumber);
    // Leaving early saves the scroll bar an update; batching_ saves one per paragraph while
    // idleSlice runs, which updates it once at the end.
    if (counts.lines == lines)
        return;
    counts.lines = lines;
    index_.set(blockNumber, counts);
    if (!batching_)
        updateScrollBar();
}

// Releases the oldest kept layouts, but lets the list grow a quarter past kKeptLayouts first so
// that this does not run for each new paragraph. Shown paragraphs and the caret's stay, at the
// front of the list. It belongs at the start of an event, when no Lines is in use, since releasing
// a paragraph makes its Lines invalid.
void KuvoTextView::trimLayouts() const
{
    if (int(kept_.size()) <= kKeptLayouts + kKeptLayouts / 4)
        return;
    const std::size_t drop = kept_.size() - kKeptLayouts;
    const int caretBlock = cursor_.blockNumber();
    std::vector<int> still;
    for (std::size_t i = 0; i < drop; ++i) {
        const int number = kept_[i];
        if ((number >= shownFirst_ && number <= shownLast_) || number == caretBlock) {
            still.push_back(number);
            continue;
        }
        // Releasing a paragraph that is still needed only makes it be laid
        // out again when next shown.
        const QTextBlock block = doc_->findBlockByNumber(number);
        if (block.isValid() && block != preeditBlock_)
            releaseLayout(block);
    }
    still.insert(still.end(), kept_.begin() + std::ptrdiff_t(drop), kept_.end());
    kept_.swap(still);
}

void KuvoTextView::forgetLayouts()
{
    for (int number : kept_) {
        const QTextBlock block = doc_->findBlockByNumber(number);
        if (block.isValid())
            releaseLayout(block);
    }
    kept_.clear();
}

// Returns one entry for each paragraph from first to last, in order, as the index takes them.
std::vector<BlockCounts> KuvoTextView::estimatesOf(int first, int last) const
{
    std::vector<BlockCounts> counts;
    counts.reserve(std::size_t(last - first + 1));
    const qreal ratio = halfWidthPerWidth();
    auto estimate = [ratio](std::int64_t bytes) {
        // A byte of Shift-JIS is about a half-width character wide.
        const qreal lines = std::ceil(qreal(bytes - 2) * ratio);
        return BlockCounts{bytes, std::max<std::int64_t>(1, std::int64_t(lines))};
    };
    const QTextBlock firstBlock = doc_->findBlockByNumber(first);
    // The raw text below is the whole document's: worth it only for a range
    // that is most of it (a document opened), not for a slice appended.
    if (last - first < kEagerBlocks || 2 * (last - first + 1) < doc_->blockCount()) {
        QTextBlock b = firstBlock;
        for (int n = first; b.isValid() && n <= last; b = b.next(), ++n)
            counts.push_back(estimate(blockBytes(b)));
        return counts;
    }
    // Many paragraphs (a document opened, a long paste): the document's raw
    // text, paragraph separators included, cut into paragraphs costs far
    // less than asking every block for its text (or a cursor for a range).
    const QTextBlock lastBlock = doc_->findBlockByNumber(last);
    const QString raw = doc_->toRawText();
    const qsizetype from = firstBlock.position();
    const qsizetype to = std::min<qsizetype>(lastBlock.position() + lastBlock.length() - 1, raw.size());
    const QStringView text = QStringView(raw).sliced(from, std::max<qsizetype>(to - from, 0));
    for (const QStringView paragraph : text.tokenize(QChar(QChar::ParagraphSeparator))) {
        counts.push_back(estimate(paragraphBytes(paragraph)));
    }
    if (int(counts.size()) != last - first + 1) {
        // Not what the blocks hold (a frame or table marker): ask each one.
        counts.clear();
        QTextBlock b = firstBlock;
        for (int n = first; b.isValid() && n <= last; b = b.next(), ++n)
            counts.push_back(estimate(blockBytes(b)));
    }
    return counts;
}

void KuvoTextView::rebuildIndex()
{
    index_.reset(estimatesOf(0, doc_->blockCount() - 1));
    startIdle(0);
}

// Brings index, kept layouts and scroll place in line with an edit. inserted is how many
// paragraphs the changed stretch covers now, replaced how many it covered before. Pasting text
// with two line breaks into paragraph 5 of 10 gives inserted 3, grown 2, replaced 1; joining 5 and
// 6 gives 1, -1 and 2.
void KuvoTextView::onDocumentChanged(int position, int removed, int added)
{
    const int blockCount = doc_->blockCount();
    const int first = doc_->findBlock(position).blockNumber();
    const QTextBlock lastBlock = doc_->findBlock(position + added);
    const int last = lastBlock.isValid() ? lastBlock.blockNumber() : blockCount - 1;
    const int inserted = last - first + 1;
    const int grown = blockCount - index_.size();
    const int replaced = inserted - grown;
    // Figures that do not fit the index cannot be patched in, so everything is counted anew.
    if (first < 0 || replaced < 0 || first + replaced > index_.size()) {
        forgetLayouts();
        rebuildIndex();
        topBlock_ = std::min(topBlock_, blockCount - 1);
        updateScrollBar();
        viewport()->update();
        return;
    }

    if (removed == 0 && grown == 0 && inserted > 1) {
        // Only the formats changed (a new default font): the bytes stay, the
        // lines are counted again when shown or by the idle pass. Every
        // laid-out paragraph is one the view keeps.
        forgetLayouts();
        startIdle(first);
    } else {
        // A change of the paragraph format keeps the text's layout valid in
        // Qt's eyes; the changed paragraphs are laid out again in any case.
        if (inserted <= kEagerBlocks) {
            QTextBlock b = doc_->findBlockByNumber(first);
            for (int n = first; b.isValid() && n <= last; b = b.next(), ++n)
                dropLayout(b);
        } else {
            // Walking a long range costs more than the change: every laid-out
            // paragraph is one the view keeps, so those in the range go.
            std::vector<int> outside;
            for (int number : kept_) {
                if (number >= first && number < first + std::max(inserted, replaced)) {
                    const QTextBlock block = doc_->findBlockByNumber(number);
                    if (block.isValid())
                        releaseLayout(block);
                } else {
                    outside.push_back(number);
                }
            }
            kept_.swap(outside);
        }
        // Must come before layoutOf below, whose setLines writes by the new paragraph numbers.
        index_.replace(first, replaced, estimatesOf(first, last));

        // Numbers of kept layouts after the change move with it.
        for (int &number : kept_)
            if (number >= first + replaced)
                number += grown;
        if (idleNext_ > first + replaced)
            idleNext_ += grown;
        // The text at the top stays there: with two paragraphs added above it, top paragraph 20
        // becomes 22. If it lies inside the replaced stretch, the view goes to the start of the
        // change.
        if (topBlock_ >= first + replaced) {
            topBlock_ += grown;
        } else if (topBlock_ > first) {
            topBlock_ = first;
            topLineInBlock_ = 0;
        }

        if (inserted <= kEagerBlocks) {
            QTextBlock changed = doc_->findBlockByNumber(first);
            for (int n = first; changed.isValid() && n <= last; changed = changed.next(), ++n)
                layoutOf(changed);
        } else {
            startIdle(first);
        }
    }
    updateScrollBar();
    viewport()->update();
}

void KuvoTextView::startIdle(int fromBlock)
{
    // A pass under way goes back to the earlier of the two places and then runs on to the end, so
    // no changed paragraph is left out.
    idleNext_ = idleNext_ < 0 ? fromBlock : std::min(idleNext_, fromBlock);
    idleTimer_.start(0, this);
}

// Counts up to count paragraphs from idleNext_, stopping after some 10 ms unless a single one was
// asked for. The clock is read after a paragraph is done, so each call gets on by at least one;
// callers that need more of them loop.
void KuvoTextView::idleSlice(int count)
{
    if (idleNext_ < 0 || !doc_) {
        idleTimer_.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = doc_->findBlockByNumber(idleNext_);
    batching_ = true;
    // Scratch layouts count the lines, so that counting the whole document
    // leaves no layout behind.
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        setLines(block.blockNumber(), countLines(block));
        if (count > 1 && clock.elapsed() > 10) {
            // Leaving the loop here skips its own step to the next paragraph.
            block = block.next();
            break;
        }
    }
    batching_ = false;
    updateScrollBar();
    if (block.isValid()) {
        idleNext_ = block.blockNumber();
    } else {
        idleNext_ = -1;
        idleTimer_.stop();
    }
}

void KuvoTextView::completeLayout()
{
    // Each slice stops on the clock, hence the loop; -1 ends it.
    while (idleNext_ >= 0)
        idleSlice(INT_MAX);
}

void KuvoTextView::completeLayoutUpTo(int blockNumber)
{
    while (idleNext_ >= 0 && idleNext_ <= blockNumber)
        idleSlice(blockNumber - idleNext_ + 1);
}

// ---- scrolling ---------------------------------------------------------------

int KuvoTextView::linesPerPage() const
{
    // A guess from the default font, used for the scroll bar; fullyShownLines counts the lines as
    // they are laid out.
    const qreal spacing = QFontMetricsF(doc_->defaultFont()).lineSpacing();
    return std::max(1, int(acrossRoom() / spacing));
}

int KuvoTextView::fullyShownLines() const
{
    const qreal room = acrossRoom();
    int lines = 0;
    forEachShown([&](const QTextBlock &, const Lines &layout, qreal top) {
        for (int i = 0; i < layout.count(); ++i) {
            // Lines of the top paragraph scrolled out above do not count; the first one reaching
            // below the edge ends the count.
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
    return int(std::min<std::int64_t>(index_.total().lines, INT_MAX));
}

int KuvoTextView::firstVisibleLine() const
{
    return int(index_.prefix(topBlock_).lines + topLineInBlock_);
}

void KuvoTextView::updateScrollBar() const
{
    QScrollBar *bar = vertical_ ? horizontalScrollBar() : verticalScrollBar();
    const int page = linesPerPage();
    const int total = lineCount();
    const int top = firstVisibleLine();
    // The place shown is held as topBlock_ and topLineInBlock_, not as a line number. When counts
    // above it change, only the bar moves and the text stays put; settingScroll_ keeps
    // scrollContentsBy from reading the place back from the bar.
    settingScroll_ = true;
    bar->setPageStep(page);
    // Lines taller than the default font's can put the top past total - page.
    bar->setRange(0, std::max({0, total - page, std::min(top, total - 1)}));
    bar->setValue(top);
    settingScroll_ = false;
}

void KuvoTextView::setTopLine(std::int64_t line)
{
    line = std::clamp<std::int64_t>(line, 0, std::max(0, lineCount() - 1));
    std::int64_t before = 0;
    topBlock_ = index_.findByLines(line, &before);
    topLineInBlock_ = int(line - before);
    updateScrollBar();
    viewport()->update();
}

void KuvoTextView::scrollContentsBy(int, int)
{
    // When updateScrollBar moved the bar the place is known already; a move by the user is turned
    // into paragraph and line here.
    if (!settingScroll_) {
        const int value = (vertical_ ? horizontalScrollBar() : verticalScrollBar())->value();
        std::int64_t before = 0;
        topBlock_ = index_.findByLines(value, &before);
        topLineInBlock_ = int(value - before);
    }
    viewport()->update();
}

// Walks the paragraphs in the viewport from the top, laying each out, and hands the callback the
// paragraph, its lines and its place across; false from the callback ends the walk. It also
// repairs topBlock_ and topLineInBlock_ when they point past the text and records shownFirst_ and
// shownLast_.
template <typename F> void KuvoTextView::forEachShown(F f) const
{
    if (!doc_)
        return;
    QTextBlock block = doc_->findBlockByNumber(topBlock_);
    if (!block.isValid()) {
        block = doc_->lastBlock();
        topBlock_ = block.blockNumber();
        topLineInBlock_ = 0;
    }
    const Lines first = layoutOf(block);
    topLineInBlock_ = std::clamp(topLineInBlock_, 0, std::max(first.count() - 1, 0));
    // Scrolled two lines of 20 into the top paragraph, it starts at -40.
    qreal y = first.count() ? -first.top(topLineInBlock_) : 0;
    shownFirst_ = block.blockNumber();
    const qreal room = acrossRoom();
    for (; block.isValid(); block = block.next()) {
        const Lines layout = layoutOf(block);
        // Set before the callback runs, so after a walk ended early it names the paragraph where
        // it stopped.
        shownLast_ = block.blockNumber();
        if (!f(block, layout, y))
            break;
        y += layout.extent();
        if (y >= room)
            break;
    }
}

// ---- painting ----------------------------------------------------------------

void KuvoTextView::paintEvent(QPaintEvent *event)
{
    trimLayouts();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const qreal margin = doc_->documentMargin();
    const int selStart = cursor_.selectionStart();
    const int selEnd = cursor_.selectionEnd();
    // The selection stays visible without the focus.
    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selectionFormat.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    const QRectF clip = event->rect();

    forEachShown([&](const QTextBlock &block, const Lines &layout, qreal top) {
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length() - 1; // before the break
        QList<QTextLayout::FormatRange> selections;
        if (selStart != selEnd && selStart <= blockEnd && selEnd > blockStart) {
            QTextLayout::FormatRange range;
            // A paragraph from 100 to 120 and a selection from 110 to 150 give start 10 and length
            // 10, with the break included.
            range.start = std::max(selStart - blockStart, 0);
            range.length = std::min(selEnd, blockEnd) - blockStart - range.start;
            range.format = selectionFormat;
            if (selEnd > blockEnd) // the break is selected too
                range.format.setProperty(QTextFormat::FullWidthSelection, true);
            selections.append(range);
        }
        if (layout.rows)
            layout.rows->draw(&painter, QPointF(margin, top), selections, clip);
        else
            layout.columns->draw(&painter, QPointF(viewport()->width() - top, margin), selections, clip);
        return true;
    });

    if (caretOn_ && hasFocus()) {
        const QRect caret = rectAt(-1);
        if (caret.intersects(viewport()->rect()))
            painter.fillRect(caret, palette().color(QPalette::Text));
    }
}

QRect KuvoTextView::rectAt(int position) const
{
    // -1: the caret itself, with its line-end side and the composition.
    const bool caret = position < 0;
    if (caret)
        position = cursor_.position();
    const QTextBlock block = doc_->findBlock(position);
    if (!block.isValid())
        return {};
    int relative = position - block.position();
    const bool atLineEnd = caret && caretAtLineEnd_;
    // The composition is in the layout but not in the document, so its cursor is added to the
    // document position.
    if (caret && !preedit_.isEmpty() && block == preeditBlock_)
        relative += preeditCursor_;

    // Found as (along, across), then turned into the viewport's axes.
    QRectF found;
    forEachShown([&](const QTextBlock &b, const Lines &layout, qreal top) {
        if (b.blockNumber() < block.blockNumber())
            return true;
        if (b == block) {
            const int line = layout.lineOf(relative, atLineEnd);
            found = QRectF(layout.offsetOf(line, relative), top + layout.top(line), 1, layout.height(line));
        }
        // Reached at the paragraph looked for or at one past it, so there is no need to walk on.
        return false;
    });
    // Not on screen: the place is reckoned from line numbers and the default line height, enough
    // to say on which side and about how far away it lies.
    if (found.isNull()) {
        const Lines layout = layoutOf(block);
        const int line = layout.lineOf(relative, atLineEnd);
        const qreal spacing = QFontMetricsF(doc_->defaultFont()).lineSpacing();
        const std::int64_t lines = index_.prefix(block.blockNumber()).lines + line - firstVisibleLine();
        found = QRectF(layout.offsetOf(line, relative), lines * spacing, 1, layout.height(line));
    }
    if (caret) {
        qreal width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
        // In overwrite mode the caret is at least as wide as an average character, except with a
        // selection or during a composition.
        if (overwrite_ && preedit_.isEmpty() && !cursor_.hasSelection())
            width = std::max(width, QFontMetricsF(doc_->defaultFont()).averageCharWidth());
        found.setWidth(std::max<qreal>(width, 1));
    }
    return shownRect(found).toAlignedRect();
}

int KuvoTextView::positionAt(const QPoint &point, QTextLine::CursorPosition mode) const
{
    const QPointF at = logicalOf(point);
    int result = -1;
    QTextBlock lastSeen;
    forEachShown([&](const QTextBlock &block, const Lines &layout, qreal top) {
        lastSeen = block;
        // Below this paragraph, go on; the last paragraph of the document takes whatever lies
        // beneath it.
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
    // Not negative, so callers use the result as a position directly.
    return std::max(result, 0);
}

// ---- printing -------------------------------------------------------------------

int KuvoTextView::print(QPainter &painter, QPagedPaintDevice &device) const
{
    finishBackgroundWork();
    // Laid out in the screen's units, as the view is, then scaled to the
    // device's resolution.
    const qreal scale = qreal(device.logicalDpiY()) / qreal(std::max(logicalDpiY(), 1));
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const qreal width = area.width() / scale;
    const qreal height = area.height() / scale;
    painter.save();
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    if (vertical_) {
        const int pages = printColumns(painter, device, width, height);
        painter.restore();
        return pages;
    }
    int pages = 1;
    qreal y = 0;
    for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block);
        layout.setCacheEnabled(true);
        layLinesOut(&layout, block, width);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // y > 0 keeps a line taller than the page from leaving an empty page before it.
            if (y > 0 && y + line.height() > height) {
                if (!device.newPage()) {
                    painter.restore();
                    return 0;
                }
                ++pages;
                y = 0;
            }
            // The line adds its own place in the paragraph when drawn, so that is taken off here.
            line.draw(&painter, QPointF(0, y - line.y()));
            y += line.height();
        }
    }
    painter.restore();
    return pages;
}

int KuvoTextView::printColumns(QPainter &painter, QPagedPaintDevice &device, qreal width, qreal height) const
{
    // Columns from the page's right edge leftwards; a column is never split
    // across pages.
    int pages = 1;
    qreal x = 0;
    for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        ColumnLayout columns = columnsOf(block, false);
        columns.layOut(height, optionFor(block).alignment());
        for (int i = 0; i < columns.columnCount(); ++i) {
            const qreal thickness = columns.column(i).thickness;
            // x counts the width used from the right edge; x > 0 keeps a column wider than the
            // page from leaving an empty page before it.
            if (x > 0 && x + thickness > width) {
                if (!device.newPage())
                    return 0;
                ++pages;
                x = 0;
            }
            columns.drawColumn(&painter, i, QPointF(width - x, 0), {}, QRectF());
            x += thickness;
        }
    }
    return pages;
}

// ---- queries -------------------------------------------------------------------

int KuvoTextView::displayLineOf(int position) const
{
    const QTextBlock block = doc_->findBlock(position);
    if (!block.isValid())
        return std::max(lineCount() - 1, 0);
    // atLineEnd is false: a position where a line wraps counts as the start of the lower line.
    // handleKey compares with this to notice that case.
    const Lines layout = layoutOf(block);
    return int(index_.prefix(block.blockNumber()).lines + layout.lineOf(position - block.position(), false));
}

KuvoTextView::LineRef KuvoTextView::caretLineRef() const
{
    const QTextBlock block = cursor_.block();
    const Lines layout = layoutOf(block);
    int relative = cursor_.position() - block.position();
    if (!preedit_.isEmpty() && block == preeditBlock_)
        relative += preeditCursor_;
    return {block, layout.lineOf(relative, caretAtLineEnd_)};
}

int KuvoTextView::caretLine() const
{
    const LineRef ref = caretLineRef();
    return int(index_.prefix(ref.block.blockNumber()).lines + ref.line);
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
    const QTextBlock block = doc_->findBlockByNumber(index_.findByLines(line, &before));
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

// ---- caret and editing -----------------------------------------------------------

void KuvoTextView::ensureCursorVisible()
{
    const LineRef caret = caretLineRef();
    const std::int64_t caretLineNumber = index_.prefix(caret.block.blockNumber()).lines + caret.line;
    const int top = firstVisibleLine();
    if (caretLineNumber < top) {
        setTopLine(caretLineNumber);
        return;
    }
    // The topmost line from which the caret's line still fits.
    const qreal height = acrossRoom();
    QTextBlock block = caret.block;
    int line = caret.line;
    std::int64_t candidate = caretLineNumber;
    qreal used = 0;
    for (;;) {
        const Lines layout = layoutOf(block);
        const qreal h = layout.height(std::min(line, layout.count() - 1));
        // used > 0 accepts the caret's line even if it is taller than the view.
        if (used + h > height && used > 0)
            break;
        used += h;
        // Summed again in each round, because layoutOf may have corrected the counts of the
        // paragraphs above.
        candidate = index_.prefix(block.blockNumber()).lines + line;
        if (candidate <= top)
            return; // shown already
        if (line > 0) {
            --line;
        } else {
            block = block.previous();
            if (!block.isValid())
                break;
            line = layoutOf(block).count() - 1;
        }
    }
    if (candidate > top)
        setTopLine(candidate);
}

void KuvoTextView::restartBlink()
{
    caretOn_ = true;
    // The flash time is a whole cycle, on and off, so the timer runs at half of it; 0 means a
    // caret that does not blink.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void KuvoTextView::cursorChanged(bool keepX)
{
    // -1 forgets the offset that moves up and down aim for; they pass keepX to hold on to it.
    if (!keepX)
        desiredX_ = -1;
    restartBlink();
    ensureCursorVisible();
    viewport()->update();
    emit cursorPositionChanged();
}

void KuvoTextView::moveCursor(int position, bool select, bool keepX, bool atLineEnd)
{
    // characterCount() includes the last paragraph's break, behind which no position lies.
    position = std::clamp(position, 0, doc_->characterCount() - 1);
    cursor_.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    caretAtLineEnd_ = atLineEnd;
    cursorChanged(keepX);
    // Keys held with Shift move on before the selection is worth copying
    // (a long one costs): it is offered once they stop.
    if (select && !selecting_)
        selectionTimer_.start(200, this);
}

void KuvoTextView::offerSelection()
{
    // The timer repeats until stopped; the mouse and selectAll come here without it.
    selectionTimer_.stop();
    // The X11 primary selection: what is selected can be pasted elsewhere
    // with the middle button.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && cursor_.hasSelection())
        clipboard->setText(cursor_.selection().toPlainText(), QClipboard::Selection);
}

namespace {

// Qt's word boundaries make every kanji and every hiragana a word of its
// own; a Japanese editor moves by runs of one kind of character instead.
int japaneseClass(QChar c)
{
    switch (c.script()) {
    case QChar::Script_Han:
        return 1;
    case QChar::Script_Hiragana:
        return 2;
    case QChar::Script_Katakana:
        return 3;
    default:
        return 0;
    }
}

bool joinsWord(QChar before, QChar after)
{
    const int a = japaneseClass(before);
    if (a == 0)
        return false;
    // The prolonged sound mark belongs to the kana before it.
    if ((after == QChar(0x30FC) || after == QChar(0xFF70)) && a != 1)
        return true;
    return japaneseClass(after) == a;
}

// Where words start and end in a paragraph: 0, the text's length and every
// word boundary between, except those inside a run of one kind of kana or kanji.
std::vector<int> wordStops(const QString &text)
{
    // Two kanji followed by two hiragana give 0, 2, 4: Qt's boundaries at 1 and 3 fall inside runs
    // and are left out. An empty text gives just 0.
    std::vector<int> stops{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) {
        if (p < text.size() && joinsWord(text.at(p - 1), text.at(p)))
            continue;
        stops.push_back(int(p));
    }
    if (stops.back() != text.size())
        stops.push_back(int(text.size()));
    return stops;
}

} // namespace

// In "ab cd" the stops are 0, 2, 3 and 5; from 0 the stop at 2 is a space and is passed over, so
// the result is 3.
int KuvoTextView::nextWordStart(int position) const
{
    const QTextBlock block = doc_->findBlock(position);
    const QString text = block.text();
    const int relative = position - block.position();
    // At the end of a paragraph the next one's start follows; at the document's end the position
    // stays.
    if (relative >= text.size())
        return block.next().isValid() ? block.next().position() : position;
    // The next stop that a word (not a space) starts at, or the end.
    for (int stop : wordStops(text))
        if (stop > relative && (stop == text.size() || !text.at(stop).isSpace()))
            return block.position() + stop;
    return block.position() + int(text.size());
}

int KuvoTextView::previousWordStart(int position) const
{
    const QTextBlock block = doc_->findBlock(position);
    const int relative = position - block.position();
    if (relative <= 0)
        return std::max(position - 1, 0); // the end of the paragraph before
    const QString text = block.text();
    const std::vector<int> stops = wordStops(text);
    // Searched backwards for the last stop before the position that does not stand on a space; 0
    // counts even if it does, so the paragraph's start is reached.
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (*it < relative && (*it == 0 || !text.at(*it).isSpace()))
            return block.position() + *it;
    return block.position();
}

void KuvoTextView::selectWordAt(int position)
{
    const QTextBlock block = doc_->findBlock(position);
    const QString text = block.text();
    if (text.isEmpty())
        return;
    // The word holding the character at the position (at the paragraph's
    // end, the one before it).
    const int at = std::clamp(position - block.position(), 0, int(text.size()) - 1);
    const std::vector<int> stops = wordStops(text);
    // The stop after the character ends the word and the one before that stop starts it: in "ab
    // cd" the character at 3 gives 5 and 3. stops begins with 0, so next has one before it.
    const auto next = std::upper_bound(stops.begin(), stops.end(), at);
    const int end = next == stops.end() ? int(text.size()) : *next;
    const int start = *std::prev(next);
    cursor_.setPosition(block.position() + start);
    cursor_.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    caretAtLineEnd_ = false;
    cursorChanged(false);
    offerSelection();
}

void KuvoTextView::selectParagraphAt(int position)
{
    const QTextBlock block = doc_->findBlock(position);
    cursor_.setPosition(block.position());
    cursor_.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    caretAtLineEnd_ = false;
    cursorChanged(false);
    offerSelection();
}

void KuvoTextView::insertTyped(const QString &text)
{
    // Selecting as many characters as come in makes insertText replace them; an existing selection
    // is replaced as in insert mode.
    if (overwrite_ && !cursor_.hasSelection()) {
        // Overwriting stops at the paragraph's end.
        for (int i = 0; i < text.size() && !cursor_.atBlockEnd(); ++i)
            cursor_.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    }
    cursor_.insertText(text);
}

void KuvoTextView::editDone()
{
    caretAtLineEnd_ = false;
    cursorChanged(false);
}

void KuvoTextView::undo()
{
    finishBackgroundWork();
    // Passing the cursor lets Qt put the caret where the undone change was.
    doc_->undo(&cursor_);
    editDone();
}

void KuvoTextView::redo()
{
    finishBackgroundWork();
    doc_->redo(&cursor_);
    editDone();
}

void KuvoTextView::cut()
{
    finishBackgroundWork();
    if (!cursor_.hasSelection())
        return;
    // Copied before the text is removed, as copy() reads the selection.
    copy();
    cursor_.removeSelectedText();
    editDone();
}

void KuvoTextView::copy()
{
    finishBackgroundWork();
    if (!cursor_.hasSelection())
        return;
    auto *data = new QMimeData;
    data->setText(cursor_.selection().toPlainText());
    QGuiApplication::clipboard()->setMimeData(data);
}

void KuvoTextView::paste()
{
    finishBackgroundWork();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    // Plain text alone is pasted; it takes the place of a selection if there is one.
    cursor_.insertText(normalizeLineBreaks(data->text()));
    editDone();
}

void KuvoTextView::selectAll()
{
    finishBackgroundWork();
    cursor_.select(QTextCursor::Document);
    editDone();
    offerSelection();
}

bool KuvoTextView::event(QEvent *event)
{
    // Tab is text here, not a move of the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void KuvoTextView::keyPressEvent(QKeyEvent *event)
{
    if (vertical_) {
        // The arrows turn with the text: Up and Down go along the column,
        // Left on to the next column and Right back.
        static constexpr std::pair<int, int> turned[] = {
            {Qt::Key_Up, Qt::Key_Left}, {Qt::Key_Down, Qt::Key_Right},
            {Qt::Key_Left, Qt::Key_Down}, {Qt::Key_Right, Qt::Key_Up},
        };
        for (const auto &[from, to] : turned) {
            if (event->key() != from)
                continue;
            // A copy under the turned key goes through handleKey, so the key sequences match as in
            // horizontal text; the answer whether it was accepted is carried back to the real
            // event.
            QKeyEvent turnedEvent(event->type(), to, event->modifiers(), event->text(), event->isAutoRepeat(),
                                  ushort(event->count()));
            handleKey(&turnedEvent);
            event->setAccepted(turnedEvent.isAccepted());
            return;
        }
    }
    handleKey(event);
}

// Tries the movement keys first, then the edit commands, then single keys, and takes the rest as
// typed text. Movement ends in moveCursor; changes to the text made here fall through to editDone
// at the end. Keys not wanted go to the base class.
void KuvoTextView::handleKey(QKeyEvent *event)
{
    finishBackgroundWork();
    trimLayouts();
    const int position = cursor_.position();
    const bool hasSelection = cursor_.hasSelection();
    // Keys on the number pad carry this modifier and would fail the comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;

    // Movement: (sequence that moves, sequence that selects, where to).
    struct Move {
        QKeySequence::StandardKey move, select;
        int which;
    };
    enum { Left, Right, WordLeft, WordRight, Home, End, DocStart, DocEnd, Up, Down, PageUp, PageDown };
    static const Move moves[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Left},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Right},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, WordLeft},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, WordRight},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Home},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, End},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, DocStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, DocEnd},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Up},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Down},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, PageUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, PageDown},
    };
    for (const Move &m : moves) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move))
            continue;
        switch (m.which) {
        case Left:
        case Right: {
            // Without selecting, an arrow first collapses the selection to the end it points to.
            if (hasSelection && !select) {
                moveCursor(m.which == Left ? cursor_.selectionStart() : cursor_.selectionEnd(), false);
                break;
            }
            // A cursor of its own steps over whole characters, such as surrogate pairs, where
            // adding 1 could land inside one.
            QTextCursor c(doc_);
            c.setPosition(position);
            c.movePosition(m.which == Left ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter);
            moveCursor(c.position(), select);
            break;
        }
        case WordLeft:
            moveCursor(previousWordStart(position), select);
            break;
        case WordRight:
            moveCursor(nextWordStart(position), select);
            break;
        case Home:
        case End: {
            const LineRef ref = caretLineRef();
            const Lines layout = layoutOf(ref.block);
            const int start = ref.block.position() + layout.start(ref.line);
            if (m.which == Home) {
                moveCursor(start, select);
            } else {
                // A line ending in a line separator ends before it.
                int end = start + layout.length(ref.line);
                // The end of a wrapped line is also the start of the next one. For a line of 10
                // from 0 that is position 10, and atLineEnd keeps the caret on the upper line; if
                // its last character is a line separator, the caret goes to 9, which is on this
                // line alone.
                const bool wrapped = ref.line < layout.count() - 1;
                if (wrapped && doc_->characterAt(end - 1) == QChar::LineSeparator)
                    --end;
                moveCursor(end, select, false, wrapped && doc_->characterAt(end) != QChar::LineSeparator);
            }
            break;
        }
        case DocStart:
            moveCursor(0, select);
            break;
        case DocEnd:
            moveCursor(doc_->characterCount() - 1, select);
            break;
        case Up:
        case Down:
        case PageUp:
        case PageDown: {
            // Taken at the first of several moves up or down, so that crossing a short line does
            // not lose the offset.
            if (desiredX_ < 0)
                desiredX_ = caretX();
            const int line = caretLine();
            // A page is what is shown whole: fallback fonts make lines taller
            // than the default font's.
            const int page = std::max(1, fullyShownLines());
            const int step = m.which == Up ? -1 : m.which == Down ? 1 : m.which == PageUp ? -page : page;
            const std::int64_t target = std::int64_t(line) + step;
            int to;
            bool atLineEnd = false;
            // Past either end the caret goes to the start or end of the text.
            if (target < 0) {
                to = 0;
            } else if (target >= lineCount()) {
                to = doc_->characterCount() - 1;
            } else {
                // The view moves by the same step, which keeps the caret at about the same height
                // in it.
                if (m.which == PageUp || m.which == PageDown)
                    setTopLine(std::int64_t(firstVisibleLine()) + step);
                to = positionOnLine(target, desiredX_);
                // Past the end of a wrapped line the caret stays on it.
                atLineEnd = displayLineOf(to) > target;
            }
            moveCursor(to, select, true, atLineEnd);
            break;
        }
        }
        event->accept();
        return;
    }

    // The edit commands leave the caret shown themselves.
    const std::pair<QKeySequence::StandardKey, void (KuvoTextView::*)()> commands[] = {
        {QKeySequence::Undo, &KuvoTextView::undo}, {QKeySequence::Redo, &KuvoTextView::redo},
        {QKeySequence::Copy, &KuvoTextView::copy}, {QKeySequence::Cut, &KuvoTextView::cut},
        {QKeySequence::Paste, &KuvoTextView::paste}, {QKeySequence::SelectAll, &KuvoTextView::selectAll},
    };
    for (const auto &[key, command] : commands) {
        if (event->matches(key)) {
            (this->*command)();
            event->accept();
            return;
        }
    }
    // Qt's standard redo key is not Ctrl+Y on all platforms, so it is taken here as well.
    if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier) {
        redo();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        cursor_.deletePreviousChar();
    } else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        cursor_.deleteChar();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && !(modifiers & ~Qt::ShiftModifier)) {
        cursor_.insertBlock();
    } else if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        // A held key would switch the mode back and forth.
        if (!event->isAutoRepeat())
            setOverwriteMode(!overwrite_);
        event->accept();
        return;
    } else {
        const QString text = event->text();
        // Tab is not printable to QChar but is text here; Ctrl and Alt combinations are left to
        // the base class.
        const bool printable = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t');
        if (!printable || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        insertTyped(text);
    }
    editDone();
    event->accept();
}

void KuvoTextView::mousePressEvent(QMouseEvent *event)
{
    finishBackgroundWork();
    const QPoint at = event->position().toPoint();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // Pastes the primary selection where clicked.
        const QString text = clipboard->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            setFocus(Qt::MouseFocusReason);
            moveCursor(positionAt(at), false);
            cursor_.insertText(normalizeLineBreaks(text));
            editDone();
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A third click soon after a double-click, where it was: the paragraph.
    if (doubleClicked_.isValid() && !doubleClicked_.hasExpired(QApplication::doubleClickInterval())
        && (at - doubleClickAt_).manhattanLength() <= QApplication::startDragDistance()) {
        doubleClicked_.invalidate();
        // CursorOnCharacter gives the character under the pointer rather than the nearest gap
        // between two.
        selectParagraphAt(positionAt(at, QTextLine::CursorOnCharacter));
        event->accept();
        return;
    }
    // Set first, so that moveCursor leaves offering the selection to the release of the button.
    selecting_ = true;
    moveCursor(positionAt(at), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void KuvoTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge selects on to the line beyond it,
    // which scrolls a line per move.
    const QPoint point = event->position().toPoint();
    const QPointF at = logicalOf(point);
    int position;
    // One line past the edge makes ensureCursorVisible scroll; at the top of the document the -1
    // is brought back to 0 by lineRefOf.
    if (at.y() < 0)
        position = positionOnLine(std::int64_t(firstVisibleLine()) - 1, at.x());
    else if (at.y() >= acrossRoom())
        position = positionOnLine(std::int64_t(firstVisibleLine()) + fullyShownLines(), at.x());
    else
        position = positionAt(point);
    if (position != cursor_.position())
        moveCursor(position, true);
    event->accept();
}

void KuvoTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (selecting_)
        offerSelection();
    selecting_ = false;
    event->accept();
}

void KuvoTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    finishBackgroundWork();
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint(), QTextLine::CursorOnCharacter));
    // With this off, moving the mouse before the release leaves the selected word as it is.
    selecting_ = false;
    // Started for mousePressEvent, which takes the next press nearby within the interval as the
    // third click.
    doubleClicked_.start();
    doubleClickAt_ = event->position().toPoint();
    event->accept();
}

// ---- input method ------------------------------------------------------------------

void KuvoTextView::clearPreedit()
{
    // The composition lives in the layout, not in the document; taking it out means emptying the
    // preedit area and having the paragraph laid out without it.
    if (preeditBlock_.isValid()) {
        QTextLayout *layout = preeditBlock_.layout();
        layout->setPreeditArea(-1, QString());
        layout->setFormats({});
        dropLayout(preeditBlock_);
    }
    preedit_.clear();
    preeditCursor_ = 0;
    preeditBlock_ = QTextBlock();
}

void KuvoTextView::inputMethodEvent(QInputMethodEvent *event)
{
    finishBackgroundWork();
    // The old composition goes before the text changes, while preeditBlock_ still names the right
    // paragraph.
    clearPreedit();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // replacementStart counts from the caret: with the caret at 20, -3 and a length of 3
            // replace 17 to 20. An empty commit string then just deletes.
            const int from = cursor_.position() + event->replacementStart();
            cursor_.setPosition(from);
            cursor_.setPosition(from + event->replacementLength(), QTextCursor::KeepAnchor);
        }
        cursor_.insertText(event->commitString());
    }
    preedit_ = event->preeditString();
    // The caret stands at the end of the composition unless a Cursor attribute below says
    // otherwise.
    preeditCursor_ = int(preedit_.size());
    if (!preedit_.isEmpty()) {
        if (cursor_.hasSelection())
            cursor_.removeSelectedText();
        // Taken after the selection is removed, which can join paragraphs.
        preeditBlock_ = cursor_.block();
        const int relative = cursor_.position() - preeditBlock_.position();
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute &a : event->attributes()) {
            if (a.type == QInputMethodEvent::Cursor) {
                preeditCursor_ = a.start;
            } else if (a.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
                if (format.isValid() && a.length > 0)
                    formats.append({relative + a.start, a.length, format});
            }
        }
        QTextLayout *layout = preeditBlock_.layout();
        layout->setPreeditArea(relative, preedit_);
        layout->setFormats(formats);
        dropLayout(preeditBlock_);
        layoutOf(preeditBlock_);
    }
    caretAtLineEnd_ = false;
    cursorChanged(false);
    event->accept();
}

QVariant KuvoTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QTextBlock block = cursor_.block();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        QRect caret = rectAt(-1);
        // In vertical writing the composition runs down the column: the
        // candidate window opens beside it, to its right.
        if (vertical_)
            caret = QRect(caret.right() + 1, caret.top(), 1, caret.width());
        // The rectangle is in viewport coordinates; the input method expects the widget's.
        return QRectF(caret.translated(viewport()->geometry().topLeft()));
    }
    case Qt::ImFont:
        return doc_->defaultFont();
    case Qt::ImCursorPosition:
        return cursor_.position() - block.position();
    case Qt::ImAnchorPosition:
        // Positions are relative to the paragraph, which is all the surrounding text reported; an
        // anchor in another paragraph is brought to the nearer end of this one.
        return std::clamp(cursor_.anchor() - block.position(), 0, block.length() - 1);
    case Qt::ImSurroundingText:
        return block.text();
    case Qt::ImCurrentSelection:
        return cursor_.selectedText();
    case Qt::ImHints:
        return int(inputMethodHints());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- focus, timers, size -------------------------------------------------------------

void KuvoTextView::focusInEvent(QFocusEvent *event)
{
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
    // A notch is 120: with 3 lines a notch, a delta of -120 gives 3 steps on.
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
        backgroundSlice(false);
    } else if (event->timerId() == idleTimer_.timerId()) {
        trimLayouts();
        idleSlice(kIdleChunk);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void KuvoTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const qreal width = textWidth();
    // The length of the lines is what matters here: in horizontal text a change of height alone
    // keeps the layouts and just updates the scroll bar.
    if (width != lastWidth_) {
        lastWidth_ = width;
        // The shown lines are laid out again when painted; the others keep
        // their old counts until the idle pass reaches them.
        forgetLayouts();
        startIdle(0);
    }
    updateScrollBar();
}

void KuvoTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The new default font is reported as a change of the whole document, which reaches
    // onDocumentChanged through the layout.
    if (event->type() == QEvent::FontChange && doc_)
        doc_->setDefaultFont(font());
}

} // namespace kuvo
