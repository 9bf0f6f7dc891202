#include "documents/replace_command.h"

#include "text/text_document.h"
#include "text/text_replace.h"
#include "view/kuvo_edit.h"
#include "platform/questions.h"
#include "platform/text_encoding.h"

namespace kuvo {

const QString &ReplaceCommand::notFoundText()
{
    static const QString text = QStringLiteral("文字列が見つかりませんでした");
    return text;
}

namespace {

// The document's text read in place (valid until the next edit): a copy
// of a big document costs more than searching it.
QStringView documentText(KuvoEdit &editor)
{
    return editor.document()->store().wholeView();
}

void select(KuvoEdit &editor, const TextMatch &match)
{
    TextCursor cursor = editor.textCursor();
    cursor.setPosition(int(match.start));
    cursor.setPosition(int(match.end()), TextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
}

} // namespace

bool ReplaceCommand::replacementFits(const KuvoEdit &editor, const QString &with) const
{
    // The replacement's own characters; \1 and the like bring in only what
    // the document holds already.
    const QList<sjis::Unencodable> lost = encodeText(with, editor.FileFormat()).unencodable;
    if (lost.isEmpty())
        return true;
    MessageBoxA(owner_,
                unencodableMessage(editor.FileFormat().encoding, lost)
                    + QStringLiteral("\n置換後の文字列にこれらの文字は使えません。"),
                QStringLiteral("置換"), MB_OK | MB_ICONWARNING);
    return false;
}

bool ReplaceCommand::isEmptyTaken(const KuvoEdit &editor, int at) const
{
    return emptyIn_.data() == &editor && emptyAt_ == at;
}

void ReplaceCommand::takeEmpty(KuvoEdit &editor, std::optional<int> at)
{
    emptyIn_ = &editor;
    emptyAt_ = at;
}

QString ReplaceCommand::findNext(KuvoEdit &editor, const ReplaceRequest &request)
{
    const TextSearch search(request.what, request.options);
    if (QString why = search.problem(); !why.isEmpty())
        return why;
    return findNextIn(editor, search, documentText(editor), request.up);
}

QString ReplaceCommand::findNextIn(KuvoEdit &editor, const TextSearch &search, QStringView text, bool up)
{
    const TextCursor cursor = editor.textCursor();
    const int size = int(text.size());
    // An empty match where one was taken last is stepped over.
    const auto taken = [&](const TextMatch &m) {
        return m.found() && m.length == 0 && !cursor.hasSelection() && isEmptyTaken(editor, int(m.start))
               && cursor.position() == m.start;
    };
    TextMatch found;
    bool wrapped = false;
    if (!up) {
        const int from = cursor.selectionEnd();
        found = search.next(text, from, size);
        if (taken(found))
            found = search.next(text, from + 1, size);
        if (!found.found()) {
            found = search.next(text, 0, size);
            wrapped = true;
        }
    } else {
        const int to = cursor.selectionStart();
        found = search.previous(text, 0, to);
        if (taken(found))
            found = to > 0 ? search.previous(text, 0, to - 1) : TextMatch();
        if (!found.found()) {
            found = search.previous(text, 0, size);
            wrapped = true;
        }
    }
    if (!found.found() || (wrapped && taken(found))) {
        takeEmpty(editor, std::nullopt);
        return notFoundText();
    }
    select(editor, found);
    takeEmpty(editor, found.length == 0 ? std::optional<int>(int(found.start)) : std::nullopt);
    if (!wrapped)
        return QString();
    return up ? QStringLiteral("先頭まで検索したので、末尾から続けました")
              : QStringLiteral("末尾まで検索したので、先頭から続けました");
}

QString ReplaceCommand::replace(KuvoEdit &editor, const ReplaceRequest &request)
{
    const TextSearch search(request.what, request.options);
    if (QString why = search.problem(); !why.isEmpty())
        return why;
    TextCursor cursor = editor.textCursor();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    const QStringView text = documentText(editor);
    // Looked for in the text beyond the selection too, where ^ after a
    // line break and $ before one tell a line's start and end.
    const TextMatch m = search.next(text, start, text.size());
    const bool selectedMatch =
        m.start == start && m.end() == end && (m.length > 0 || isEmptyTaken(editor, start));
    if (selectedMatch) {
        if (!replacementFits(editor, request.with))
            return QString();
        const QString inserted = search.replacement(text, m, request.with);
        cursor.insertText(inserted);
        // Upwards the next match is looked for before the replacement.
        const int after = cursor.position();
        if (request.up)
            cursor.setPosition(start);
        editor.setTextCursor(cursor);
        // An empty match replaced is not found again right where it was:
        // after the replacement going down, before it going up.
        takeEmpty(editor, m.length == 0 ? std::optional<int>(request.up ? start : after) : std::nullopt);
        // The text read before is the text before the replacement.
        return findNextIn(editor, search, documentText(editor), request.up);
    }
    return findNextIn(editor, search, text, request.up);
}

QString ReplaceCommand::replaceAll(KuvoEdit &editor, const ReplaceRequest &request)
{
    const TextSearch search(request.what, request.options);
    if (QString why = search.problem(); !why.isEmpty())
        return why;
    TextDocument &document = *editor.document();
    const TextCursor cursor = editor.textCursor();
    const bool inSelection = request.selectionOnly && cursor.hasSelection();
    const int from = inSelection ? cursor.selectionStart() : 0;
    const int to = inSelection ? cursor.selectionEnd() : document.characterCount() - 1;
    const QStringView text = documentText(editor);
    const std::vector<TextMatch> matches = search.all(text, from, to);
    // Nothing to replace is said as such, without a question about what
    // would have replaced it.
    if (matches.empty())
        return notFoundText();
    if (!replacementFits(editor, request.with))
        return QString();
    const int before = document.characterCount();
    const ReplaceAllResult result = kuvo::replaceAll(document, search, request.with, text, matches);
    TextCursor after = editor.textCursor();
    if (inSelection) {
        // The selection still holds what it held, replaced.
        after.setPosition(from);
        after.setPosition(to + document.characterCount() - before, TextCursor::KeepAnchor);
    } else {
        after.setPosition(result.end);
    }
    editor.setTextCursor(after);
    editor.ensureCursorVisible();
    takeEmpty(editor, std::nullopt);
    return QStringLiteral("%1 件置換しました").arg(result.count);
}

} // namespace kuvo
