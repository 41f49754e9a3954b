// The raw TCP backend of Line: a serial device server that passes the
// line's bytes through a TCP connection unchanged. The RFC 2217 backend
// builds on it and changes only what goes on the wire.
#ifndef SNPXHOST_TCPLINE_H
#define SNPXHOST_TCPLINE_H

#include "line.h"

#include <memory>

class QTcpSocket;

class TcpLine : public Line {
public:
    explicit TcpLine(const LineOptions &options);
    ~TcpLine() override;
    TcpLine(const TcpLine &) = delete;
    TcpLine &operator=(const TcpLine &) = delete;

    bool open(LineError *error) override;
    void close() override;
    int discardInput() override;
    bool transmit(const QByteArray &bytes, int budgetMs, LineError *error) override;
    // Waits the reply timeout plus a network margin, unless the timeout was given by hand.
    QByteArray collect(int replyLength, int timeoutMs, int *firstByteMs = nullptr) override;
    QByteArray receive(int waitMs) override;
    // The serial line's gap behind the server, plus the network's jitter.
    int endOfReplyGapMs() const override;
    LineError fatalError() const override;

protected:
    // Runs once connected, before any data: a backend that speaks to the
    // server itself sets the connection up here.
    virtual bool negotiate(LineError *error);
    // The data as it goes on the wire, and the data in what came off it.
    virtual QByteArray toWire(const QByteArray &data);
    virtual void fromWire(const QByteArray &wire, QByteArray *data);

    // For negotiate(): waits up to ms for bytes and hands them to fromWire().
    bool awaitData(int ms, QByteArray *data);
    bool send(const QByteArray &wire, int timeoutMs, LineError *error);
    QString endpoint() const;   // "HOST:PORT"
    // The peer misbehaves past every bound (babbles, loops): the line is
    // failed (Babbling) until the next open(), and fatalError() says why.
    void failForGood(const QString &why);

    const LineOptions options;

private:
    void readAvailable(QByteArray *data);
    bool waitReadable(int ms);   // waitForReadyRead that honours interrupt()
    bool connected() const;

    std::unique_ptr<QTcpSocket> socket;
    QString babble;   // why failForGood() failed the line
};

#endif
