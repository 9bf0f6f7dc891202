#include "app/application.h"
#include "platform/error_box.h"

#include <cstdio>
#include <cstdlib>

static bool haveDisplay()
{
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
    if (!haveDisplay()) {
        std::fputs("kuvo: no display to show the editor on (DISPLAY is not set).\n", stderr);
        return 1;
    }
    kuvo::KuvoApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    return kuvo::RunApplication();
}
