#pragma once
// The find dialog: modeless, a find text, a direction, and the match-case and
// whole-word boxes shown but disabled. Each press of "次を検索" raises find().

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuvo {

// The group "方向" with 上へ(&U) and 下へ(&D) side by side, down checked, as
// the find dialog and the replace dialog show it.
QGroupBox *newDirectionBox(QWidget *parent, QRadioButton **up, QRadioButton **down);

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent);
    // Shows the dialog without blocking; brings it forward when already shown.
    void Execute();
    QString FindText() const;
    void SetFindText(const QString &text);
    // The direction: down (frDown) or up.
    bool Down() const;
    void SetDown(bool down);

    QLineEdit *Edit = nullptr;
    QRadioButton *UpButton = nullptr, *DownButton = nullptr;
    QCheckBox *WholeWord = nullptr, *MatchCase = nullptr;
    QPushButton *FindNext = nullptr, *Cancel = nullptr;

signals:
    void find();
};

} // namespace kuvo
