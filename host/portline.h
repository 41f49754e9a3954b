// The host's end of the serial line, used with QSerialPort's blocking calls.
// It lives on the communication thread: that thread creates, uses and
// destroys it, since a QSerialPort belongs to the thread that made it.
#ifndef SNPXHOST_PORTLINE_H
#define SNPXHOST_PORTLINE_H

#include "sessionoptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class QSerialPort;

class PortLine {
public:
    explicit PortLine(const LineOptions &options);
    ~PortLine();
    PortLine(const PortLine &) = delete;
    PortLine &operator=(const PortLine &) = delete;

    bool open(QString *error);
    void close();

    // Throws away whatever arrived outside an exchange (late or surplus
    // replies) so it cannot be taken for the next reply. Returns the count.
    int discardInput();
    bool transmit(const QByteArray &bytes, int timeoutMs, QString *error);
    // Collects one reply. With replyLength > 0: until that many bytes have
    // come (and a short gap shows whether surplus bytes follow), or until
    // timeoutMs passes. With -1: until a silence gap after the first byte.
    QByteArray collect(int replyLength, int timeoutMs);

    // A silence of a few character times ends a reply of unknown length.
    int silenceGapMs() const;
    // Non-empty once the port has failed for good (device gone, hang-up).
    QString fatalError() const;

private:
    void readAvailable(QByteArray *into);

    LineOptions settings;
    std::unique_ptr<QSerialPort> port;
};

#endif
