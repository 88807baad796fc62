#include "viewer/qt/instance_channel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/user_folder.h"

namespace {

// One message is the paths in UTF-8, each ended by a NUL (a file name may hold a line break but
// never a NUL), then a line break that marks the message complete. The listener answers with
// kTaken once it has the paths, and the sender closes. Paths are absolute, so a NUL followed by
// a line break is found only at the end.
const char kTaken[] = "taken\n";
// How much a connection's socket reads ahead of what the channel has taken from it.
constexpr qint64 kReadAhead = 64 * 1024;

bool IsComplete(const QByteArray& message) {
    return message == "\n" || message.endsWith(QByteArray("\0\n", 2));
}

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
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name_, QIODevice::ReadWrite);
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
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    // Only the answer tells that the paths were taken: a listener that takes the bytes and
    // does nothing else must not swallow this start.
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < qsizetype(sizeof kTaken)) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        answer += socket.read(qint64(sizeof kTaken));
    }
    socket.abort();
    return answer == kTaken;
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (pending_.size() >= kMaxConnections) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(kReadAhead);
        pending_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { OnDisconnected(socket); });
        // A sender that holds its connection without finishing is cut off.
        QTimer::singleShot(kMessageTimeMs, socket, [this, socket] { Drop(socket, true); });
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void InstanceChannel::OnReadyRead(QLocalSocket* socket) {
    auto found = pending_.find(socket);
    if (found == pending_.end()) {
        socket->readAll();  // taken or dropped already: nothing more is kept
        return;
    }
    const QByteArray more = socket->readAll();
    if (found->size() + more.size() > kMaxMessageBytes ||
        pendingBytes_ + more.size() > kMaxPendingBytes) {
        Drop(socket, true);
        return;
    }
    found->append(more);
    pendingBytes_ += more.size();
    if (IsComplete(*found)) {
        const QByteArray message = *found;
        Drop(socket, false);
        Take(socket, message);
    }
}

void InstanceChannel::OnDisconnected(QLocalSocket* socket) {
    if (pending_.contains(socket)) {
        OnReadyRead(socket);
    }
    // A message without its end mark was cut short: it is dropped.
    Drop(socket, false);
}

void InstanceChannel::Take(QLocalSocket* socket, const QByteArray& message) {
    socket->write(kTaken, qint64(sizeof kTaken - 1));
    socket->flush();
    socket->disconnectFromServer();
    QStringList paths;
    for (const QByteArray& path : message.chopped(1).split('\0')) {
        if (!path.isEmpty()) {
            paths.append(QString::fromUtf8(path));
        }
    }
    emit filesReceived(paths);
}

void InstanceChannel::Drop(QLocalSocket* socket, bool abort) {
    const auto found = pending_.find(socket);
    if (found == pending_.end()) {
        return;
    }
    pendingBytes_ -= found->size();
    pending_.erase(found);
    if (abort) {
        socket->abort();
    }
}
