#pragma once
// The editor's own view of a TextDocument. Paragraphs are laid out one at a
// time (by a DocumentLayout of the view's own), only when they are shown or a
// query needs them, so a document of tens of megabytes opens and types as
// fast as a small one. Each paragraph keeps its own alignment and character
// formats; lines wrap at the viewport's width. The vertical scroll bar counts
// display lines, which the layout's BlockIndex sums per paragraph;
// paragraphs not yet laid out count an estimate that an idle pass, run on
// the view's timer, replaces with the real count.
//
// In vertical writing the same holds with the axes turned: a display line is
// a column (top to bottom, breaking at the viewport's height), columns run
// from right to left, and the horizontal scroll bar counts them. Inside the
// view, "along" is the direction of a line and "across" the one in which
// lines follow each other.

#include "layout/document_layout.h"
#include "layout/paragraph_counter.h"
#include "text/block_index.h"
#include "text/incoming_text.h"
#include "text/text_cursor.h"
#include "text/text_document.h"
#include "text/text_search.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QPagedPaintDevice;

namespace kuvo {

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
    bool isLoading() const { return loading_.isLoading(); }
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
    bool isUndoAvailable() const { return isLoading() ? loading_.canUndo() : doc_->isUndoAvailable(); }
    bool isEmpty() const { return doc_->isEmpty(); }

    // Vertical writing. Switching keeps the document as it is (text,
    // selection, formats, undo history) and shows the caret.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);
    // Scrolls as little as needed to show the caret's line.
    void ensureCursorVisible();

    // Every match of text with options in the shown paragraphs is painted on
    // a tint (highlightColor) beneath the selection, each time the view is
    // painted: what scrolls into view or is typed is found too, a match
    // edited away loses it. An empty text (or an expression that is not
    // one) takes the highlight away.
    void setHighlightedText(const QString &text, const SearchOptions &options = {});
    bool hasHighlight() const { return highlight_.has_value(); }
    // The tint: a yellow light on a light background, a dark amber on a
    // dark one, unlike the selection's colour.
    QColor highlightColor() const;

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
        return layout_.index();
    }
    // True when every paragraph's line count is the real one for the
    // current width and fonts (no estimate left, idle pass finished).
    bool isLayoutComplete() const { return layout_.isComplete(); }
    // True when the counts of paragraphs 0 to blockNumber are the real ones.
    bool isLayoutCompleteUpTo(int blockNumber) const { return layout_.isCompleteUpTo(blockNumber); }
    // Runs the rest of the idle pass now.
    void completeLayout();
    // Runs the idle pass now only until paragraph blockNumber is counted:
    // the paragraphs before where the pass stands are exact already.
    void completeLayoutUpTo(int blockNumber);
    // (See DocumentLayout.)
    static constexpr int kIdleChunk = DocumentLayout::kIdleChunk;
    static constexpr int kHelpedPass = DocumentLayout::kHelpedPass;
    static constexpr int kKeptLayouts = DocumentLayout::kKeptLayouts;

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
    // Every paragraph's line count is the real one again (isLayoutComplete).
    void layoutCompleted();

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

    using Lines = DocumentLayout::Lines;

    // ---- layout (the paragraphs' layouts and counts are layout_'s)
    // The view's paragraph layouts, at the viewport's width (as it is when
    // asked: a viewport may change size before the view is told).
    DocumentLayout &layout() const
    {
        layout_.setWidth(textWidth());
        return layout_;
    }
    Lines layoutOf(const TextBlock &block) const { return layout().layoutOf(block); }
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
    // Columns of the page's layouts (paper: at the page's height) across
    // width.
    int printColumns(QPainter &painter, QPagedPaintDevice &device, DocumentLayout &paper, qreal width) const;
    // Frees the layouts kept beyond kKeptLayouts, except the shown ones.
    void trimLayouts() const;
    void onDocumentChanged(int position, int removed, int added);
    // Runs a slice of the idle pass and sets the timer for the next.
    void idleSlice(int count, bool mayWait = false);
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
    // The highlighted matches of a shown paragraph that fall in its lines
    // on the screen (those from top across room), as format ranges.
    QList<QTextLayout::FormatRange> highlightsIn(const TextBlock &block, const Lines &layout, qreal top) const;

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
    std::optional<TextSearch> highlight_;
    bool caretAtLineEnd_ = false;
    qreal desiredX_ = -1;

    // The paragraphs' layouts and line counts (a cache: filled by const
    // queries).
    mutable DocumentLayout layout_;
    qreal lastWidth_ = -1;
    mutable int shownFirst_ = 0, shownLast_ = -1;
    mutable bool shownFull_ = false; // the paragraphs last shown filled the viewport
    // Top of the viewport.
    mutable int topBlock_ = 0;
    mutable int topLineInBlock_ = 0;
    mutable bool settingScroll_ = false;

    // Text appendInBackground still has to append, with the user's edits
    // meanwhile.
    mutable IncomingText loading_;
    // Replaces what range selects with text, as the user's edit; range ends
    // after what went in.
    void replace(TextCursor &range, const QString &text);
    void replace(TextCursor &range, const TextInsertion &insertion);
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
    QBasicTimer idleTimer_; // runs the layout's idle pass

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

    // The composition: its text, its paragraph, where in the paragraph it
    // stands and how the input method formats it are the layout's, which
    // shows it (see DocumentLayout::Composition); its caret is the view's.
    const DocumentLayout::Composition &composition() const { return layout_.composition(); }
    int preeditCursor_ = 0;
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
