// The platform seams the forms rely on: handles and BM_CLICK, dropped files
// routed through Dispatch, the error guard.

#include "app/main_window.h"
#include "platform/error_box.h"
#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/questions.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QFontInfo>
#include <QFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include "platform/fonts.h"
#include <QPushButton>
#include <QUrl>

namespace kuvo::test {
namespace {

// Exercises the Win32-style layer that the forms call, as it runs on Qt: window handles and
// messages, dialog filter strings, error boxes, fonts, translated buttons, modal dialogs and file
// drops. The simpler tests call one helper and compare its result. Tests that open a real dialog
// through QtQuestions first queue a zero-delay timer; its lambda runs inside the dialog's own
// event loop, inspects and closes it, and hands findings back through captured locals. The guard
// test uses ScriptedQuestions instead, so no box needs closing. The drop test starts the
// application through its fixture and sends messages to Form2.
TEST(Handles, BmClickPressesALiveButtonAndIgnoresDeadOrZeroHandles)
{
    int clicks = 0;
    auto *button = new QPushButton;
    button->hide(); // hidden buttons are pressed all the same
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Kept as a plain value so that it can still be sent to after the button is deleted.
    const HWND handle = Handle(button);
    EXPECT_EQ(Handle(button), handle);
    SendMessage(handle, BM_CLICK);
    EXPECT_EQ(clicks, 1);
    delete button;
    SendMessage(handle, BM_CLICK);
    SendMessage(0, BM_CLICK);
    EXPECT_EQ(clicks, 1);
    // A stale handle must look up to null, not to a dangling widget pointer.
    EXPECT_EQ(FindWidget(handle), nullptr);
}

// Each pattern shows once, and the file dialog (which reads the space-separated
// patterns in the last parentheses) lets through the names it should.
TEST(FileDialogFilters, PatternsShowOnceAndAllFilesMeansAllFiles)
{
    // One filter in "label|patterns" form, the text the dialog should show for it, and file names
    // its patterns must accept or refuse.
    struct Case {
        const char *filter, *shown;
        QStringList matched, refused;
    };
    const Case cases[] = {
        {"テキストファイル(*.txt)|*.txt", "テキストファイル(*.txt)", {"a.txt"}, {"a.doc", "txt"}},
        {"HTMLファイル(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml", "HTMLファイル(*.html *.htm *.shtml)",
         {"a.html", "a.htm", "a.shtml"}, {"a.txt"}},
        {"すべてのファイル|*.*", "すべてのファイル (*)", {"a.txt", "README", "Makefile"}, {}},
        {"JPEG イメージファイル (*.jpg)|*.jpg;*.jpeg", "JPEG イメージファイル (*.jpg *.jpeg)", {"a.jpg", "b.jpeg"}, {"a.png"}},
        {"Bitmapで保存(*.bmp)|*.bmp", "Bitmapで保存(*.bmp)", {"a.bmp"}, {"a.jpg"}},
    };
    for (const Case &c : cases) {
        // The patterns after the bar win over those in the label: "(*.jpg)|*.jpg;*.jpeg" becomes
        // "(*.jpg *.jpeg)". A label without parentheses gains them, and *.* turns into a lone *.
        const QString shown = qtFilterOf(QString::fromUtf8(c.filter));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        // For "テキストファイル(*.txt)", mid leaves "*.txt)" and chopped removes the closing parenthesis.
        const QString inParentheses = shown.mid(shown.lastIndexOf(u'(') + 1).chopped(1);
        auto matches = [&](const QString &name) {
            // The converted wildcard is anchored to the whole name, so "txt" does not match *.txt.
            // README matches * but would fail *.*, which demands a dot.
            for (const QString &p : inParentheses.split(u' ', Qt::SkipEmptyParts))
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                    return true;
            return false;
        };
        for (const QString &name : c.matched)
            EXPECT_TRUE(matches(name)) << c.filter << " " << name.toStdString();
        for (const QString &name : c.refused)
            EXPECT_FALSE(matches(name)) << c.filter << " " << name.toStdString();
    }
}

TEST(ErrorBox, FullStopRule)
{
    // Pairs of message and expected box text. The last row ends in ')' (0x29), which also sorts
    // before '.' (0x2E), and stays unchanged.
    const std::pair<QString, QString> cases[] = {
        {u"done"_qs, u"done."_qs},
        {u"done."_qs, u"done."_qs},
        {u"what?"_qs, u"what?."_qs}, // '?' sorts after '.'
        {u"a-"_qs, u"a-"_qs},        // '-' sorts before '.'
        {QString(), QString()},
        // Japanese ends as Japanese sentences do.
        {u"ファイル a は開けません"_qs, u"ファイル a は開けません。"_qs},
        {u"'abc' は整数ではありません"_qs, u"'abc' は整数ではありません。"_qs},
        {u"書けません。"_qs, u"書けません。"_qs},
        {u"本当ですか？"_qs, u"本当ですか？"_qs},
        {u"ファイル a は開けません (ファイルがありません)"_qs, u"ファイル a は開けません (ファイルがありません)"_qs},
    };
    for (const auto &[message, shown] : cases)
        EXPECT_EQ(errorBoxText(message), shown) << message.toStdString();
}

TEST(ErrorBox, GuardReportsAndTheProgramGoesOn)
{
    ScriptedQuestions questions;
    // The answer is set beforehand because the box is asked for inside guarded, before that call
    // returns.
    questions.answerMessage(IDOK);
    bool after = false;
    // False tells the caller that the action threw; the exception itself must not leave guarded,
    // or the lines below would not run.
    EXPECT_FALSE(guarded([] { throw EFCreateError(u"/x/y"_qs); }));
    after = true;
    EXPECT_TRUE(after);
    // ASSERT stops the test here, since first() on an empty list is invalid.
    ASSERT_EQ(questions.asked().size(), 1);
    EXPECT_EQ(questions.asked().first().title, u"KUVO TEXT EDITOR"_qs);
    EXPECT_EQ(questions.asked().first().text, u"ファイル /x/y を作成できません。"_qs);
    EXPECT_EQ(questions.asked().first().type, unsigned(MB_OK | MB_ICONERROR));
}

TEST(Fonts, WindowsJapaneseFacesShowInstalledJapaneseFaces)
{
    for (const QString &face : {kPGothic, kGothic}) {
        // QFontInfo describes the font Qt actually picked, which may differ from the face
        // requested, so the result depends on the fonts installed.
        const QFontInfo info(QFont(face, 12));
        EXPECT_TRUE(info.family().contains(u"CJK"_qs) || info.family().contains(u"Gothic"_qs))
            << face.toStdString() << " -> " << info.family().toStdString();
        // A family name alone does not prove the glyphs exist, so one hiragana letter is looked up
        // too.
        EXPECT_TRUE(QFontMetrics(QFont(face, 12)).inFont(QChar(u'あ'))) << face.toStdString();
    }
}

TEST(Translations, QtsOwnButtonsSpeakJapanese)
{
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), u"キャンセル"_qs);
    // Only the start is compared, which leaves room for a shortcut suffix such as (&Y).
    EXPECT_TRUE(box.button(QDialogButtonBox::Yes)->text().startsWith(u"はい"_qs))
        << box.button(QDialogButtonBox::Yes)->text().toStdString();
}

