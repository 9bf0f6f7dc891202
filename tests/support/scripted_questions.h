#pragma once
// Questions answered from a script. Every question asked is recorded; one that
// the test did not script fails the test and gets a refusing answer, so nothing
// ever waits for a click.

#include "platform/questions.h"

#include <QList>
#include <deque>
#include <functional>

namespace kuvo::test {

enum class QuestionKind { Message, File, Font, Colour, Print, Modal };

struct AskedQuestion {
    QuestionKind kind;
    QString text;  // message text, or the modal form's caption
    QString title; // message or dialog title
    unsigned type = 0;
    FileDialogRequest file;
};

class ScriptedQuestions : public Questions {
public:
    ScriptedQuestions();  // installs itself
    ~ScriptedQuestions() override; // uninstalls; unanswered scripts fail the test

    // Each expectation answers the next question of its kind, in order.
    void answerMessage(int answer);
    // Answers with what answer returns; it runs while the message is open
    // (as another program or the user could act meanwhile).
    void answerMessage(std::function<int(const MessageBoxRequest &)> answer);
    void answerFile(std::function<FileDialogAnswer(const FileDialogRequest &)> answer);
    // Confirms the dialog with that name and type, and the encoding and
    // line ends it offered as they were, or format.
    void answerFile(const QString &fileName, int filterIndex = 1,
                    std::optional<TextFormat> format = std::nullopt);
    void cancelFile();
    void answerFont(std::function<FontDialogAnswer(const FontDialogRequest &)> answer);
    void answerColour(std::function<ColorDialogAnswer(const ColorDialogRequest &)> answer);
    void answerPrint(std::function<bool(QPrinter &)> answer);
    // The form is shown (not run modally); the script works its controls and returns its result.
    void answerModal(std::function<int(QDialog &)> answer);

    const QList<AskedQuestion> &asked() const { return asked_; }
    // Messages asked so far, as "title: text".
    QStringList messages() const;
    int pending() const { return int(script_.size()); }

    int messageBox(const MessageBoxRequest &request) override;
    FileDialogAnswer fileDialog(const FileDialogRequest &request) override;
    FontDialogAnswer fontDialog(const FontDialogRequest &request) override;
    ColorDialogAnswer colorDialog(const ColorDialogRequest &request) override;
    bool printDialog(QWidget *owner, QPrinter &printer) override;
    int showModal(QDialog &form) override;

private:
    struct Step {
        QuestionKind kind;
        std::function<void(void *request, void *answer)> run;
    };
    bool take(QuestionKind kind, const QString &what, void *request, void *answer);

    std::deque<Step> script_;
    QList<AskedQuestion> asked_;
    Questions *previous_;
};

} // namespace kuvo::test
