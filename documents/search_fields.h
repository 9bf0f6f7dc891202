#pragma once
// What the replace dialog and the find-in-files dialog have in common: text
// boxes whose drop-down lists keep the last texts used, newest first, and
// the five check boxes that say how a text is compared.

#include "text/text_search.h"

#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QWidget;

namespace kuvo {

// How many texts each list keeps.
constexpr int kSearchHistory = 10;

// An editable box whose list is the dialog's to keep: Return presses the
// dialog's default button and adds nothing.
QComboBox *newHistoryBox(QWidget *parent);
QStringList historyOf(const QComboBox &box);
// The list given (the first kSearchHistory), its first text in the box.
void setHistory(QComboBox &box, const QStringList &texts);
// The box's text at the top of its list, once, the list kept to its length.
void rememberText(QComboBox &box);

// The option check boxes, created in tab order with their captions and keys.
struct SearchOptionBoxes {
    SearchOptionBoxes() = default;
    explicit SearchOptionBoxes(QWidget *parent);

    SearchOptions options() const;
    void setOptions(const SearchOptions &options);
    // In tab order, as laid out in columns of three.
    std::array<QCheckBox *, 5> all() const
    {
        return {MatchCase, WholeWord, RegularExpression, IgnoreWidth, IgnoreKana};
    }

    QCheckBox *MatchCase = nullptr, *WholeWord = nullptr, *RegularExpression = nullptr, *IgnoreWidth = nullptr,
              *IgnoreKana = nullptr;
};

// What the find-in-files dialog keeps between uses: its texts, newest
// first, and its options.
struct FindInFilesFields {
    QStringList texts;
    QStringList folders;
    QStringList patterns;
    SearchOptions options;
    friend bool operator==(const FindInFilesFields &, const FindInFilesFields &) = default;
};

} // namespace kuvo
