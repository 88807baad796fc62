#include "viewer/qt/instance_channel.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/user_folder.h"

namespace {

// One message is the paths in UTF-8, each ended by a NUL (a file name may hold a line break but
// never a NUL), then a line break that marks the message complete; the sender then closes.
// A peer that sends more than this is cut off, so a stray client cannot fill the memory.
constexpr qsizetype kMaxMessageBytes = 1 << 20;
const char* const kPendingProperty = "quorlenPending";
const char* const kSocketName = "/quorlen-viewer.socket";

bool IsPrivate(const QString& folder) {
    return !folder.isEmpty() && platform::IsPrivateFolder(QFile::encodeName(folder).toStdString());
}

}  // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

// Only a folder that no other account can enter keeps another user from listening in the
// viewer's place, or from reading the paths it is handed. A shared place such as the temporary
// folder itself never serves.
QString InstanceChannel::DefaultName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivate(runtime)) {
        return runtime + QLatin1String(kSocketName);
    }
    const QString own =
        QDir::tempPath() + QStringLiteral("/quorlen-%1").arg(platform::CurrentUserId());
    if (platform::EnsurePrivateFolder(QFile::encodeName(own).toStdString())) {
        return own + QLatin1String(kSocketName);
    }
    return {};
}

bool InstanceChannel::MayHandOverTo(std::optional<uint32_t> listenerUserId, uint32_t ownUserId) {
    return listenerUserId.has_value() && *listenerUserId == ownUserId;
}

bool InstanceChannel::HandOver(const QStringList& paths, int timeoutMs) {
    if (name_.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name_, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    if (!MayHandOverTo(platform::SocketPeerUserId(descriptor), platform::CurrentUserId())) {
        socket.abort();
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
    if (name_.isEmpty()) {
        return false;
    }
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
