// The settings of the serial ports a command opens, put back when it ends:
// QSerialPort restores what it changed at a clean close, and this does it
// for the simulator's port and when a second Ctrl-C ends the run at once.
// It holds each port open from before the line opens until it is done, so
// that the settings can go back whatever the line does meanwhile.
#ifndef SNPXCLI_TTYSETTINGSKEEPER_H
#define SNPXCLI_TTYSETTINGSKEEPER_H

#include "lineoptions.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <termios.h>

class TtySettingsKeeper {
public:
    TtySettingsKeeper() = default;
    ~TtySettingsKeeper();   // every kept port's settings back
    TtySettingsKeeper(const TtySettingsKeeper &) = delete;
    TtySettingsKeeper &operator=(const TtySettingsKeeper &) = delete;

    // Notes the settings of `device` as they are now. A device that is not
    // there or no tty is left alone: opening the line will say what is wrong.
    void keep(const QString &device);
    // The same for a line's device, when the line is a serial port.
    void keep(const LineOptions &line);

private:
    struct Kept {
        int fd;
        struct termios mode;
    };
    QVector<Kept> ports;
};

#endif
