#pragma once
// Records which window owns each message box, then lets the scripted
// questions answer it.

#include "platform/questions.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kuvo::test {

class MessageOwners : public Questions {
public:
    explicit MessageOwners(Questions &answers) : answers_(answers), previous_(setQuestions(this)) {}
    ~MessageOwners() override { setQuestions(previous_); }
    MessageOwners(const MessageOwners &) = delete;
    MessageOwners &operator=(const MessageOwners &) = delete;

    // The owners of the message boxes asked so far, in order.
    QList<QWidget *> owners;

    int messageBox(const MessageBoxRequest &r) override
    {
        owners.append(r.owner);
        return answers_.messageBox(r);
    }
    FileDialogAnswer fileDialog(const FileDialogRequest &r) override { return answers_.fileDialog(r); }
    FontDialogAnswer fontDialog(const FontDialogRequest &r) override { return answers_.fontDialog(r); }
    ColorDialogAnswer colorDialog(const ColorDialogRequest &r) override { return answers_.colorDialog(r); }
    bool printDialog(QWidget *owner, QPrinter &printer) override { return answers_.printDialog(owner, printer); }
    int showModal(QDialog &form) override { return answers_.showModal(form); }

private:
    Questions &answers_;
    Questions *previous_;
};

} // namespace kuvo::test
