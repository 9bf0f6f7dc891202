/*
 * Builds a modeless window whose find and replace buttons go through run(): it fetches the active
 * editor, turns the widgets into a request, lets command_ act on the editor and shows the line
 * that comes back in Status. The widgets are the one store of texts and choices, so request() and
 * Fields() read them afresh and SetFields() writes them. After a button's command the texts used
 * move up in their lists, and then fieldsUsed carries the new state out. FindAgain searches with
 * the same request but leaves the lists and the signal alone.
 */
#include "documents/replace_dialog.h"

#include "view/kuvo_edit.h"
#include "platform/error_box.h"
#include "platform/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kuvo {

TReplaceDialog::TReplaceDialog(QWidget *parent, std::function<KuvoEdit *()> activeEditor)
    : QDialog(parent), activeEditor_(std::move(activeEditor)), command_(this)
{
    setObjectName(QStringLiteral("ReplaceDialog1"));
    setWindowTitle(QStringLiteral("置換"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *findLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    FindText = newHistoryBox(this);
    findLabel->setBuddy(FindText);
    auto *replaceLabel = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
    ReplaceText = newHistoryBox(this);
    replaceLabel->setBuddy(ReplaceText);

    OptionBoxes = SearchOptionBoxes(this);
    SelectionOnly = new QCheckBox(QStringLiteral("選択範囲のみ(&S)"), this);
    auto *direction = newDirectionBox(this, &UpButton, &DownButton);

    FindNextButton = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    FindNextButton->setDefault(true);
    ReplaceButton = new QPushButton(QStringLiteral("置換(&R)"), this);
    ReplaceAllButton = new QPushButton(QStringLiteral("すべて置換(&A)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    // A dialog's push buttons are auto-default: one with the focus would take Return over from the
    // find button.
    for (QPushButton *b : {ReplaceButton, ReplaceAllButton, CloseButton})
        b->setAutoDefault(false);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Two columns: what a match is, then how it is compared and where.
    auto *options = new QGridLayout;
    const auto compare = OptionBoxes.all();
    QList<QCheckBox *> boxes(compare.begin(), compare.end());
    boxes << SelectionOnly;
    // Fills column by column, three boxes each: index 4 lands in row 1 of the second column,
    // SelectionOnly at index 5 below it.
    for (int i = 0; i < boxes.size(); ++i)
        options->addWidget(boxes[i], i % 3, i / 3);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {FindNextButton, ReplaceButton, ReplaceAllButton, CloseButton})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindText, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(ReplaceText, 1, 1);
    grid->addLayout(options, 2, 0, 1, 2);
    grid->addWidget(direction, 3, 0, 1, 2);
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->addWidget(Status, 4, 0, 1, 3);

    // Tab goes from the search text to the replacement, then on down.
    setTabOrder(FindText, ReplaceText);
    setTabOrder(ReplaceText, OptionBoxes.MatchCase);

    const std::pair<QPushButton *, QString (ReplaceCommand::*)(KuvoEdit &, const ReplaceRequest &)> commands[] = {
        {FindNextButton, &ReplaceCommand::findNext},
        {ReplaceButton, &ReplaceCommand::replace},
        {ReplaceAllButton, &ReplaceCommand::replaceAll},
    };
    // command is copied into the handler, because the commands array is gone once the constructor
    // returns.
    for (const auto &[button, command] : commands)
        connect(button, &QPushButton::clicked, this, [this, command] { guarded([&] { run(command); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);
}

void TReplaceDialog::Execute()
{
    Status->clear();
    show();
    raise();
    activateWindow();
    FindText->setFocus(Qt::ActiveWindowFocusReason);
    // lineEdit() is there because newHistoryBox made the box editable.
    FindText->lineEdit()->selectAll();
}

void TReplaceDialog::SetFields(const ReplaceFields &fields)
{
    setHistory(*FindText, fields.whats);
    setHistory(*ReplaceText, fields.withs);
    OptionBoxes.setOptions(fields.options);
    SelectionOnly->setChecked(fields.selectionOnly);
    (fields.up ? UpButton : DownButton)->setChecked(true);
}

ReplaceChoices TReplaceDialog::choices() const
{
    return {.options = OptionBoxes.options(), .selectionOnly = SelectionOnly->isChecked(), .up = UpButton->isChecked()};
}

ReplaceFields TReplaceDialog::Fields() const
{
    ReplaceFields fields;
    // Assigns the base part alone; the two lists are filled below.
    static_cast<ReplaceChoices &>(fields) = choices();
    fields.whats = historyOf(*FindText);
    fields.withs = historyOf(*ReplaceText);
    return fields;
}

ReplaceRequest TReplaceDialog::request() const
{
    ReplaceRequest request;
    static_cast<ReplaceChoices &>(request) = choices();
    request.what = FindText->currentText();
    request.with = ReplaceText->currentText();
    return request;
}

// Does nothing at all without an active editor: Status keeps its line and no signal goes out.
// Otherwise the lists are updated before the signal, so that the Fields() it carries hold the used
// texts first; an empty text is not added.
void TReplaceDialog::run(QString (ReplaceCommand::*command)(KuvoEdit &, const ReplaceRequest &))
{
    KuvoEdit *editor = activeEditor_ ? activeEditor_() : nullptr;
    if (!editor)
        return;
    Status->setText((command_.*command)(*editor, request()));
    rememberText(*FindText);
    rememberText(*ReplaceText);
    emit fieldsUsed(Fields());
}

// The direction is overridden in a copy of the request, so the radio buttons keep the user's
// choice. Without an active editor the result is empty and Status stays as it was.
QString TReplaceDialog::FindAgain(bool up)
{
    KuvoEdit *editor = activeEditor_ ? activeEditor_() : nullptr;
    if (!editor)
        return QString();
    ReplaceRequest again = request();
    again.up = up;
    Status->setText(command_.findNext(*editor, again));
    // An expression that is not one tints nothing.
    editor->setHighlightedText(again.what, again.options);
    return Status->text();
}

} // namespace kuvo
