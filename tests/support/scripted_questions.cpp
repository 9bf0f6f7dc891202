/*
 * Answers the program's dialogs from a script, so tests run with nobody at the screen. A test
 * queues steps in the order it expects the questions, each a kind with a callback. When a question
 * comes, its method logs it in asked_, prepares a fallback answer and passes both request and
 * answer to take(), which lets the front step overwrite the fallback. A question out of order, or
 * a step still queued at destruction, becomes a test failure.
 */
#include "support/scripted_questions.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace kuvo::test {

namespace {
const char *nameOf(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::Message: return "message box";
    case QuestionKind::File: return "file dialog";
    case QuestionKind::Font: return "font dialog";
    case QuestionKind::Colour: return "colour dialog";
    case QuestionKind::Print: return "print dialog";
    case QuestionKind::Modal: return "modal form";
    }
    return "?";
}
} // namespace

// Installs itself at once and keeps what setQuestions() returned, which the destructor puts back.
// Objects of this class can therefore nest, provided they are destroyed in reverse order.
ScriptedQuestions::ScriptedQuestions() : previous_(setQuestions(this)) {}

ScriptedQuestions::~ScriptedQuestions()
{
    setQuestions(previous_);
    for (const Step &s : script_)
        ADD_FAILURE() << "a scripted " << nameOf(s.kind) << " was never asked";
}

QStringList ScriptedQuestions::messages() const
{
    QStringList out;
    for (const AskedQuestion &q : asked_)
        if (q.kind == QuestionKind::Message)
            out << q.title + QStringLiteral(": ") + q.text;
    return out;
}

// The kind check is what makes the untyped pointers usable: each queued callback casts them to the
// types that the asking method of the same kind passes. On a mismatch the step stays queued and
// the fallback answer stands. With a font step in front, a message box reports "next scripted:
// font dialog" and the font step still waits for its turn.
bool ScriptedQuestions::take(QuestionKind kind, const QString &what, void *request, void *answer)
{
    if (script_.empty() || script_.front().kind != kind) {
        ADD_FAILURE() << "unscripted " << nameOf(kind) << ": " << what.toStdString()
                      << (script_.empty() ? "" : (std::string(" (next scripted: ") + nameOf(script_.front().kind) + ")"));
        return false;
    }
    // Taken off the queue before it runs, because a callback can lead the program to ask again;
    // that inner question must meet the next step, not this one.
    Step step = std::move(script_.front());
    script_.pop_front();
    step.run(request, answer);
    return true;
}

void ScriptedQuestions::answerMessage(int answer)
{
    script_.push_back({QuestionKind::Message, [answer](void *, void *out) { *static_cast<int *>(out) = answer; }});
}

// The callback runs when the question comes, not here, so whatever it captures by reference must
// still exist then.
void ScriptedQuestions::answerMessage(std::function<int(const MessageBoxRequest &)> answer)
{
    script_.push_back({QuestionKind::Message, [answer](void *in, void *out) {
                           *static_cast<int *>(out) = answer(*static_cast<MessageBoxRequest *>(in));
                       }});
}

void ScriptedQuestions::answerFile(std::function<FileDialogAnswer(const FileDialogRequest &)> answer)
{
    script_.push_back({QuestionKind::File, [answer](void *in, void *out) {
                           *static_cast<FileDialogAnswer *>(out) = answer(*static_cast<FileDialogRequest *>(in));
                       }});
}

void ScriptedQuestions::answerFile(const QString &fileName, int filterIndex, std::optional<TextFormat> format)
{
    // Captures by value, so the caller's arguments need not outlive this call. The leading true
    // marks the dialog as accepted.
    answerFile([=](const FileDialogRequest &) { return FileDialogAnswer{true, fileName, filterIndex, format}; });
}

void ScriptedQuestions::cancelFile()
{
    // Gives the same answer as the fallback in fileDialog(), but as an expected step, so the
    // question is not reported as a failure. The filter index stays as requested.
    answerFile([](const FileDialogRequest &r) { return FileDialogAnswer{false, QString(), r.filterIndex}; });
}

