#pragma once
// The editor's own view of a TextDocument. Paragraphs are laid out one at a
// time with QTextLayout, only when they are shown or a query needs them, so a
// document of tens of megabytes opens and types as fast as a small one. Each
// paragraph keeps its own alignment and character formats; lines wrap at the
// viewport's width. The vertical scroll bar counts display lines, which a
// BlockIndex sums per paragraph; paragraphs not yet laid out count an
// estimate that an idle pass replaces with the real count.
//
// In vertical writing the same holds with the axes turned: a display line is
// a column (top to bottom, breaking at the viewport's height), columns run
// from right to left, and the horizontal scroll bar counts them. Inside the
// view, "along" is the direction of a line and "across" the one in which
// lines follow each other.

#include "text/block_index.h"
#include "layout/long_paragraph.h"
#include "layout/paragraph_counter.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "platform/memory.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QMimeData;
class QPagedPaintDevice;

namespace kuvo {

class ColumnLayout;
struct LaidOut;
class FontAdvances;
class TextMimeData;
struct TextInsertion;

class KuvoTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit KuvoTextView(QWidget *parent = nullptr);
    ~KuvoTextView() override;

    // The view starts with a document of its own. A document set here is not
    // taken over; the view follows its changes through its layout hook. The
    // document and the caret are whole: text still being appended in the
    // background goes in first.
    TextDocument *document() const;
    void setDocument(TextDocument *document);

    TextCursor textCursor() const;
    void setTextCursor(const TextCursor &cursor);
    // Set or merge the format of what is typed next (the caret's, until it
    // moves); with a selection, the selection's.
    void setCurrentCharFormat(const QTextCharFormat &format);
    void mergeCurrentCharFormat(const QTextCharFormat &format);
    // The colour of text without a colour of its own (invalid: the palette's
    // on the screen, black on paper).
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    bool overwriteMode() const { return overwrite_; }
    void setOverwriteMode(bool overwrite);
    // Appends text from index `from` on at the end of the document while the
    // event loop runs, a slice at a time, so that what is there already is
    // shown at once; the document should end in an empty paragraph (the text
    // before `from`, a line break). The appended text takes format, adds
    // nothing to the undo history and leaves the modified flag as it is.
    // Asking for the document or the caret appends the rest at once first;
    // input does not wait (see isLoading). Meant for a text just set, with
    // nothing to undo.
    void appendInBackground(QString text, qsizetype from, const QTextCharFormat &format);
    // Merges format into every character and into the own formats of the
    // empty paragraphs (which show and type in them): the shown paragraphs
    // at once, the others in slices outwards from them while the event loop
    // runs, finished first like an append. undoable: the whole merge is one
    // undo step; otherwise it stays outside the undo history. The modified
    // flag stays as it is. joinPrevious: the step is the undo history's last
    // one, grown by the merge.
    void mergeFormatInBackground(const QTextCharFormat &format, bool undoable, bool joinPrevious = false);
    // Text still being appended or formats still being merged.
    bool hasBackgroundWork() const { return isLoading() || mergeNext_ >= 0; }
    // Text still being appended. Meanwhile the view takes keys, clicks,
    // the input method and its edit commands at once: edits go into the
    // text as it stands, what is typed at its very end stays at the end,
    // and undo and redo work from a log of those edits, which becomes the
    // document's undo history once the text is whole.
    bool isLoading() const { return !pending_.isEmpty(); }
    // The document as it stands while background work goes on: for what
    // does not read its text (its signals, its modified flag, its font).
    TextDocument *documentSoFar() const { return doc_; }
    // Characters appended per slice (a slice ends at a line break), and
    // paragraphs given a format per slice.
    static constexpr qsizetype kAppendSlice = 128 * 1024;
    static constexpr int kMergeSlice = 8 * 1024;
    // What the edit commands need to know, without waiting for background
    // work.
    bool hasSelectedText() const { return cursor_.hasSelection(); }
    bool isUndoAvailable() const { return isLoading() ? !editsDone_.empty() : doc_->isUndoAvailable(); }
    bool isEmpty() const { return doc_->isEmpty(); }

    // Vertical writing. Switching keeps the document as it is (text,
    // selection, formats, undo history) and shows the caret.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);
    // Scrolls as little as needed to show the caret's line.
    void ensureCursorVisible();

