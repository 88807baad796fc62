#include "viewer/qt/instance_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// One message is the paths in UTF-8, each ended by a NUL (a file name may hold a line break but
// never a NUL), then a line break that marks the message complete; the sender then closes.
// A peer that sends more than this is cut off, so a stray client cannot fill the memory.
constexpr qsizetype kMaxMessageBytes = 1 << 20;
const char* const kPendingProperty = "quorlenPending";

}  // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

// The runtime folder belongs to the user alone, so no other account can stand in for the
// running viewer or read the paths it is handed.
QString InstanceChannel::DefaultName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder + QStringLiteral("/quorlen-viewer.socket");
}

bool InstanceChannel::HandOver(const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message;
    for (const QString& path : paths) {
        message += path.toUtf8();
        message += '\0';
    }
    // A message without paths still tells the running instance to come to the front.
    message += '\n';
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool InstanceChannel::Listen() {
    if (server_ == nullptr) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::OnNewConnection);
    }
    if (server_->isListening()) {
        return true;
    }
    if (server_->listen(name_)) {
        return true;
    }
    // Nobody answered on the name (HandOver failed), so it was left by an instance that ended.
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void InstanceChannel::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setProperty(kPendingProperty, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { OnDisconnected(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void InstanceChannel::OnReadyRead(QLocalSocket* socket) {
    QByteArray pending = socket->property(kPendingProperty).toByteArray();
    pending += socket->readAll();
    if (pending.size() > kMaxMessageBytes) {
        socket->setProperty(kPendingProperty, QByteArray());
        socket->abort();
        return;
    }
    socket->setProperty(kPendingProperty, pending);
}

void InstanceChannel::OnDisconnected(QLocalSocket* socket) {
    OnReadyRead(socket);
    const QByteArray message = socket->property(kPendingProperty).toByteArray();
    socket->setProperty(kPendingProperty, QByteArray());
    // A message without its end mark was cut short: it is dropped.
    if (!message.endsWith('\n')) {
        return;
    }
    QStringList paths;
    for (const QByteArray& path : message.chopped(1).split('\0')) {
        if (!path.isEmpty()) {
            paths.append(QString::fromUtf8(path));
        }
    }
    emit filesReceived(paths);
}
