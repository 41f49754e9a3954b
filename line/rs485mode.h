// The kernel's RS-485 mode on an open serial port, and the RTS the tool
// toggles where that mode is missing. The port's own settings are read
// first and put back at the end. The kernel calls go through PortControl,
// so that a test can see exactly what is asked of the port.
#ifndef SNPXLINE_RS485MODE_H
#define SNPXLINE_RS485MODE_H

#include "lineerror.h"
#include "rs485settings.h"

#include <QtCore/QString>

#include <linux/serial.h>

#include <memory>

// The ioctls behind RS-485: each returns 0 or the errno of the failed call.
class PortControl {
public:
    virtual ~PortControl() = default;
    virtual int getRs485(int fd, serial_rs485 *settings) = 0;
    // The kernel writes back what it kept of the request.
    virtual int setRs485(int fd, serial_rs485 *settings) = 0;
    virtual int setRts(int fd, bool on) = 0;
};

// The real calls (TIOCGRS485, TIOCSRS485, TIOCMBIS/TIOCMBIC).
std::shared_ptr<PortControl> kernelPortControl();

// The request that turns the mode on as `settings` ask, keeping the bits
// of `previous` that are not ours (bus termination, addressing): RTS up
// while sending and down after, the two delays, the receiver on during a
// send only when asked.
serial_rs485 rs485Request(const Rs485Settings &settings, const serial_rs485 &previous);

// What the port kept differently from `asked`, in the options' words
// ("--rs485-delay-before 100 ms, not 150"); empty when it kept all.
QString rs485Changes(const serial_rs485 &asked, const serial_rs485 &kept);

// Why a port has no RS-485 mode, naming the port and what it lacks.
QString rs485Refusal(const QString &device, int error);

class Rs485Mode {
public:
    explicit Rs485Mode(std::shared_ptr<PortControl> control = kernelPortControl());
    ~Rs485Mode();   // restores
    Rs485Mode(const Rs485Mode &) = delete;
    Rs485Mode &operator=(const Rs485Mode &) = delete;

    // Reads the port's settings, then sets those `settings` ask for. False,
    // with *error (settings refused), when the port cannot: nothing then changed. *warning
    // tells what the port kept differently, or that the toggle is approximate.
    bool enable(int fd, const QString &device, const Rs485Settings &settings, LineError *error, QString *warning);
    // The port's own settings back, RTS down; idempotent.
    void restore();

    // Around one request, with rtsToggle: RTS up and the delay before, then
    // after the bytes have left the delay after and RTS down. Nothing
    // without it. False, with *error (an I/O error), when the port refuses RTS.
    bool beforeSend(LineError *error);
    bool afterSend(LineError *error);

private:
    std::shared_ptr<PortControl> control;
    int fd = -1;
    QString device;
    Rs485Settings wanted;
    bool kernelSet = false;
    serial_rs485 previous{};
};

#endif