    // Display line, from 0, holding the document position. The paragraph of
    // the position is laid out; paragraphs before it count what the index
    // holds (exact once the idle pass has finished, see isLayoutComplete).
    int displayLineOf(int position) const;
    // Display line of the caret: at the end of a wrapped line the caret
    // stays on that line (End puts it there), not at the next one's start.
    int caretLine() const;
    // The document position where display line `line` (from 0) starts.
    int lineStartPosition(int line) const;
    // All display lines of the document, as the scroll bar counts them.
    int lineCount() const;
    // The position nearest to a point of the viewport; with
    // CursorOnCharacter, the position before the character under it.
    int positionAt(const QPoint &viewportPoint,
                   QTextLine::CursorPosition mode = QTextLine::CursorBetweenCharacters) const;
    // The caret rectangle of a position, in viewport coordinates. Exact for a
    // shown paragraph; above or below the viewport the y is estimated from
    // the line difference.
    QRect rectAt(int position) const;
    // The rectangle of the composition, in viewport coordinates: from
    // before its first character to after its last, across the whole of the
    // lines it is in (over several lines, those lines whole); the caret's
    // rectangle when there is none.
    QRect compositionRect() const;
    // The display line at the top of the viewport.
    int firstVisibleLine() const;
    // The layout the view keeps for paragraph number in horizontal writing:
    // its lines, with the composition if it has it. Null when the paragraph
    // is not laid out now, or is laid out otherwise (in columns, or a long
    // paragraph in windows of lines).
    const QTextLayout *paragraphLayout(int number) const;

    // Per-paragraph Shift-JIS bytes (line break counted 2) and display lines.
    // Brought up to date by the document's layout hook, called right after
    // contentsChange: a contentsChange handler still sees the old counts, a
    // contentsChanged (textChanged) one the new.
    const BlockIndex &blockIndex() const
    {
        finishBackgroundWork();
        return index_;
    }
    // True when every paragraph's line count is the real one for the
    // current width and fonts (no estimate left, idle pass finished).
    bool isLayoutComplete() const { return idleNext_ < 0; }
    // Runs the rest of the idle pass now.
    void completeLayout();
    // Runs the idle pass now only until paragraph blockNumber is counted:
    // the paragraphs before where the pass stands are exact already.
    void completeLayoutUpTo(int blockNumber);
    // Paragraphs counted per slice of the idle pass (a slice also ends after
    // about 10 ms).
    static constexpr int kIdleChunk = 8192;
    // An idle pass over at least this many paragraphs of one plain font is
    // helped by threads counting a copy of the text.
    static constexpr int kHelpedPass = 16 * 1024;
    // How many paragraph layouts the view keeps laid out at most; older ones
    // go as others are laid out.
    static constexpr int kKeptLayouts = 1024;

    // Paints the whole document onto a paged device (a printer), page after
    // page, with the view's own rules: paragraph alignment, character
    // formats, lines wrapped at the page's printable width; a line is never
    // split across pages. The painter must be active on the device. Returns
    // the pages painted (at least 1), or 0 when the device refused a page.
    int print(QPainter &painter, QPagedPaintDevice &device) const;

    // What the input method asks: the caret's rectangle (for the candidate
    // window), the paragraph's text and the caret's place in it.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    // The edit commands, for the keys and for the standard edit actions.
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    // Background work has begun (appendInBackground, a merge that goes on
    // after it returns); what counts the whole text must wait for it.
    void backgroundWorkStarted();
    // The text given to appendInBackground is all in, the format given to
    // mergeFormatInBackground everywhere.
    void backgroundWorkFinished();
    void cursorPositionChanged();
    // Typing has begun to overwrite (true) or to insert again.
    void overwriteModeChanged(bool overwrite);
    // After every change of the document's text or formats.
    void textChanged();

protected:
    // Does what appendInBackground and mergeFormatInBackground still have to
    // do, at once.
    void finishBackgroundWork() const;
    // A merge going on is finished first by any input: its slices join one
    // undo step, which an edit between them would split.
    void finishMerge() const;

    // What copying or dragging the selection offers.
    TextMimeData *createMimeDataFromSelection() const;
    // Whether pasted and dropped text keeps its formats.
    virtual bool acceptsFormats() const { return true; }
    // Drags the selection: the drag runs here until the drop, then
    // dragFinished does the source's part.
    virtual void startDrag();
    // After a drag of the selection ended in action: a move elsewhere takes
    // the dragged text out here. (A move within the document was done whole
    // by its drop, which left the dragged range empty.)
    void dragFinished(const TextMimeData &dragged, Qt::DropAction action);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:

