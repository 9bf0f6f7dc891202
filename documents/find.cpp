// Find in a document: downwards from the selection with the case of letters
// significant; upwards by collecting every earlier occurrence once, without
// regard to case, and stepping back through them. The dialog keeps clear of
// the match it selects, and the keys go back where they were after the
// not-found message, so that the next Return finds again rather than types.
// Every occurrence of the text found is highlighted in the shown part of the
// document until the dialog is closed with Escape.

#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "platform/find_dialog.h"
#include "platform/questions.h"
#include "platform/sjis.h"
#include "platform/workspace.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace kuvo {

void SayNotFound(Workspace &main)
{
    // The box belongs to the main window, which takes the focus back when it
    // closes: without this the document would, and the next Return typed
    // into it over the selected match.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    main.Message(QStringLiteral("文字列が見つかりませんでした"), QStringLiteral("検索結果"), MB_OK | MB_ICONERROR);
    if (focus) {
        focus->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// The match's extent on the screen: the caret rectangles of its two ends.
QRect matchOnScreen(const KuvoEdit &editor)
{
    const TextCursor cursor = editor.textCursor();
    const QRect area = editor.rectAt(cursor.selectionStart()).united(editor.rectAt(cursor.selectionEnd()));
    return QRect(editor.viewport()->mapToGlobal(area.topLeft()), area.size());
}

// Moves the dialog off the match when it covers it: below it, above it, or
// beside it, the first place that lies wholly on the screen.
void keepClearOf(QWidget &dialog, const QRect &match)
{
    const QRect frame = dialog.frameGeometry();
    if (!dialog.isVisible() || !frame.intersects(match))
        return;
    const QScreen *screen = dialog.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    constexpr int gap = 8;
    const QPoint places[] = {
        {frame.left(), match.bottom() + 1 + gap},
        {frame.left(), match.top() - gap - frame.height()},
        {match.right() + 1 + gap, frame.top()},
        {match.left() - gap - frame.width(), frame.top()},
    };
    for (const QPoint &place : places) {
        const QRect moved(place, frame.size());
        if (!moved.intersects(match) && (room.isEmpty() || room.contains(moved))) {
            dialog.move(place);
            return;
        }
    }
}

} // namespace

void TForm1::Button14Click()
{
    FindDialog1->Execute();
    FindUpList.reset();
}

void TForm1::highlightMatches(const QString &text, bool matchCase)
{
    SearchOptions options;
    options.matchCase = matchCase;
    Editor->setHighlightedText(text, options);
}

void TForm1::FindAgain(bool down)
{
    if (FindDialog1->FindText().isEmpty()) {
        Button14Click();
        return;
    }
    // The earlier occurrences upwards are collected from the selection as it
    // is when the direction turns.
    if (FindDialog1->Down() != down)
        FindUpList.reset();
    FindDialog1->SetDown(down);
    FindDialog1Find();
}

void TForm1::FindDialog1Find()
{
    const QString text = FindDialog1->FindText();
    const int length = int(sjis::byteLength(text));
    if (FindDialog1->Down()) {
        const int start = Editor->SelLength() != 0 ? Editor->SelStart() + Editor->SelLength() : 0;
        const int found = Editor->FindText(text, start, Editor->TextLength() - start, stMatchCase);
        if (found < 0) {
            SayNotFound(owner_);
            return;
        }
        Editor->SetSelStart(found);
        Editor->SetSelLength(length);
        highlightMatches(text, true);
        keepClearOf(*FindDialog1, matchOnScreen(*Editor));
        return;
    }
    if (!FindUpList) {
        FindUpList = std::make_unique<QList<int>>();
        const int end = Editor->SelStart();
        int from = 0;
        for (;;) {
            const int found = length > 0 ? Editor->FindText(text, from, end - from, 0) : -1;
            if (found < 0)
                break;
            FindUpList->append(found);
            from = found + length;
        }
    }
    if (FindUpList->isEmpty()) {
        FindUpList.reset();
        SayNotFound(owner_);
        return;
    }
    const int position = FindUpList->takeLast();
    Editor->SetSelStart(position);
    Editor->SetSelLength(length);
    highlightMatches(text, false);
    keepClearOf(*FindDialog1, matchOnScreen(*Editor));
    if (FindUpList->isEmpty())
        FindUpList.reset();
}

} // namespace kuvo
