/*
 * Builds a modeless dialog that does no searching itself: a click on FindNext emits find(), and
 * the listener reads the text and direction through the accessors. Cancel only hides the dialog,
 * so both are still there at the next Execute().
 */
#include "platform/find_dialog.h"

#include "platform/fonts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kuvo {

// The buttons exclude each other because they share the box as parent. Both out pointers are
// written without a check, so they must not be null.
QGroupBox *newDirectionBox(QWidget *parent, QRadioButton **up, QRadioButton **down)
{
    auto *box = new QGroupBox(QStringLiteral("方向"), parent);
    *up = new QRadioButton(QStringLiteral("上へ(&U)"), box);
    *down = new QRadioButton(QStringLiteral("下へ(&D)"), box);
    (*down)->setChecked(true);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(*up);
    layout->addWidget(*down);
    return box;
}

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    Edit = new QLineEdit(this);
    label->setBuddy(Edit);
    WholeWord = new QCheckBox(QStringLiteral("単語単位で探す(&W)"), this);
    MatchCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    WholeWord->setEnabled(false);
    MatchCase->setEnabled(false);
    auto *direction = newDirectionBox(this, &UpButton, &DownButton);
    FindNext = new QPushButton(QStringLiteral("次を検索(&F)"), this);
    FindNext->setDefault(true);
    // The text starts empty and textChanged has not fired yet, so the first state is set by hand.
    FindNext->setEnabled(false);
    Cancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(Edit, 0, 1, 1, 2);
    grid->addWidget(FindNext, 0, 3);
    grid->addWidget(WholeWord, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(Cancel, 1, 3);
    grid->addWidget(MatchCase, 2, 0, 1, 2);

    // textChanged also fires for changes made by code, so SetFindText() updates the button too.
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString &t) { FindNext->setEnabled(!t.isEmpty()); });
    connect(FindNext, &QPushButton::clicked, this, &TFindDialog::find);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
}

QString TFindDialog::FindText() const { return Edit->text(); }
void TFindDialog::SetFindText(const QString &text) { Edit->setText(text); }
bool TFindDialog::Down() const { return DownButton->isChecked(); }

// Checking one button unchecks the other; unchecking the checked one of an exclusive pair would
// have no effect.
void TFindDialog::SetDown(bool down)
{
    (down ? DownButton : UpButton)->setChecked(true);
}

} // namespace kuvo