    // A paragraph's display lines: the lines of its QTextLayout in
    // horizontal writing, its columns in vertical writing. Offsets along a
    // line are from the line's start; tops across, from the paragraph's
    // first line.
    struct Lines {
        QTextLayout *rows = nullptr;
        ColumnLayout *columns = nullptr;
        const LongParagraph *longRows = nullptr;
        int count() const;
        int start(int line) const;
        int length(int line) const;
        qreal top(int line) const;
        qreal height(int line) const;
        qreal extent() const;
        int lineOf(int relative, bool atLineEnd) const;
        qreal offsetOf(int line, int relative) const;
        int positionAt(int line, qreal along, QTextLine::CursorPosition mode = QTextLine::CursorBetweenCharacters) const;
    };

    // ---- layout
    // The room along a line, and across the lines, in the viewport.
    qreal textWidth() const;
    qreal acrossRoom() const;
    // A viewport point as (along, across), and back for a rectangle.
    QPointF logicalOf(const QPointF &viewportPoint) const;
    // The place `relative` of a paragraph's shown text (its composition in
    // it), as (along, across), 1 wide along and as thick as its line:
    // exact for a shown paragraph, estimated across otherwise.
    QRectF placeRect(const TextBlock &block, int relative, bool atLineEnd) const;
    QRectF shownRect(const QRectF &logical) const;
    QTextOption optionFor(const TextBlock &block) const;
    // A paragraph's lines at width: at the counted breaks where the cheap
    // rules apply (so that count and picture agree), else as Qt breaks them.
    void layLinesOut(QTextLayout *layout, const TextBlock &block, qreal width) const;
    // The font cache for text in format when the cheap rules can count it.
    FontAdvances *simpleFont(const QTextCharFormat &format) const;
    // Display lines of a paragraph's text in one format (in the document or
    // still to go in); *exact becomes false when it could only be estimated.
    // advances: simpleFont(format), asked once for many paragraphs.
    int countPlainLines(QStringView text, const QTextCharFormat &format, FontAdvances *advances, bool *exact) const;
    static std::int64_t estimateLines(std::int64_t bytes, qreal halfWidthPerWidth);
    qreal tabStop() const;
    // How paragraphs in font are measured now, for a counting thread.
    ParagraphCounter::Measure measure(const QFont &font) const;
    // Whether a paragraph is in one character format (*format, its index
    // *formatIndex), with its text in *text.
    bool oneFormatParagraph(const TextBlock &block, QString *text, int *formatIndex, QTextCharFormat *format) const;
    // The font cache of a paragraph the cheap rules can count (one plain
    // font, left to right, no composition), with its text in *text (unless
    // text is null); or null. withComposition: a paragraph holding the
    // composition may be simple too.
    FontAdvances *simpleParagraph(const TextBlock &block, QString *text, bool withComposition = false) const;
    // A paragraph's text as shown, with its composition text (if any, and
    // withPreedit), and its character formats by range.
    struct ShownText {
        QString text;
        QList<QTextLayout::FormatRange> formats;
    };
    ShownText shownTextOf(const TextBlock &block, bool withPreedit) const;
    // A layout of the paragraph's text in its formats (not laid out), with
    // its composition when withPreedit.
    std::unique_ptr<QTextLayout> textLayoutOf(const TextBlock &block, bool withPreedit) const;
    // The paragraph's columns with its composition text, if any.
    ColumnLayout columnsOf(const TextBlock &block, bool withPreedit = true) const;
    // A paragraph too long to be shaped whole at every change, in horizontal
    // writing, where the cheap rules can count it; otherwise none.
    std::optional<LongParagraph> longParagraphOf(const TextBlock &block) const;
    // Display lines of a paragraph at the current width, without keeping a
    // layout.
    int countLines(const TextBlock &block) const;
    // The paragraph's layout, laid out at the current width and kept; its
    // line count goes into the index.
    Lines layoutOf(const TextBlock &block) const;
    // The layout kept for paragraph number, if any; forgetting it makes the
    // paragraph be laid out again when next needed.
    LaidOut *laidOutOf(int number) const;
    void forgetLayout(int number) const;
    // After a change: the layouts of count paragraphs from first go, and
    // the numbers from `from` on move by `by`.
    void moveLayouts(int first, int count, int from, int by) const;
    int printColumns(QPainter &painter, QPagedPaintDevice &device, qreal width, qreal height) const;
    // Bytes and estimated lines of the paragraphs first to last.
    std::vector<BlockCounts> estimatesOf(int first, int last) const;
    qreal halfWidthPerWidth() const;
    void setLines(int blockNumber, std::int64_t lines) const;
    // Frees the layouts kept beyond kKeptLayouts, except the shown ones.
    void trimLayouts() const;
    void forgetLayouts();
    void rebuildIndex();
    void onDocumentChanged(int position, int removed, int added);
    // Counts paragraphs fromBlock to before toBlock in idle time (with a
    // pass already going on, from the lower start to the higher end).
    void startIdle(int fromBlock, int toBlock = INT_MAX);
    // Counts up to count paragraphs of the idle pass. mayWait: paragraphs
    // the helpers are counting are left to them (the pass goes on at the
    // next tick); otherwise counted here if they have not got there yet.
    void idleSlice(int count, bool mayWait = false);
    // The font every paragraph is counted in, when all the document's
    // character formats give the same plain one and no paragraph is set
    // right to left.
    std::optional<QFont> oneSimpleFont() const;
    // Sets threads counting the rest of a long idle pass, from a copy of the
    // document's text, when oneSimpleFont gives its font.
    void startHelpers();
    enum class Helped { Counted, NotYet, No };
    // Paragraph blockNumber's lines as the helpers counted them for a view
    // measuring as now does.
    Helped helpedCount(int blockNumber, const ParagraphCounter::Measure &now, std::int64_t *lines) const;
    void stopHelpers();

