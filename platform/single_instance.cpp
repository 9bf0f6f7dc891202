/*
 * Passes the file list of a new start to an instance already listening on a local socket, whose
 * path depends on the user and the display. The sender writes kMagic and the list as one
 * QDataStream message, then waits for the byte kTaken. The listener checks which user is
 * connected, gathers bytes until the message parses whole, answers, and then emits
 * filesHandedOver. Both ends must agree on the field order and the answer byte, or the hand-over
 * fails.
 */
#include "platform/single_instance.h"

#include "platform/paths.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace kuvo {

namespace {

// What a start hands over, framed so that a stray writer is told apart.
constexpr quint32 kMagic = 0x4b55564f; // "KUVO"
constexpr char kTaken = 'k';

QString displayName()
{
    for (const char *variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            // The name becomes part of a file name, so a slash must not survive: ":0" gives "_0",
            // while "wayland-0" stays as it is.
            for (QChar &c : name)
                if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
                    c = u'_';
            return name;
        }
    }
    return QStringLiteral("none");
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    // The kernel fills these in for the connected peer, so the uid does not rest on anything the
    // peer sends. A failed query counts as another user.
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && credentials.uid == ::geteuid();
}

} // namespace

QString instanceSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty string from ensurePrivateFolder() counts as success; otherwise a folder under the
    // temporary path is tried.
    if (folder.isEmpty() || !ensurePrivateFolder(folder).isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/kuvo-text-editor-") + QString::number(::geteuid());
    if (!ensurePrivateFolder(folder).isEmpty())
        return QString();
    return folder + QStringLiteral("/kuvo-text-editor.") + displayName() + QStringLiteral(".socket");
}

bool handToRunningInstance(const QString &path, const QStringList &files, int timeoutMs)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    QDataStream(&message, QIODevice::WriteOnly) << kMagic << files;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Taken once the running one says so.
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

InstanceListener::InstanceListener(QObject *parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceListener::takeConnection);
}

InstanceListener::~InstanceListener() = default;

bool InstanceListener::listen(const QString &path)
{
    if (path.isEmpty())
        return false;
    // (Listening with access options puts a new socket in place even over a
    // live one, so the live one is asked first.)
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000))
        return false;
    // A socket left by an instance that ended without removing it: nobody
    // answers there, so it is taken over.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void InstanceListener::takeConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // Connected before the user check so that abort() leads to deletion too; deleteLater()
        // waits for the event loop, so the socket outlives the handler that closes it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Each arrival parses the buffer again from its start, since the message may come in
            // pieces; a list cut short waits for more.
            QDataStream in(*buffer);
            quint32 magic = 0;
            in >> magic;
            if (in.status() != QDataStream::Ok)
                return; // not all of it yet
            if (magic != kMagic) {
                socket->abort();
                return;
            }
            QStringList files;
            in >> files;
            if (in.status() != QDataStream::Ok)
                return;
            socket->putChar(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            // Emitted after the answer is flushed, so the sender does not wait while the slots
            // run.
            emit filesHandedOver(files);
        });
    }
}

} // namespace kuvo
