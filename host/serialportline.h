// The serial-port backend of Line, on QSerialPort's blocking calls.
#ifndef SNPXHOST_SERIALPORTLINE_H
#define SNPXHOST_SERIALPORTLINE_H

#include "line.h"

#include "linesettings.h"

#include <memory>

class QSerialPort;

class SerialPortLine : public Line {
public:
    SerialPortLine(const QString &device, const LineSettings &settings);
    ~SerialPortLine() override;
    SerialPortLine(const SerialPortLine &) = delete;
    SerialPortLine &operator=(const SerialPortLine &) = delete;

    bool open(QString *error) override;
    void close() override;
    int discardInput() override;
    bool transmit(const QByteArray &bytes, int budgetMs, QString *error) override;
    QByteArray collect(int replyLength, int timeoutMs, int *firstByteMs = nullptr) override;
    QByteArray receive(int waitMs) override;
    // Three character times, never under 2 ms.
    int endOfReplyGapMs() const override;
    QString fatalError() const override;

private:
    void readAvailable(QByteArray *into);

    QString device;
    LineSettings settings;
    std::unique_ptr<QSerialPort> port;
};

#endif
