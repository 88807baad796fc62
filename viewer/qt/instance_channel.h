// The link between a running viewer and a later start: the later start hands its file over
// and ends, so that one user has one main window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class InstanceChannel : public QObject {
    Q_OBJECT

  public:
    // The name is a socket path; the default lies in the user's private runtime folder.
    explicit InstanceChannel(QString name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    static QString DefaultName();
    const QString& Name() const { return name_; }

    // Sends the absolute paths (possibly none) to a running instance; true when one took them.
    bool HandOver(const QStringList& paths, int timeoutMs = 2000);
    // Takes the name for this instance; a name left behind by an ended instance is cleared first.
    bool Listen();

  signals:
    // A later start handed these paths over; an empty list asks only to come to the front.
    void filesReceived(const QStringList& paths);

  private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
};
