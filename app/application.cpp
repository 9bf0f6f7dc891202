#include "app/application.h"

#include "app/forms.h"
#include "platform/error_box.h"
#include "platform/fonts.h"
#include "platform/key_state.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kuvo {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("kuvo"));
    QApplication::setApplicationDisplayName(kApplicationTitle);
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
}

int RunApplication()
{
    PrepareApplication();
    if (!guarded([] { CreateForms(); }))
        return 0; // a window that cannot be created ends the run after its report
    QApplication::exec();
    DestroyForms();
    return 0;
}

} // namespace kuvo
