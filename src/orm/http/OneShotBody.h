#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once only. Qt sends a request again on its
// own when the connection breaks before any answer arrived; for a request
// that changes something on the service (a record stored, an account
// registered) the first one may well have taken effect, and the second would
// repeat it. With this body the network stack cannot rewind, so such a
// request ends with an error instead, and the caller decides what to do.
// The request must carry the body's length (Content-Length) and be sent with
// buffering of the upload data switched off.
class OneShotBody : public QIODevice
{
    Q_OBJECT
public:
    explicit OneShotBody(const QByteArray& data, QObject* parent = nullptr);

    bool isSequential() const override;
    qint64 bytesAvailable() const override;
    // Always false: the bytes are not sent a second time.
    bool reset() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray bytes;
    qint64 position = 0;
};
