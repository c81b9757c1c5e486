#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// A local socket beside the single-instance lock. The copy that holds the lock
// listens on it; a copy started later asks the running one to show its window
// before it ends, so starting the program again brings it to the front.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    // `lockPath` is the single-instance lock; the socket is named after it.
    explicit InstanceChannel(const QString& lockPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Only for the copy that holds the lock: a socket left behind by a copy
    // that ended without cleaning up is replaced.
    bool listen();
    // Stops listening and removes the socket (a copy that hands over to a new
    // one); listen() may open it again.
    void close();
    bool isListening() const { return server != nullptr; }
    // From a copy that did not get the lock: asks the running copy to show its
    // window. False when nobody answered.
    bool askRunningToShow() const;

    QString socketPath() const { return path; }

    // The request is one short line; anything else is ignored.
    static constexpr int MaxRequestBytes = 64;

signals:
    void showRequested();

private:
    void readRequest();

    QString path;
    QLocalServer* server = nullptr;
};