    // ---- scrolling: the top of the viewport is a paragraph and a line in it
    void updateScrollBar() const;
    // repaint: false when the caller paints the viewport itself, later.
    void setTopLine(std::int64_t line, bool repaint = true);
    // Calls f(block, layout, top) for each paragraph shown, top in viewport
    // coordinates; stops when f returns false.
    using ShownParagraph = std::function<bool(const TextBlock &, const Lines &, qreal)>;
    void forEachShown(const ShownParagraph &f) const;
    int linesPerPage() const;
    int fullyShownLines() const;

    // ---- caret and editing
    struct LineRef {
        TextBlock block;
        int line = 0;
    };
    LineRef caretLineRef() const;
    // The paragraph and its line holding display line `line` (clamped).
    LineRef lineRefOf(std::int64_t line) const;
    void handleKey(QKeyEvent *event);
    // The kinds of key handleKey asks in turn, each saying whether it took
    // the key: the caret's moves (with Shift, selecting), the edit commands,
    // and the keys that edit the text (typing, Return, Backspace, Delete,
    // Insert).
    bool moveKey(QKeyEvent *event);
    bool commandKey(QKeyEvent *event);
    bool editKey(QKeyEvent *event);
    // Position on display line `line` (from 0) nearest to x.
    int positionOnLine(std::int64_t line, qreal x) const;
    qreal caretX() const;
    void moveCursor(int position, bool select, bool keepX = false, bool atLineEnd = false);
    // The place a character after or before position (one more across a
    // paragraph break).
    int characterStep(int position, bool forward) const;
    int nextWordStart(int position) const;
    int previousWordStart(int position) const;
    void selectWordAt(int position);
    void selectParagraphAt(int position);
    void offerSelection();
    // Whether a viewport point is on the selected text.
    bool onSelection(const QPoint &viewportPoint) const;
    void showDropCaret(int position);
    void insertTyped(const QString &text);
    // After an edit command: the caret at its new place, shown.
    void editDone();
    void cursorChanged(bool keepX);
    void restartBlink();
    void clearPreedit();
    // Commits the composition where it stands: the input method is asked
    // to; one that does not has it taken in as shown and is reset.
    void commitComposition();
    // Tells the input method of the caret painted at caret when it or the
    // text around it changed since it was last told.
    void tellInputMethod(const QRect &caret);

    QPointer<TextDocument> doc_;
    TextDocument *ownDoc_ = nullptr;
    // The caret; background work (finishing a load) may put it back in place.
    mutable TextCursor cursor_;
    bool overwrite_ = false;
    bool vertical_ = false;
    QColor textColor_;
    bool caretAtLineEnd_ = false;
    qreal desiredX_ = -1;

    mutable BlockIndex index_;
    // Font caches by character format, for the document's default font.
    mutable QFont advancesFont_;
    struct FormatAdvances {
        QTextCharFormat format;
        FontAdvances *advances = nullptr;
    };
    mutable QHash<int, FormatAdvances> advancesOf_;
    mutable std::vector<int> breaks_;
    mutable QString text_; // a paragraph's text, kept to spare allocations
    qreal lastWidth_ = -1;
    // The layouts the view keeps, by paragraph number, and their numbers,
    // oldest first.
    mutable std::unordered_map<int, std::unique_ptr<LaidOut>> laidOut_;
    mutable std::vector<int> kept_;
    mutable int shownFirst_ = 0, shownLast_ = -1;
    mutable bool shownFull_ = false; // the paragraphs last shown filled the viewport
    // Top of the viewport.
    mutable int topBlock_ = 0;
    mutable int topLineInBlock_ = 0;
    mutable bool settingScroll_ = false;
    bool batching_ = false; // counts change in a run: the scroll bar follows once

