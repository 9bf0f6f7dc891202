#pragma once
// One editor per user and display: a later start hands its files to the
// running one over a local socket only this user can reach (in the user's
// runtime folder, or a private folder of their own under /tmp).

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace kuvo {

// The socket's path for this user and this display, or empty when no
// private folder for it can be had.
QString instanceSocketPath();

// Sends the files (absolute paths) to the instance listening at path; true
// when it took them. False at once when none listens, or after timeoutMs
// when one does not answer.
bool handToRunningInstance(const QString &path, const QStringList &files, int timeoutMs = 5000);

class InstanceListener : public QObject {
    Q_OBJECT
public:
    explicit InstanceListener(QObject *parent = nullptr);
    ~InstanceListener() override;
    // Listens at path, taking it over from an instance that ended without
    // removing it. False when another instance answers there, or the socket
    // cannot be made.
    bool listen(const QString &path);

signals:
    // Another start of the program handed these files over (possibly none:
    // it was started without files) and wants this one brought forward.
    void filesHandedOver(const QStringList &files);

private:
    void takeConnection();
    QLocalServer *server_;
};

} // namespace kuvo
