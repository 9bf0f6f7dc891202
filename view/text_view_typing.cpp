// Typing and the user's other edits: every key, paste, drop, cut and
// composition that changes the text goes in through replace(), overwriting
// when asked. While a big text still goes in (see
// text_view_background.cpp), those edits are logged by text/incoming_text,
// which undoes and redoes them there and makes them the document's undo
// history once the text is whole.

#include "view/text_view.h"

#include "text/text_document.h"
#include "text/text_transfer.h"


namespace kuvo {

// ---- every edit ------------------------------------------------------------------

void KuvoTextView::replace(TextCursor &range, const QString &text)
{
    replace(range, TextInsertion{{}, text});
}

void KuvoTextView::replace(TextCursor &range, const TextInsertion &insertion)
{
    const auto insert = [&] {
        if (!insertion.formatted.isEmpty())
            range.insertFragment(insertion.formatted);
        else if (insertion.plain.isEmpty())
            range.removeSelectedText();
        else
            range.insertText(insertion.plain);
    };
    if (isLoading()) {
        const int loadPoint = loading_.loadPoint();
        const int from = range.selectionStart(), to = range.selectionEnd();
        // The load point stands for the end of the file: a selection that
        // reaches it reaches the end, once the rest is in.
        if (from < loadPoint && to >= loadPoint)
            finishBackgroundWork();
    }
    if (!isLoading()) {
        insert();
        return;
    }
    loading_.record(range, insert);
}

void KuvoTextView::insertTyped(const QString &text)
{
    if (overwrite_ && !cursor_.hasSelection()) {
        // Overwriting stops at the paragraph's end.
        for (int i = 0; i < text.size() && !cursor_.atBlockEnd(); ++i)
            cursor_.setPosition(characterStep(cursor_.position(), true), TextCursor::KeepAnchor);
    }
    replace(cursor_, text);
}

void KuvoTextView::editDone()
{
    caretAtLineEnd_ = false;
    cursorChanged(false);
}

} // namespace kuvo
