// Editing in the view: the caret and selection, keys (moves, edit commands
// and edits), mouse, clipboard, undo and the input method's composition.
// What an edit puts into the text goes through text_view_typing.cpp.

#include "view/text_view.h"

#include "text/text_document.h"
#include "text/text_transfer.h"
#include "layout/paragraph_layouts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>

#include <algorithm>

namespace kuvo {

// ---- caret and editing -----------------------------------------------------------

void KuvoTextView::ensureCursorVisible()
{
    const LineRef caret = caretLineRef();
    const std::int64_t caretLineNumber = layout_.index().prefix(caret.block.blockNumber()).lines + caret.line;
    const int top = firstVisibleLine();
    if (caretLineNumber < top) {
        setTopLine(caretLineNumber);
        return;
    }
    // The topmost line from which the caret's line still fits.
    const qreal height = acrossRoom();
    TextBlock block = caret.block;
    int line = caret.line;
    std::int64_t candidate = caretLineNumber;
    qreal used = 0;
    for (;;) {
        const Lines layout = layoutOf(block);
        const qreal h = layout.height(std::min(line, layout.count() - 1));
        if (used + h > height && used > 0)
            break;
        used += h;
        candidate = layout_.index().prefix(block.blockNumber()).lines + line;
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
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void KuvoTextView::cursorChanged(bool keepX)
{
    if (!keepX)
        desiredX_ = -1;
    restartBlink();
    ensureCursorVisible();
    viewport()->update();
    emit cursorPositionChanged();
}

void KuvoTextView::moveCursor(int position, bool select, bool keepX, bool atLineEnd)
{
    position = std::clamp(position, 0, doc_->characterCount() - 1);
    cursor_.setPosition(position, select ? TextCursor::KeepAnchor : TextCursor::MoveAnchor);
    caretAtLineEnd_ = atLineEnd;
    cursorChanged(keepX);
    // Keys held with Shift move on before the selection is worth copying
    // (a long one costs): it is offered once they stop.
    if (select && !selecting_)
        selectionTimer_.start(200, this);
}

void KuvoTextView::offerSelection()
{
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

int KuvoTextView::characterStep(int position, bool forward) const
{
    return doc_->store().clusterStep(position, forward);
}

int KuvoTextView::nextWordStart(int position) const
{
    const TextBlock block = doc_->findBlock(position);
    const QString text = block.text();
    const int relative = position - block.position();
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
    const TextBlock block = doc_->findBlock(position);
    const int relative = position - block.position();
    if (relative <= 0)
        return std::max(position - 1, 0); // the end of the paragraph before
    const QString text = block.text();
    const std::vector<int> stops = wordStops(text);
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (*it < relative && (*it == 0 || !text.at(*it).isSpace()))
            return block.position() + *it;
    return block.position();
}

void KuvoTextView::selectWordAt(int position)
{
    const TextBlock block = doc_->findBlock(position);
    const QString text = block.text();
    if (text.isEmpty())
        return;
    // The word holding the character at the position (at the paragraph's
    // end, the one before it).
    const int at = std::clamp(position - block.position(), 0, int(text.size()) - 1);
    const std::vector<int> stops = wordStops(text);
    const auto next = std::upper_bound(stops.begin(), stops.end(), at);
    const int end = next == stops.end() ? int(text.size()) : *next;
    const int start = *std::prev(next);
    cursor_.setPosition(block.position() + start);
    cursor_.setPosition(block.position() + end, TextCursor::KeepAnchor);
    caretAtLineEnd_ = false;
    cursorChanged(false);
    offerSelection();
}

void KuvoTextView::selectParagraphAt(int position)
{
    const TextBlock block = doc_->findBlock(position);
    cursor_.setPosition(block.position());
    cursor_.setPosition(block.position() + block.length() - 1, TextCursor::KeepAnchor);
    caretAtLineEnd_ = false;
    cursorChanged(false);
    offerSelection();
}

void KuvoTextView::undo()
{
    finishMerge();
    if (isLoading())
        loading_.undo(false, cursor_);
    else
        doc_->undo(&cursor_);
    editDone();
}

void KuvoTextView::redo()
{
    finishMerge();
    if (isLoading())
        loading_.undo(true, cursor_);
    else
        doc_->redo(&cursor_);
    editDone();
}

void KuvoTextView::cut()
{
    finishMerge();
    if (!cursor_.hasSelection())
        return;
    copy();
    replace(cursor_, QString());
    editDone();
}

void KuvoTextView::copy()
{
    if (cursor_.hasSelection())
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void KuvoTextView::paste()
{
    finishMerge();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const TextInsertion insertion = insertionFrom(*data, acceptsFormats());
    if (insertion.isEmpty())
        return;
    replace(cursor_, insertion);
    editDone();
}

void KuvoTextView::selectAll()
{
    // All of it: the rest of a text still going in too.
    finishBackgroundWork();
    cursor_.select(TextCursor::Document);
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
            QKeyEvent turnedEvent(event->type(), to, event->modifiers(), event->text(), event->isAutoRepeat(),
                                  ushort(event->count()));
            handleKey(&turnedEvent);
            event->setAccepted(turnedEvent.isAccepted());
            return;
        }
    }
    handleKey(event);
}

namespace {

// Keys that add at the caret or leave it where it is: at the end of a text
// still going in they go ahead; any other key there (Backspace, the arrows,
// a selection) acts on what comes before the end of the file, so it waits
// for the rest.
bool addsAtTheCaret(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t')
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    const int key = event->key();
    return ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier))
        || (key == Qt::Key_Insert && modifiers == Qt::NoModifier) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || (key == Qt::Key_Y && modifiers == Qt::ControlModifier)
        || event->matches(QKeySequence::MoveToEndOfDocument);
}

} // namespace

void KuvoTextView::handleKey(QKeyEvent *event)
{
    finishMerge();
    if (isLoading() && cursor_.position() == loading_.loadPoint() && !addsAtTheCaret(event))
        finishBackgroundWork();
    trimLayouts();
    // A move first, then an edit command, then an edit: the first to take
    // the key has it (Shift+Delete cuts, Ctrl+Insert copies).
    if (moveKey(event) || commandKey(event) || editKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// The arrows, Home, End and the page keys, and with Shift the same keys
// selecting.
bool KuvoTextView::moveKey(QKeyEvent *event)
{
    const int position = cursor_.position();
    const bool hasSelection = cursor_.hasSelection();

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
            if (hasSelection && !select) {
                moveCursor(m.which == Left ? cursor_.selectionStart() : cursor_.selectionEnd(), false);
                break;
            }
            moveCursor(characterStep(position, m.which == Right), select);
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
            if (target < 0) {
                to = 0;
            } else if (target >= lineCount()) {
                to = doc_->characterCount() - 1;
            } else {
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
        return true;
    }
    return false;
}

// Undo, redo, the clipboard's keys and Select All.
bool KuvoTextView::commandKey(QKeyEvent *event)
{
    // The edit commands leave the caret shown themselves.
    const std::pair<QKeySequence::StandardKey, void (KuvoTextView::*)()> commands[] = {
        {QKeySequence::Undo, &KuvoTextView::undo}, {QKeySequence::Redo, &KuvoTextView::redo},
        {QKeySequence::Copy, &KuvoTextView::copy}, {QKeySequence::Cut, &KuvoTextView::cut},
        {QKeySequence::Paste, &KuvoTextView::paste}, {QKeySequence::SelectAll, &KuvoTextView::selectAll},
    };
    for (const auto &[key, command] : commands) {
        if (event->matches(key)) {
            (this->*command)();
            return true;
        }
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier) {
        redo();
        return true;
    }
    return false;
}

// Backspace, Delete, Return, Insert (overwriting on or off) and what a
// key types; it takes no other key.
bool KuvoTextView::editKey(QKeyEvent *event)
{
    const int position = cursor_.position();
    const bool hasSelection = cursor_.hasSelection();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        if (!hasSelection && position > 0) {
            // One character back: a surrogate pair goes whole.
            int from = position - 1;
            if (from > 0 && doc_->characterAt(from).isLowSurrogate() && doc_->characterAt(from - 1).isHighSurrogate())
                --from;
            cursor_.setPosition(from, TextCursor::KeepAnchor);
        }
        if (cursor_.hasSelection())
            replace(cursor_, QString());
    } else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        if (!hasSelection)
            cursor_.setPosition(characterStep(position, true), TextCursor::KeepAnchor);
        if (cursor_.hasSelection())
            replace(cursor_, QString());
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && !(modifiers & ~Qt::ShiftModifier)) {
        replace(cursor_, QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            setOverwriteMode(!overwrite_);
        return true;
    } else {
        const QString text = event->text();
        const bool printable = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t');
        if (!printable || (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        insertTyped(text);
    }
    editDone();
    return true;
}

void KuvoTextView::mousePressEvent(QMouseEvent *event)
{
    finishMerge();
    // A click ends a composition first, as typed there; the caret then goes
    // where clicked (the committed text shows where the composition did).
    commitComposition();
    const QPoint at = event->position().toPoint();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // Pastes the primary selection where clicked.
        const QString text = clipboard->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            setFocus(Qt::MouseFocusReason);
            moveCursor(positionAt(at), false);
            replace(cursor_, normalizeLineBreaks(text));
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
        selectParagraphAt(positionAt(at, QTextLine::CursorOnCharacter));
        event->accept();
        return;
    }
    if (!(event->modifiers() & Qt::ShiftModifier) && onSelection(at)) {
        dragPending_ = true;
        dragFrom_ = at;
        event->accept();
        return;
    }
    selecting_ = true;
    moveCursor(positionAt(at), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void KuvoTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (dragPending_ && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
            dragPending_ = false;
            startDrag();
        }
        event->accept();
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge selects on to the line beyond it,
    // which scrolls a line per move.
    const QPoint point = event->position().toPoint();
    const QPointF at = logicalOf(point);
    int position;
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
    // A press on the selection that dragged nothing is a click there.
    if (dragPending_)
        moveCursor(positionAt(dragFrom_), false);
    dragPending_ = false;
    if (selecting_)
        offerSelection();
    selecting_ = false;
    event->accept();
}

void KuvoTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    finishMerge();
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint(), QTextLine::CursorOnCharacter));
    selecting_ = false;
    doubleClicked_.start();
    doubleClickAt_ = event->position().toPoint();
    event->accept();
}

// ---- input method ------------------------------------------------------------------

void KuvoTextView::clearPreedit()
{
    layout_.setComposition({});
    preeditCursor_ = 0;
}

void KuvoTextView::commitComposition()
{
    if (composition().text.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (composition().text.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(composition().text);
    inputMethodEvent(&commit);
    QGuiApplication::inputMethod()->reset();
}

void KuvoTextView::inputMethodEvent(QInputMethodEvent *event)
{
    finishMerge();
    // Replacing text before the caret at the end of a text still going in
    // means the text before the end of the file.
    if (isLoading() && event->replacementLength() > 0 && cursor_.position() == loading_.loadPoint())
        finishBackgroundWork();
    clearPreedit();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const int from = cursor_.position() + event->replacementStart();
            cursor_.setPosition(from);
            cursor_.setPosition(from + event->replacementLength(), TextCursor::KeepAnchor);
        }
        replace(cursor_, event->commitString());
    }
    DocumentLayout::Composition composing;
    composing.text = event->preeditString();
    preeditCursor_ = int(composing.text.size());
    if (!composing.text.isEmpty()) {
        if (cursor_.hasSelection())
            replace(cursor_, QString());
        composing.start = TextCursor(doc_);
        composing.start.setPosition(cursor_.block().position());
        const int relative = cursor_.position() - composing.start.position();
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
        composing.at = relative;
        composing.formats = formats;
        layout_.setComposition(std::move(composing));
        layoutOf(composition().block());
    }
    caretAtLineEnd_ = false;
    cursorChanged(false);
    event->accept();
}

void KuvoTextView::tellInputMethod(const QRect &caret)
{
    // Whatever moves the caret or changes the text around it (keys, the
    // mouse, edits, composition, scrolling, a resize, the writing direction,
    // formats) paints the caret anew; so the input method hears of every
    // such change, and opens its candidate window beside the caret, not
    // where it was when the view got the focus.
    // In vertical writing the input method is told the composition's
    // stretch (see inputMethodQuery), which changes as it is converted.
    const QRect told = vertical_ && !composition().text.isEmpty() ? compositionRect() : caret;
    const CaretTold now{told, cursor_.position(), cursor_.anchor(), changes_};
    if (now == caretTold_)
        return;
    caretTold_ = now;
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImAnchorPosition
                                           | Qt::ImSurroundingText | Qt::ImCurrentSelection);
}

QVariant KuvoTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const TextBlock block = cursor_.block();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        // Input methods open their candidate window below the rectangle,
        // from its left edge, or above it when there is no room below, and
        // push it sideways to keep it on the screen. In horizontal writing
        // the caret is that place. In vertical writing the composition runs
        // down its column, so the rectangle is the composition's stretch of
        // the column, edge to edge: the window then opens below its last
        // character or above its first, whatever its size and however the
        // screen's edge moves it, and never covers it. (The caret alone
        // would let a window pushed left off the screen's right edge, where
        // the first columns stand, cover the composition below the caret.)
        const QRect rect = vertical_ ? compositionRect() : rectAt(-1);
        return QRectF(rect.translated(viewport()->geometry().topLeft()));
    }
    case Qt::ImFont:
        return doc_->defaultFont();
    case Qt::ImCursorPosition:
        return cursor_.position() - block.position();
    case Qt::ImAnchorPosition:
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




} // namespace kuvo
