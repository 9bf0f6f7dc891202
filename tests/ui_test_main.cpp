// The widget tests run against one application object, headless.

#include "app/application.h"
#include "platform/error_box.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // Nothing a test does reaches the state folder or the desktop's list of
    // recent files of whoever runs them.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    kuvo::KuvoApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    kuvo::PrepareApplication();
    return RUN_ALL_TESTS();
}