    // Text appendInBackground still has to append, from pendingAt_ on, at
    // the load point loadAt_.
    mutable QString pending_;
    mutable qsizetype pendingAt_ = 0;
    QTextCharFormat pendingFormat_;
    mutable TextCursor loadAt_;
    mutable bool undoBeforeLoad_ = true;
    // Counts of the whole paragraphs a slice brings, while it goes in; most
    // made ahead by ahead_ (paragraph pendingParagraph_ is next).
    mutable std::vector<BlockCounts> incoming_;
    mutable bool incomingExact_ = true;
    mutable std::unique_ptr<ParagraphCounter> ahead_;
    mutable qsizetype pendingParagraph_ = 0;
    mutable std::optional<LargeBlocksMapped> loadingBlocks_;
    // An edit made while loading: range holds what it put in, other what it
    // took out; swapping the two undoes it, swapping again redoes it.
    struct LoadingEdit {
        TextCursor range;
        QTextDocumentFragment other;
    };
    mutable std::vector<LoadingEdit> editsDone_, editsUndone_;
    // Replaces what range selects with text, as the user's edit; range ends
    // after what went in.
    void replace(TextCursor &range, const QString &text);
    void replace(TextCursor &range, const TextInsertion &insertion);
    void swapEdit(LoadingEdit &edit, bool recorded) const;
    // Undoes (or redoes) the last edit made while loading, if any.
    void undoWhileLoading(bool redo);
    // The text is whole: the log of edits becomes the undo history.
    void endLoading() const;
    mutable QBasicTimer backgroundTimer_;
    // Appends the next slice (all when whole); true while more remains.
    bool appendSlice(bool whole) const;
    // A merge going on (-1: none; otherwise counts its slices), and the
    // paragraphs it has done (mergeDoneFirst_ to mergeDoneLast_).
    mutable int mergeNext_ = -1;
    mutable int mergeDoneFirst_ = 0, mergeDoneLast_ = -1;
    QTextCharFormat mergeFormat_;
    bool mergeUndoable_ = false;
    // Merges into paragraphs first to last (joined to the undo step before
    // unless it is the first part).
    void mergeInto(int first, int last, bool joined) const;
    bool mergeSlice(bool whole) const;
    bool backgroundSlice(bool whole) const;

    QElapsedTimer followedEnd_; // when the view last followed a caret at the load point
    mutable QElapsedTimer scrollBarSet_; // when a slice going in last set the scroll bar
    mutable bool followingEnd_ = false; // it does, while a slice goes in
    QBasicTimer idleTimer_;
    int idleNext_ = -1; // first paragraph the idle pass still has to count, -1 none
    int idleEnd_ = 0;   // and the paragraph before which it stops
    // Threads helping the idle pass through a long range of paragraphs of
    // one plain font, each counting a part of it; first is the block number
    // of its first paragraph.
    struct Helper {
        int first = 0; // the block of its first paragraph
        int count = 0; // and how many blocks it counts
        std::unique_ptr<ParagraphCounter> counter;
    };
    std::vector<Helper> helpers_;
    // Paragraphs edited since the helpers copied the text: counted here.
    std::vector<int> editedSinceHelpers_;

    QBasicTimer blinkTimer_;
    QBasicTimer selectionTimer_;
    bool caretOn_ = true;
    bool selecting_ = false;
    QElapsedTimer doubleClicked_;
    QPoint doubleClickAt_;
    // A press on the selection, which a move starts dragging and a release
    // turns into a click.
    bool dragPending_ = false;
    QPoint dragFrom_;
    int dropCaret_ = -1; // where a drop would go, while a drag is over the view

    // The composition: its text, its caret, its paragraph, where in the
    // paragraph it stands and how the input method formats it (by range of
    // the paragraph's text with the composition in it).
    QString preedit_;
    int preeditCursor_ = 0;
    // At the start of the composition's paragraph, which it follows through
    // edits elsewhere (a big file's rest going in above it).
    TextCursor preeditStart_;
    TextBlock preeditBlock() const { return preeditStart_.isNull() ? TextBlock() : preeditStart_.block(); }
    int preeditAt_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;
    // What the input method was last told of the caret; changes_ counts the
    // document's changes.
    struct CaretTold {
        QRect shown;
        int position = -1, anchor = -1;
        std::uint64_t changes = 0;
        bool operator==(const CaretTold &) const = default;
    };
    CaretTold caretTold_;
    std::uint64_t changes_ = 0;
};

} // namespace kuvo
