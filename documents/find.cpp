// Find in a document: downwards from the selection with the case of letters
// significant; upwards by collecting every earlier occurrence once, without
// regard to case, and stepping back through them.

#include "documents/document_window.h"
#include "documents/kuvo_edit.h"
#include "platform/find_dialog.h"
#include "platform/questions.h"
#include "platform/sjis.h"
#include "platform/workspace.h"

namespace kuvo {

namespace {
void notFound(Workspace &main)
{
    main.Message(QStringLiteral("文字列が見つかりませんでした"), QStringLiteral("検索結果"), MB_OK | MB_ICONERROR);
}
} // namespace

void TForm1::Button14Click()
{
    FindDialog1->Execute();
    FindUpList.reset();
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
            notFound(owner_);
            return;
        }
        Editor->SetSelStart(found);
        Editor->SetSelLength(length);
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
        notFound(owner_);
        return;
    }
    const int position = FindUpList->takeLast();
    Editor->SetSelStart(position);
    Editor->SetSelLength(length);
    if (FindUpList->isEmpty())
        FindUpList.reset();
}

} // namespace kuvo
