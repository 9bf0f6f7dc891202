#pragma once
// The replace dialog: modeless, for whichever document is active when a
// button is pressed. It holds the texts, the options and the last ten
// search and replacement texts; what its buttons do is ReplaceCommand's.

#include "documents/replace_command.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kuvo {

class KuvoEdit;

class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // activeEditor: the editor of the active document, or nullptr.
    TReplaceDialog(QWidget *parent, std::function<KuvoEdit *()> activeEditor);
    // Shows the dialog without blocking, with the search text selected.
    void Execute();
    void SetFields(const ReplaceFields &fields);
    ReplaceFields Fields() const;
    // F3 and Shift+F3 once this dialog searched last: the next match (up:
    // the previous) in the active document with the dialog's text and
    // options, its other matches tinted. Says what the status line says.
    QString FindAgain(bool up);

    QComboBox *FindText = nullptr, *ReplaceText = nullptr;
    SearchOptionBoxes OptionBoxes;
    QCheckBox *SelectionOnly = nullptr;
    QRadioButton *UpButton = nullptr, *DownButton = nullptr;
    QPushButton *FindNextButton = nullptr, *ReplaceButton = nullptr, *ReplaceAllButton = nullptr,
                *CloseButton = nullptr;
    QLabel *Status = nullptr;

signals:
    // After each button: the texts used went to the top of their lists.
    void fieldsUsed(const ReplaceFields &fields);

private:
    ReplaceChoices choices() const;
    // What the dialog's fields ask for now.
    ReplaceRequest request() const;
    void run(QString (ReplaceCommand::*command)(KuvoEdit &, const ReplaceRequest &));

    std::function<KuvoEdit *()> activeEditor_;
    ReplaceCommand command_;
};

} // namespace kuvo
