#include "app/application.h"

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/document_commands.h"
#include "platform/atomic_file.h"
#include "platform/error_box.h"
#include "platform/fonts.h"
#include "platform/key_state.h"
#include "platform/questions.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <QTranslator>

namespace kuvo {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("kuvo"));
    // No display name: Qt would add it to every window title, the dialogs'
    // and message boxes' included, where each should show its own alone.
    QApplication::setDesktopFileName(QStringLiteral("kuvo"));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Qt's own buttons and file dialog labels in Japanese, like ours.
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_ja", "qt_ja"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(QString::fromLatin1(name), translations))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }
    InstallFontSubstitutions();
    KeyStateTracker::instance().install();
    // Under a file-size limit a write past it would end the program, with
    // every unsaved document; ignored, the write fails and the save says why.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TellOfInterruptedWrites()
{
    for (const InterruptedWrite &write : mendInterruptedWrites()) {
        const QString message = interruptedWriteMessage(write);
        std::fprintf(stderr, "kuvo: %s\n", message.toLocal8Bit().constData());
        MessageBoxA(Form2, message, QStringLiteral("保存の中断"), MB_OK | MB_ICONWARNING);
    }
}

int RunApplication(const QStringList &files)
{
    PrepareApplication();
    if (!guarded([] { CreateForms(); }))
        return 0; // a window that cannot be created ends the run after its report
    // Asked to end from outside (shutdown, kill, the terminal gone): as if
    // the main window were closed, so unsaved documents are asked about;
    // once asked, another request while the question shows is not asked
    // again. The documents' copies are kept first, with what was typed
    // since the last one: the question may never be answered (a shutdown
    // that kills the program, a display that goes away).
    onQuitSignals(Form2, [] {
        static bool asking = false;
        if (asking || !Form2)
            return;
        Form2->KeepRecoveryCopies();
        asking = true;
        Form2->close();
        asking = false;
    });
    // Qt ends the program with exit() when the connection to the display
    // breaks (the X server gone): the windows are still whole then, so the
    // documents' copies are kept with their last typing. Registered after
    // Qt's own start, this runs before Qt's globals go.
    std::atexit([] {
        if (Form2)
            Form2->KeepRecoveryCopies();
    });
    // The desktop session ending: the same question where the session
    // allows it; where it does not, the documents' copies are kept so the
    // next start offers them back.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, Form2, [](QSessionManager &session) {
        if (!Form2)
            return;
        if (session.allowsInteraction()) {
            const bool mayEnd = Form2->CloseQueryAll();
            session.release();
            if (!mayEnd)
                session.cancel();
        } else {
            Form2->KeepRecoveryCopies();
        }
    });
    // A save cut short in the middle of writing a file in place is mended
    // first, so that what is offered or opened next reads the whole file.
    guarded([] { TellOfInterruptedWrites(); });
    // A recovered document whose file is also on the command line is that
    // file's window: the file then comes forward rather than opening twice.
    guarded([] { Form2->OfferRecovery(); });
    // Later starts of the program hand their files to this window. Files
    // given either way are the user's own choice, saved back in place as
    // files from 開く are, not dropped files.
    auto *listener = new InstanceListener(Form2);
    listener->listen(instanceSocketPath());
    QObject::connect(listener, &InstanceListener::filesHandedOver, Form2, [](const QStringList &handed) {
        Form2->BringForward();
        OpenGivenFiles(handed);
    });
    OpenGivenFiles(files);
    QApplication::exec();
    DestroyForms();
    return 0;
}

} // namespace kuvo
