/*
 * Runs both sides of the single-instance hand-over in one test process: an InstanceListener lives
 * on the test's thread while a client on a second thread sends it file names over a local socket.
 * The test thread keeps pumping the Qt event loop meanwhile, because the listener answers from
 * there. Handed collects what the listener signals, so that count and order can be compared
 * afterwards. Other tests cover the socket's file mode, a leftover socket file, a client that
 * speaks something else, and how the socket's path follows the environment.
 */
#include "platform/single_instance.h"

#include "platform/native_path.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <future>
#include <vector>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kuvo {
namespace {

// The other start runs on a thread of its own, as it would in its own
// process, while this one's event loop answers.
bool handOverWhileServing(const QString &path, const QStringList &files, int timeoutMs = 5000)
{
    // The lambda borrows the arguments by reference, which holds because handed.get() waits for
    // the thread before this function returns.
    auto handed = std::async(std::launch::async, [&] { return handToRunningInstance(path, files, timeoutMs); });
    // Five seconds beyond the call's own limit, so 10 s by default. Past that the loop stops
    // pumping and get() just waits for the call to end.
    const QDeadlineTimer deadline(timeoutMs + 5000);
    while (handed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return handed.get();
}

// What a listener was handed, in order.
struct Handed {
    explicit Handed(InstanceListener &listener)
    {
        // The lambda keeps a pointer to this object, so it must stay where it was built and
        // outlast the listener's last signal. The tests declare it after the listener and pump no
        // events once it is gone.
        QObject::connect(&listener, &InstanceListener::filesHandedOver,
                         [this](const QStringList &files) { lists.push_back(files); });
    }
    std::vector<QStringList> lists;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("kuvo.socket")); }
};

TEST_F(SingleInstanceTest, TheRunningInstanceTakesTheFilesInOrder)
{
    InstanceListener listener;
    ASSERT_TRUE(listener.listen(path()));
    Handed handed(listener);
    // A name in bytes that are not UTF-8 (Shift-JIS "あ.txt") arrives exactly.
    const QStringList files = {QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/日本語 a.txt"),
                               pathFromNative("/tmp/\x82\xA0.txt")};
    EXPECT_TRUE(handOverWhileServing(path(), files));
    ASSERT_EQ(handed.lists.size(), 1u);
    EXPECT_EQ(handed.lists.at(0), files);
    // Started without files: brought forward all the same.
    EXPECT_TRUE(handOverWhileServing(path(), {}));
    ASSERT_EQ(handed.lists.size(), 2u);
    EXPECT_TRUE(handed.lists.at(1).isEmpty());
}

TEST_F(SingleInstanceTest, OnlyThisUserMayConnect)
{
    InstanceListener listener;
    ASSERT_TRUE(listener.listen(path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // Masks the group and other bits: mode 0600 gives 0, while 0755 would leave 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoHandOver)
{
    EXPECT_FALSE(handToRunningInstance(path(), {QStringLiteral("/tmp/a.txt")}, 1000));
    EXPECT_FALSE(handToRunningInstance(QString(), {}, 1000));
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedRunIsTakenOverButALiveOneIsNot)
{
    // What a run that crashed leaves: the socket's file, nobody behind it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path());
    // Strictly less, so that the zeroed array still ends the path with a NUL.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // bind() creates the file in the folder, and closing the descriptor does not unlink it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path()));

    InstanceListener second;
    ASSERT_TRUE(second.listen(path()));
    InstanceListener third;
    EXPECT_FALSE(third.listen(path())) << "a live instance's socket must be left alone";
    Handed handed(second);
    EXPECT_TRUE(handOverWhileServing(path(), {QStringLiteral("/tmp/c.txt")}));
    EXPECT_EQ(handed.lists.size(), 1u);
}

TEST_F(SingleInstanceTest, AWriterThatIsNotTheProgramIsCutOff)
{
    InstanceListener listener;
    ASSERT_TRUE(listener.listen(path()));
    Handed handed(listener);
    auto reply = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(path());
        if (!socket.waitForConnected(2000))
            return QByteArray("no connection");
        socket.write("GET / HTTP/1.0\r\n\r\n");
        socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(3000);
        return socket.readAll();
    });
    // This loop has no deadline of its own: the client's waits are bounded at 2 + 2 + 3 seconds.
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A failed connection returns a text, so an empty reply also proves that the client got
    // through.
    EXPECT_TRUE(reply.get().isEmpty());
    EXPECT_TRUE(handed.lists.empty());
}

TEST(InstanceSocketPathTest, LiesInAPrivateFolderNamedForTheDisplay)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldDisplay = qgetenv("DISPLAY"),
                     oldWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Taken out of the environment so that DISPLAY is the only display variable that differs
    // between the two paths compared below.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":7.0");
    const QString onSeven = instanceSocketPath();
    EXPECT_TRUE(onSeven.startsWith(runtime.path() + u'/')) << onSeven.toStdString();
    qputenv("DISPLAY", ":8");
    EXPECT_NE(instanceSocketPath(), onSeven);
    // A runtime folder others may enter is not used.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    EXPECT_FALSE(instanceSocketPath().startsWith(runtime.path() + u'/'));
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("DISPLAY", oldDisplay);
    if (!oldWayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", oldWayland);
}

} // namespace
} // namespace kuvo