void ScriptedQuestions::answerFont(std::function<FontDialogAnswer(const FontDialogRequest &)> answer)
{
    script_.push_back({QuestionKind::Font, [answer](void *in, void *out) {
                           *static_cast<FontDialogAnswer *>(out) = answer(*static_cast<FontDialogRequest *>(in));
                       }});
}

void ScriptedQuestions::answerColour(std::function<ColorDialogAnswer(const ColorDialogRequest &)> answer)
{
    script_.push_back({QuestionKind::Colour, [answer](void *in, void *out) {
                           *static_cast<ColorDialogAnswer *>(out) = answer(*static_cast<ColorDialogRequest *>(in));
                       }});
}

void ScriptedQuestions::answerPrint(std::function<bool(QPrinter &)> answer)
{
    script_.push_back({QuestionKind::Print, [answer](void *in, void *out) {
                           *static_cast<bool *>(out) = answer(*static_cast<QPrinter *>(in));
                       }});
}

// The callback receives the dialog itself, so it can work the controls before returning the result
// code that showModal() passes on.
void ScriptedQuestions::answerModal(std::function<int(QDialog &)> answer)
{
    script_.push_back({QuestionKind::Modal, [answer](void *in, void *out) {
                           *static_cast<int *>(out) = answer(*static_cast<QDialog *>(in));
                       }});
}

int ScriptedQuestions::messageBox(const MessageBoxRequest &request)
{
    // Logged before the script is consulted, so unscripted questions appear in messages() too, and
    // an outer question comes before those its callback provokes.
    asked_.append({QuestionKind::Message, request.text, request.title, request.type, {}});
    // An unscripted box gets OK if that is its only button, and Cancel otherwise.
    int answer = request.buttons() == MB_OK ? IDOK : IDCANCEL;
    take(QuestionKind::Message, request.title + QStringLiteral(": ") + request.text,
         const_cast<MessageBoxRequest *>(&request), &answer);
    return answer;
}

FileDialogAnswer ScriptedQuestions::fileDialog(const FileDialogRequest &request)
{
    asked_.append({QuestionKind::File, QString(), request.title, 0, request});
    FileDialogAnswer answer{false, QString(), request.filterIndex};
    // The joined filters only identify the dialog in a failure report. The const_cast gets the
    // request through take()'s untyped pointer; the callback sees it as const again.
    take(QuestionKind::File, request.filters.join(u'|'), const_cast<FileDialogRequest *>(&request), &answer);
    return answer;
}

FontDialogAnswer ScriptedQuestions::fontDialog(const FontDialogRequest &request)
{
    asked_.append({QuestionKind::Font, request.font.family(), QString(), 0, {}});
    // The fallback is a cancelled dialog that hands back the font and colour it was given.
    FontDialogAnswer answer{false, request.font, request.color};
    take(QuestionKind::Font, request.font.family(), const_cast<FontDialogRequest *>(&request), &answer);
    return answer;
}

ColorDialogAnswer ScriptedQuestions::colorDialog(const ColorDialogRequest &request)
{
    asked_.append({QuestionKind::Colour, request.color.name(), QString(), 0, {}});
    ColorDialogAnswer answer{false, request.color};
    take(QuestionKind::Colour, request.color.name(), const_cast<ColorDialogRequest *>(&request), &answer);
    return answer;
}

bool ScriptedQuestions::printDialog(QWidget *, QPrinter &printer)
{
    asked_.append({QuestionKind::Print, QString(), QString(), 0, {}});
    bool answer = false;
    // The printer goes in as the request and is not const, so a callback can set it up as a user
    // would before accepting.
    take(QuestionKind::Print, QString(), &printer, &answer);
    return answer;
}

int ScriptedQuestions::showModal(QDialog &form)
{
    asked_.append({QuestionKind::Modal, form.windowTitle(), form.windowTitle(), 0, {}});
    // Without a matching step the form counts as rejected.
    int answer = QDialog::Rejected;
    take(QuestionKind::Modal, form.windowTitle(), &form, &answer);
    return answer;
}

} // namespace kuvo::test
