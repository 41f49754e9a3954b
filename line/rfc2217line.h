// The RFC 2217 backend of Line: a device server in telnet mode. The host
// takes COM-PORT-OPTION at connect, sets the serial line from the usual
// options and checks what the server applied; data 0xFF travels as IAC IAC.
#ifndef SNPXHOST_RFC2217LINE_H
#define SNPXHOST_RFC2217LINE_H

#include "comportoption.h"
#include "tcpline.h"
#include "telnetcodec.h"
#include "telnetoptions.h"

#include <QtCore/QMap>

class Rfc2217Line : public TcpLine {
public:
    explicit Rfc2217Line(const LineOptions &options);

protected:
    bool negotiate(LineError *error) override;
    QByteArray toWire(const QByteArray &data) override;
    void fromWire(const QByteArray &wire, QByteArray *data) override;

private:
    void handle(const Telnet::Event &event);
    // Reads until `done` holds; false with *error when the time runs out first.
    bool await(const std::function<bool()> &done, const QString &what, LineError *error);
    bool takeComPort(LineError *error);
    bool setLine(LineError *error);

    Telnet::Reader reader;
    TelnetOptions telnet;
    QMap<quint8, quint32> applied;   // the server's answers, by command
    QByteArray answers;              // due to the server, sent with the next write
    int answered = 0;                // negotiations answered on this connection
    qint64 wireSeen = 0;             // bytes from the server on this connection
};

#endif
