#include "text/incoming_text.h"

#include "text/text_document.h"

#include <algorithm>

namespace kuvo {

QuietEdit::QuietEdit(TextDocument *doc, bool recorded)
    : doc_(doc), modified_(doc->isModified()), undo_(doc->isUndoRedoEnabled())
{
    if (!recorded)
        doc_->setUndoRedoEnabled(false);
}

QuietEdit::~QuietEdit()
{
    doc_->setUndoRedoEnabled(undo_);
    doc_->setModified(modified_);
}

void IncomingText::start(TextDocument *doc, QString text, qsizetype from, const QTextCharFormat &format)
{
    doc_ = doc;
    text_ = std::move(text);
    taken_ = std::max<qsizetype>(from, 0);
    format_ = format;
    // Room for all of it now, and some to type in: a text that grew slice
    // by slice would be copied whole each time it outgrew its room, a pause
    // growing with it (and so would the first key after, were it full).
    const qsizetype rest = text_.size() - taken_;
    doc_->store().reserve(doc_->characterCount() + rest + rest / 16 + 4096);
    blocks_.emplace();
    // The rest goes in at the end of the text as it stands; what is typed
    // there meanwhile stays after it.
    loadAt_ = TextCursor(doc_);
    loadAt_.movePosition(TextCursor::End);
    loadAt_.setKeepPositionOnInsert(true);
    undoBefore_ = doc_->isUndoRedoEnabled();
    doc_->setUndoRedoEnabled(false);
}

void IncomingText::drop()
{
    if (isLoading() && doc_)
        doc_->setUndoRedoEnabled(undoBefore_);
    text_ = QString();
    taken_ = 0;
    loadAt_ = TextCursor();
    blocks_.reset();
    done_.clear();
    undone_.clear();
}

QStringView IncomingText::nextSlice(qsizetype size, bool whole) const
{
    qsizetype end = text_.size();
    if (!whole && taken_ + size < end) {
        const qsizetype lineBreak = text_.indexOf(u'\n', taken_ + size);
        if (lineBreak >= 0)
            end = lineBreak + 1;
    }
    return QStringView(text_).sliced(taken_, end - taken_);
}

bool IncomingText::insert(QStringView slice)
{
    {
        const QuietEdit quiet(doc_, false);
        // The load point moves on with what it inserts itself (inserting
        // line after line from where it stands), but not with what is typed
        // at it.
        // (A cursor keeps only its position on an insert, as QTextCursor
        // does, not its anchor: what was typed at the load point would be
        // selected, and replaced.)
        loadAt_.clearSelection();
        loadAt_.setKeepPositionOnInsert(false);
        // (The slice is read in place: the document copies it anyway.)
        loadAt_.insertText(QString::fromRawData(slice.data(), slice.size()), format_);
        loadAt_.setKeepPositionOnInsert(true);
    }
    taken_ = slice.data() - text_.constData() + slice.size();
    return taken_ < text_.size();
}

void IncomingText::finish(TextCursor &caret)
{
    text_ = QString();
    taken_ = 0;
    loadAt_ = TextCursor();
    blocks_.reset();
    // The text's passing copies (slices, the decoded file) are gone.
    releaseFreedMemory();
    if (!undoBefore_ || (done_.empty() && undone_.empty())) {
        doc_->setUndoRedoEnabled(undoBefore_);
        done_.clear();
        undone_.clear();
        return;
    }
    // The edits made while loading become the document's history: taken
    // back to the file's text outside it, then made again inside it (and
    // those undone, undone again so that they can be redone).
    const int position = caret.position(), anchor = caret.anchor();
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        swap(*it, false);
    doc_->setUndoRedoEnabled(true);
    doc_->setModified(false);
    for (Edit &edit : done_)
        swap(edit, true);
    for (auto it = undone_.rbegin(); it != undone_.rend(); ++it)
        swap(*it, true);
    for (std::size_t i = 0; i < undone_.size(); ++i)
        doc_->undo();
    done_.clear();
    undone_.clear();
    caret.setPosition(anchor);
    caret.setPosition(position, TextCursor::KeepAnchor);
}

void IncomingText::record(TextCursor &range, const std::function<void()> &edit)
{
    Edit logged;
    logged.other = range.selection();
    const int from = range.selectionStart();
    edit();
    logged.range = TextCursor(doc_);
    logged.range.setPosition(from);
    logged.range.setPosition(range.position(), TextCursor::KeepAnchor);
    done_.push_back(std::move(logged));
    undone_.clear();
    doc_->setModified(true);
}

void IncomingText::swap(Edit &edit, bool recorded)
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

void IncomingText::undo(bool redo, TextCursor &caret)
{
    std::vector<Edit> &from = redo ? undone_ : done_;
    std::vector<Edit> &to = redo ? done_ : undone_;
    if (from.empty())
        return;
    Edit edit = std::move(from.back());
    from.pop_back();
    swap(edit, false);
    caret.setPosition(edit.range.selectionEnd());
    to.push_back(std::move(edit));
    doc_->setModified(!done_.empty());
}

} // namespace kuvo
