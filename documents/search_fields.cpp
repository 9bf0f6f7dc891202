/*
 * Builds the editable history boxes and the option check boxes, and moves their contents in and
 * out. A box's own item list is the history: historyOf reads it, setHistory replaces it, and
 * rememberText uses both to bring the current text to the top.
 */
#include "documents/search_fields.h"

#include <QCheckBox>
#include <QComboBox>

namespace kuvo {

QComboBox *newHistoryBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // The lists are the dialog's to keep: Return finds, it adds nothing.
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completion as one types: the field opens with the last text
    // selected, which Return would take for a completion to accept, and so
    // not find.
    box->setCompleter(nullptr);
    box->setMaxCount(kSearchHistory);
    // Together with the size policy this sets the width, so a long remembered text does not
    // stretch the dialog.
    box->setMinimumContentsLength(28);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QStringList historyOf(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

void setHistory(QComboBox &box, const QStringList &texts)
{
    box.clear();
    box.addItems(texts.mid(0, kSearchHistory));
    box.setCurrentIndex(texts.isEmpty() ? -1 : 0);
}

void rememberText(QComboBox &box)
{
    const QString text = box.currentText();
    if (text.isEmpty())
        return;
    QStringList items = historyOf(box);
    // Removing before prepending keeps a text from standing twice: with a, b, c listed and b in
    // the box the list becomes b, a, c. A new text on a full list pushes out the last one, cut off
    // in setHistory.
    items.removeAll(text);
    items.prepend(text);
    setHistory(box, items);
}

// The parent owns the boxes; copies of this struct point at the same widgets.
SearchOptionBoxes::SearchOptionBoxes(QWidget *parent)
{
    const auto box = [parent](const QString &text, const char *name) {
        auto *b = new QCheckBox(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    MatchCase = box(QStringLiteral("大文字と小文字を区別する(&C)"), "MatchCase");
    WholeWord = box(QStringLiteral("単語単位(&W)"), "WholeWord");
    RegularExpression = box(QStringLiteral("正規表現(&E)"), "RegularExpression");
    IgnoreWidth = box(QStringLiteral("全角と半角を区別しない(&H)"), "IgnoreWidth");
    IgnoreKana = box(QStringLiteral("ひらがなとカタカナを区別しない(&K)"), "IgnoreKana");
}

// Needs the boxes made by the constructor with a parent; a default-constructed struct holds null
// pointers.
SearchOptions SearchOptionBoxes::options() const
{
    return {.matchCase = MatchCase->isChecked(),
            .wholeWord = WholeWord->isChecked(),
            .regularExpression = RegularExpression->isChecked(),
            .ignoreWidth = IgnoreWidth->isChecked(),
            .ignoreKana = IgnoreKana->isChecked()};
}

void SearchOptionBoxes::setOptions(const SearchOptions &options)
{
    MatchCase->setChecked(options.matchCase);
    WholeWord->setChecked(options.wholeWord);
    RegularExpression->setChecked(options.regularExpression);
    IgnoreWidth->setChecked(options.ignoreWidth);
    IgnoreKana->setChecked(options.ignoreKana);
}

} // namespace kuvo
