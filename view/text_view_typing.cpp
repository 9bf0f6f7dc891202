// Typing and the user's other edits: every key, paste, drop, cut and
// composition that changes the text goes in through replace(), overwriting
// when asked. While a big text still goes in (see
// text_view_background.cpp), those edits are kept in a log of the view's
// own, undone and redone there, which becomes the document's undo history
// once the text is whole.

#include "view/text_view.h"

#include "text/text_document.h"
#include "text/text_transfer.h"

#include <QTextDocumentFragment>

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
        const int loadPoint = loadAt_.position();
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
    LoadingEdit edit;
    edit.other = range.selection();
    const int from = range.selectionStart();
    insert();
    edit.range = TextCursor(doc_);
    edit.range.setPosition(from);
    edit.range.setPosition(range.position(), TextCursor::KeepAnchor);
    editsDone_.push_back(std::move(edit));
    editsUndone_.clear();
    doc_->setModified(true);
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

// ---- edits while the text is still going in -------------------------------------

void KuvoTextView::swapEdit(LoadingEdit &edit, bool recorded) const
{
    const int from = edit.range.selectionStart();
    const QTextDocumentFragment now = edit.range.selection();
    const int length = int(edit.other.toRawText().size());
    if (recorded)
        edit.range.beginEditBlock();
    if (edit.other.isEmpty())
        edit.range.removeSelectedText();
    else
        edit.range.insertFragment(edit.other);
    if (recorded)
        edit.range.endEditBlock();
    edit.range.setPosition(from);
    edit.range.setPosition(from + length, TextCursor::KeepAnchor);
    edit.other = now;
}

void KuvoTextView::undoWhileLoading(bool redo)
{
    std::vector<LoadingEdit> &from = redo ? editsUndone_ : editsDone_;
    std::vector<LoadingEdit> &to = redo ? editsDone_ : editsUndone_;
    if (from.empty())
        return;
    LoadingEdit edit = std::move(from.back());
    from.pop_back();
    swapEdit(edit, false);
    cursor_.setPosition(edit.range.selectionEnd());
    to.push_back(std::move(edit));
    doc_->setModified(!editsDone_.empty());
}

} // namespace kuvo
