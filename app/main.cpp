/*
 * Decides whether this start needs a window at all. Bad arguments, help and version are settled
 * first, without a display; then the files are offered to a running instance, and only if none
 * takes them does the full application run here.
 */
#include "app/application.h"
#include "app/command_line.h"
#include "platform/error_box.h"
#include "platform/native_path.h"
#include "platform/single_instance.h"

#include <cstdio>
#include <cstdlib>

static bool haveDisplay()
{
    // A platform chosen by hand may need no display, so the display variables are not consulted
    // then.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << kuvo::pathFromNative(argv[i]);
    const kuvo::CommandLine line = kuvo::ParseCommandLine(arguments, kuvo::currentFolder());
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "kuvo: %s\nTry 'kuvo --help' for more information.\n", qPrintable(line.error));
        return 2;
    }
    if (line.help || line.version) {
        std::fputs((line.help ? kuvo::UsageText() : kuvo::VersionText()).toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Checked before the application object exists, because Qt aborts the program when it cannot
    // connect to a display.
    if (!haveDisplay()) {
        std::fputs("kuvo: no display to show the editor on (DISPLAY is not set).\n", stderr);
        return 1;
    }
    kuvo::KuvoApplication app(argc, argv);
    // The editor already running for this user and display takes the files.
    if (!line.newInstance && kuvo::handToRunningInstance(kuvo::instanceSocketPath(), line.files))
        return 0;
    // Registers the built-in resources before the windows load their ":/kuvo" pictures.
    Q_INIT_RESOURCE(resources);
    return kuvo::RunApplication(line.files);
}
