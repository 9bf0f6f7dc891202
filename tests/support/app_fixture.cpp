/*
 * Runs the application for a test with its program, state and data folders all redirected into one
 * temporary folder. SetUp() redirects, start() creates the windows, and TearDown() destroys them
 * only if start() got that far, which started_ records. Settings the windows should find at
 * creation have to be written between SetUp() and start().
 */
#include "support/app_fixture.h"

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_window.h"
#include "platform/key_state.h"
#include "platform/paths.h"
#include "platform/sjis.h"

#include <QApplication>
#include <QFile>

namespace kuvo::test {

// Deferred deletes are sent by hand because QApplication::processEvents() leaves them pending when
// no event loop is running. Handling events can post more, hence several rounds; the fixed number
// keeps constant posting from hanging a test.
void processEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

void AppFixture::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    setProgramFolder(folder_.path());
    // What the program keeps between runs (recovery copies, backups) stays
    // in the test's folder, never in the user's.
    previousStateHome_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder()));
    // The desktop's list of recent files too.
    previousDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
    KeyStateTracker &keys = KeyStateTracker::instance();
    // The tracker is a single shared instance, so key states left by one test would carry into the
    // next.
    for (int vk : {VK_NUMLOCK, VK_CAPITAL, VK_INSERT}) {
        keys.setToggled(vk, false);
        keys.setDown(vk, false);
    }
}

void AppFixture::TearDown()
{
    if (started_) {
        // The forms go while the folders are still redirected, so anything written on the way out
        // lands in the temporary folder.
        DestroyForms();
        processEvents();
    }
    setProgramFolder(QString());
    qputenv("XDG_STATE_HOME", previousStateHome_);
    qputenv("XDG_DATA_HOME", previousDataHome_);
}

void AppFixture::writeSettings(const QString &text)
{
    QString crlf = text;
    // Reducing to LF first keeps an existing CR LF from becoming CR CR LF.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    QFile f(pathIn(QStringLiteral("SET.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(sjis::encode(crlf).bytes);
}

bool AppFixture::settingsExist() const
{
    return QFile::exists(pathIn(QStringLiteral("SET.INI")));
}

QString AppFixture::settingsText() const
{
    QFile f(pathIn(QStringLiteral("SET.INI")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return sjis::decode(f.readAll());
}

void AppFixture::start()
{
    CreateForms();
    started_ = true;
    processEvents();
}

bool AppFixture::closeMainWindow()
{
    const bool closed = Form2->close();
    processEvents();
    return closed;
}

void RunningAppFixture::SetUp()
{
    AppFixture::SetUp();
    writeSettings(QStringLiteral("[WINDOW STATE]\nWIDTH=900\nHEIGHT=700\n"));
    start();
}

TForm1 *RunningAppFixture::active() const
{
    // Null when there is no active child or it is of another type.
    return qobject_cast<TForm1 *>(Form2->ActiveMDIChild());
}

} // namespace kuvo::test
