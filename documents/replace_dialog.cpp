#include "documents/replace_dialog.h"

#include "view/kuvo_edit.h"
#include "platform/error_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kuvo {

namespace {

QComboBox *textBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // The lists are the dialog's to keep: Return finds, it adds nothing.
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completion as one types: the field opens with the last text
    // selected, which Return would take for a completion to accept, and so
    // not find.
    box->setCompleter(nullptr);
    box->setMaxCount(TReplaceDialog::kHistory);
    box->setMinimumContentsLength(28);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QStringList itemsOf(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// The box's text at the top of its list, once, the list kept to its length.
void remember(QComboBox &box)
{
    const QString text = box.currentText();
    if (text.isEmpty())
        return;
    QStringList items = itemsOf(box);
    items.removeAll(text);
    items.prepend(text);
    while (items.size() > TReplaceDialog::kHistory)
        items.removeLast();
    box.clear();
    box.addItems(items);
    box.setCurrentIndex(0);
}

} // namespace

TReplaceDialog::TReplaceDialog(QWidget *parent, std::function<KuvoEdit *()> activeEditor)
    : QDialog(parent), activeEditor_(std::move(activeEditor)), command_(this)
{
    setObjectName(QStringLiteral("ReplaceDialog1"));
    setWindowTitle(QStringLiteral("置換"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *findLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    FindText = textBox(this);
    findLabel->setBuddy(FindText);
    auto *replaceLabel = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
    ReplaceText = textBox(this);
    replaceLabel->setBuddy(ReplaceText);

    MatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    WholeWord = new QCheckBox(QStringLiteral("単語単位(&W)"), this);
    RegularExpression = new QCheckBox(QStringLiteral("正規表現(&E)"), this);
    IgnoreWidth = new QCheckBox(QStringLiteral("全角と半角を区別しない(&H)"), this);
    IgnoreKana = new QCheckBox(QStringLiteral("ひらがなとカタカナを区別しない(&K)"), this);
    SelectionOnly = new QCheckBox(QStringLiteral("選択範囲のみ(&S)"), this);
    auto *direction = new QGroupBox(QStringLiteral("方向"), this);
    UpButton = new QRadioButton(QStringLiteral("上へ(&U)"), direction);
    DownButton = new QRadioButton(QStringLiteral("下へ(&D)"), direction);
    DownButton->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpButton);
    directionLayout->addWidget(DownButton);

    FindNextButton = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    FindNextButton->setDefault(true);
    ReplaceButton = new QPushButton(QStringLiteral("置換(&R)"), this);
    ReplaceAllButton = new QPushButton(QStringLiteral("すべて置換(&A)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton *b : {ReplaceButton, ReplaceAllButton, CloseButton})
        b->setAutoDefault(false);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Two columns: what a match is, then how it is compared and where.
    auto *options = new QGridLayout;
    QCheckBox *const boxes[] = {MatchCase, WholeWord, RegularExpression, IgnoreWidth, IgnoreKana, SelectionOnly};
    for (int i = 0; i < 6; ++i)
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
    setTabOrder(ReplaceText, MatchCase);

    const std::pair<QPushButton *, QString (ReplaceCommand::*)(KuvoEdit &, const ReplaceRequest &)> commands[] = {
        {FindNextButton, &ReplaceCommand::findNext},
        {ReplaceButton, &ReplaceCommand::replace},
        {ReplaceAllButton, &ReplaceCommand::replaceAll},
    };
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
    FindText->lineEdit()->selectAll();
}

void TReplaceDialog::SetFields(const ReplaceFields &fields)
{
    for (auto [box, items] : {std::pair{FindText, &fields.whats}, std::pair{ReplaceText, &fields.withs}}) {
        box->clear();
        box->addItems(items->mid(0, kHistory));
        box->setCurrentIndex(items->isEmpty() ? -1 : 0);
    }
    MatchCase->setChecked(fields.options.matchCase);
    WholeWord->setChecked(fields.options.wholeWord);
    RegularExpression->setChecked(fields.options.regularExpression);
    IgnoreWidth->setChecked(fields.options.ignoreWidth);
    IgnoreKana->setChecked(fields.options.ignoreKana);
    SelectionOnly->setChecked(fields.selectionOnly);
    (fields.up ? UpButton : DownButton)->setChecked(true);
}

ReplaceFields TReplaceDialog::Fields() const
{
    ReplaceFields fields;
    fields.whats = itemsOf(*FindText);
    fields.withs = itemsOf(*ReplaceText);
    fields.options = {.matchCase = MatchCase->isChecked(),
                      .wholeWord = WholeWord->isChecked(),
                      .regularExpression = RegularExpression->isChecked(),
                      .ignoreWidth = IgnoreWidth->isChecked(),
                      .ignoreKana = IgnoreKana->isChecked()};
    fields.selectionOnly = SelectionOnly->isChecked();
    fields.up = UpButton->isChecked();
    return fields;
}

ReplaceRequest TReplaceDialog::request() const
{
    const ReplaceFields fields = Fields();
    ReplaceRequest request;
    request.what = FindText->currentText();
    request.with = ReplaceText->currentText();
    request.options = fields.options;
    request.selectionOnly = fields.selectionOnly;
    request.up = fields.up;
    return request;
}

void TReplaceDialog::run(QString (ReplaceCommand::*command)(KuvoEdit &, const ReplaceRequest &))
{
    KuvoEdit *editor = activeEditor_ ? activeEditor_() : nullptr;
    if (!editor)
        return;
    Status->setText((command_.*command)(*editor, request()));
    remember(*FindText);
    remember(*ReplaceText);
    emit fieldsUsed(Fields());
}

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
