#pragma once
// What the replace dialog's buttons do to a document's editor: find the next
// match (round the end and on from the other one), replace the selected
// match and select the next, replace all of them in the document or the
// selection as one undo step. Each says in a line what came of it, for the
// dialog's status line; the only question asked (a replacement the
// document's encoding cannot hold) goes through platform/questions.h.

#include "documents/search_fields.h"
#include "text/text_search.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kuvo {

class KuvoEdit;

// How the replace dialog searches, apart from its texts: what it asks for
// with each press and what it keeps between uses.
struct ReplaceChoices {
    SearchOptions options;
    bool selectionOnly = false; // replace all within the selection
    bool up = false;
    friend bool operator==(const ReplaceChoices &, const ReplaceChoices &) = default;
};

struct ReplaceRequest : ReplaceChoices {
    QString what;
    QString with;
};

// What the replace dialog keeps between uses: its texts, newest first, and
// its choices.
struct ReplaceFields : ReplaceChoices {
    QStringList whats;
    QStringList withs;
    friend bool operator==(const ReplaceFields &, const ReplaceFields &) = default;
};

class ReplaceCommand {
public:
    // owner: the window the question belongs to.
    explicit ReplaceCommand(QWidget *owner) : owner_(owner) {}

    // Selects the next match (the previous one, upwards). The status line's
    // text: empty when found on this side of the document's end.
    QString findNext(KuvoEdit &editor, const ReplaceRequest &request);
    // Replaces the selection when it is a match, then selects the next one.
    QString replace(KuvoEdit &editor, const ReplaceRequest &request);
    // Replaces every match in one undo step; says how many.
    QString replaceAll(KuvoEdit &editor, const ReplaceRequest &request);

    // What the commands say when there is no match.
    static const QString &notFoundText();

private:
    // False, with the question asked, when the editor's encoding cannot
    // hold the replacement.
    bool replacementFits(const KuvoEdit &editor, const QString &with) const;
    // findNext in text, the editor's text as it is now.
    QString findNextIn(KuvoEdit &editor, const TextSearch &search, QStringView text, bool up);

    QWidget *owner_;
    // Where an empty match was just selected or replaced, and in which
    // editor: not taken again there, and nowhere else.
    QPointer<KuvoEdit> emptyIn_;
    std::optional<int> emptyAt_;
    bool isEmptyTaken(const KuvoEdit &editor, int at) const;
    void takeEmpty(KuvoEdit &editor, std::optional<int> at);
};

} // namespace kuvo
