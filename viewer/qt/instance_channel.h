// The link between a running viewer and a later start: the later start hands its file over
// and ends, so that one user has one main window.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QLocalServer;
class QLocalSocket;

class InstanceChannel : public QObject {
    Q_OBJECT

  public:
    // The name is a socket path; an empty one is no channel at all: nothing is handed over and
    // nobody is listened to.
    explicit InstanceChannel(QString name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // A socket in a folder that is the user's alone: the runtime folder, or one made for the
    // viewer in the temporary folder. Empty when neither is to be had.
    static QString DefaultName();
    const QString& Name() const { return name_; }

    // Sends the absolute paths (possibly none) to a running instance of the same user; true when
    // one answered that it took them within `timeoutMs`. A listener of another user is sent
    // nothing; one that does not answer (a viewer that hangs) leaves this start to open a
    // window of its own.
    bool HandOver(const QStringList& paths, int timeoutMs = 2000);
    // Takes the name for this instance; a name left behind by an ended instance is cleared first.
    bool Listen();

    // Whether paths may go to the listener whose credentials the system gave (nothing when it
    // gave none): only to the user who hands them over.
    static bool MayHandOverTo(std::optional<uint32_t> listenerUserId, uint32_t ownUserId);

    // Bytes received and not yet taken, over every connection; never above kMaxPendingBytes.
    qsizetype PendingBytes() const { return pendingBytes_; }

    // What one connection may send, what all of them together may hold, how many may be open
    // at once, and how long one may take to send a whole message: past any of them the
    // connection is cut, so that clients that hold their connections cannot fill the memory.
    static constexpr qsizetype kMaxMessageBytes = 1 << 20;
    static constexpr qsizetype kMaxPendingBytes = 4 << 20;
    static constexpr int kMaxConnections = 32;
    static constexpr int kMessageTimeMs = 10000;

  signals:
    // A later start handed these paths over; an empty list asks only to come to the front.
    void filesReceived(const QStringList& paths);

  private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);
    // Answers the sender, then passes the paths on; `message` ends with its end mark.
    void Take(QLocalSocket* socket, const QByteArray& message);
    // Forgets what the connection sent, and cuts it off when `abort`.
    void Drop(QLocalSocket* socket, bool abort);

    QString name_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> pending_;
    qsizetype pendingBytes_ = 0;
};