// A file name is shown as it is, never read as markup.
TEST(MessageBoxes, ShowTheirTextAsPlainText)
{
    const QString text = u"ファイル <h1>BIG<i>x は開けません。"_qs;
    QString shown;
    // Starts at a value other than the expected one, so the test fails if the lambda never reads
    // the box.
    Qt::TextFormat format = Qt::AutoText;
    // Must be queued before messageBox, which blocks until the box is closed.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda; the test body carries on.
        ASSERT_NE(box, nullptr);
        shown = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    QtQuestions real;
    EXPECT_EQ(real.messageBox({nullptr, text, u"KUVO TEXT EDITOR"_qs, MB_OK}), IDOK);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
}

// The real save dialog offers the encoding and the line ends in two lists
// of its own, starting with the ones asked.
TEST(FileDialogs, TheSaveDialogOffersEncodingAndLineEnds)
{
    QTemporaryDir dir;
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *encoding = dialog->findChild<QComboBox *>(u"encoding"_qs);
        auto *lineEnd = dialog->findChild<QComboBox *>(u"lineEnd"_qs);
        ASSERT_TRUE(encoding && lineEnd);
        EXPECT_TRUE(encoding->isVisible());
        for (int i = 0; i < encoding->count(); ++i)
            offered << encoding->itemText(i);
        EXPECT_EQ(encoding->currentText(), u"EUC-JP"_qs);
        EXPECT_EQ(lineEnd->currentText(), u"CR"_qs);
        // Both lists move away from their starting entries, so the final format check cannot pass
        // by echoing the request.
        encoding->setCurrentIndex(encoding->findText(u"UTF-16BE"_qs));
        lineEnd->setCurrentIndex(lineEnd->findText(u"LF"_qs));
        dialog->selectFile(dir.filePath(u"chosen.txt"_qs));
        // The call goes through QDialog because accept is protected in QFileDialog; being virtual,
        // it still runs the derived version.
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, which takes the name
    });
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.filters = {u"テキストファイル(*.txt)|*.txt"_qs};
    request.initialDir = dir.path();
    request.format = TextFormat{TextEncoding::EucJp, LineEnd::Cr};
    QtQuestions real;
    const FileDialogAnswer answer = real.fileDialog(request);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(offered, QStringList({u"Shift-JIS"_qs, u"UTF-8"_qs, u"UTF-8 (BOM付き)"_qs, u"UTF-16LE"_qs,
                                    u"UTF-16LE (BOMなし)"_qs, u"UTF-16BE"_qs, u"UTF-16BE (BOMなし)"_qs, u"EUC-JP"_qs,
                                    u"ISO-2022-JP"_qs}));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(answer.format, (TextFormat{TextEncoding::Utf16Be, LineEnd::Lf}));
}

