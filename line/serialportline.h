// The serial-port backend of Line, on QSerialPort's blocking calls.
#ifndef SNPXHOST_SERIALPORTLINE_H
#define SNPXHOST_SERIALPORTLINE_H

#include "line.h"

#include "linesettings.h"
#include "rs485settings.h"

#include <QtCore/QElapsedTimer>

#include <memory>

class PortControl;
class QSerialPort;
class Rs485Mode;

class SerialPortLine : public Line {
public:
    // `control` stands in for the kernel's RS-485 and RTS calls (a test's); null: the kernel.
    SerialPortLine(const QString &device, const LineSettings &settings, const Rs485Settings &rs485 = Rs485Settings(),
                   std::shared_ptr<PortControl> control = nullptr);
    ~SerialPortLine() override;
    SerialPortLine(const SerialPortLine &) = delete;
    SerialPortLine &operator=(const SerialPortLine &) = delete;

    bool open(LineError *error) override;
    void close() override;
    int discardInput() override;
    bool transmit(const QByteArray &bytes, int budgetMs, LineError *error) override;
    QByteArray collect(int replyLength, int timeoutMs, int *firstByteMs = nullptr) override;
    QByteArray receive(int waitMs) override;
    // Three character times, never under 2 ms.
    int endOfReplyGapMs() const override;
    LineError fatalError() const override;

private:
    // The line settings onto the open port; false with *error when it refuses one.
    bool configure(LineError *error);
    // The RS-485 mode or the RTS toggle, when asked for; false with *error when the port lacks it.
    bool enableRs485(LineError *error);
    void readAvailable(QByteArray *into, int room);   // at most room bytes; the rest skipped
    bool waitReadable(int ms);   // waitForReadyRead that honours interrupt()
    // After a wait that said readable brought nothing: notes whether the other end hung up.
    bool noteHangUp();
    // Straight to the descriptor, waiting for room only when the device has none.
    bool writeAll(const QByteArray &bytes, int timeoutMs, LineError *error);
    // The device's input was found empty: by a read that did not fill its
    // buffer, or by a wait for the end-of-reply gap that saw nothing.
    void noteDrained();
    bool drainedJustNow() const;

    QString device;
    LineSettings settings;
    Rs485Settings rs485;
    std::shared_ptr<PortControl> portControl;
    std::unique_ptr<QSerialPort> port;
    std::unique_ptr<Rs485Mode> rs485Mode;   // while the port is open in an RS-485 way
    bool hungUp = false;
    QString babble;   // set when discarding found the port sending without pause
    QString deviceFailure;   // a write the device refused for good
    QElapsedTimer drainedAt;
};

#endif