// The real save dialog starts in the folder asked and, where its caller
// asks about replacing a file itself, does not ask too: an existing file is
// taken at once.
TEST(FileDialogs, TheSaveDialogLeavesTheReplaceQuestionToACallerThatAsks)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"existing.txt"_qs);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "the dialog asks" : "the caller asks");
        // Begins as the opposite of what is expected, so a lambda that never ran is noticed.
        bool asks = !ask;
        QString folder;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            folder = dialog->directory().absolutePath();
            // Accepting an existing name here would raise a second modal question with nothing
            // queued to answer it, so this round cancels and expects accepted to be false.
            if (asks) {
                dialog->reject();
                return;
            }
            dialog->selectFile(existing);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, which takes the name
        });
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.filters = {u"テキストファイル(*.txt)|*.txt"_qs};
        request.initialDir = dir.path();
        request.askBeforeReplacing = ask;
        QtQuestions real;
        const FileDialogAnswer answer = real.fileDialog(request);
        EXPECT_EQ(asks, ask);
        EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
        EXPECT_EQ(answer.accepted, !ask);
        if (!ask) {
            EXPECT_EQ(answer.fileName, existing);
        }
    }
}

class DropTest : public AppFixture {};

TEST_F(DropTest, DroppedFilesReachTheHandlerThroughDispatchAndTheDropIsReleased)
{
    start();
    QStringList paths;
    // Dropped in reverse alphabetical order, so a.txt in front shows that drop order counts;
    // sorting would leave b.txt last.
    for (const char *name : {"b.txt", "a.txt"}) {
        QFile f(pathIn(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
        paths << f.fileName();
    }
    // Counted before MakeDrop, so equality after Dispatch means that the new drop is gone.
    const int liveBefore = LiveDropCount();
    // The drop handle travels in the message's WPARAM.
    TMessage message{WM_DROPFILES, WPARAM(MakeDrop(paths)), 0, 0};
    Form2->Dispatch(message);
    EXPECT_EQ(Form2->MDIChildCount(), 2);
    EXPECT_EQ(Form2->ActiveMDIChild()->windowTitle(), u"a.txt"_qs) << "the last one dropped ends in front";
    EXPECT_EQ(LiveDropCount(), liveBefore) << "the handler releases the drop";
    TMessage other{0x0400, 0, 0, 0};
    Form2->Dispatch(other); // any other message: nothing happens
    EXPECT_EQ(Form2->MDIChildCount(), 2);
}

} // namespace
} // namespace kuvo::test
