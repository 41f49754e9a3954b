// Line settings onto an open tty in one termios update, and what the device
// kept of them. A pseudo-terminal has no wire: the kernel drops the parity
// and data-bit settings it cannot carry, so there a refusal is only worth a
// warning; a real port that refuses a setting cannot serve the line.
#ifndef SNPXSIM_TTYFORMAT_H
#define SNPXSIM_TTYFORMAT_H

#include "linesettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <termios.h>

// The termios speed of a standard rate, or B0 when the rate has none.
speed_t standardSpeed(int baud);

// Raw mode with the character format (and, when it is not B0, the speed) of
// `line`: no flow control, no echo, no translation, reads that never block.
void setLineMode(struct termios *mode, const LineSettings &line, speed_t speed);

// The options, as written on the command line ("--parity even"), whose
// setting `got` does not show; the speed only when `speed` is not B0.
QStringList refusedOptions(const struct termios &got, const LineSettings &line, speed_t speed);

// True for the slave end of a pseudo-terminal.
bool isPseudoTerminal(int fd);

struct TtyFormatResult {
    bool ok = false;
    QString warning;   // a pseudo-terminal dropped settings; the line goes on
    QString error;     // the device refused settings, or the update failed
};

// Applies raw mode and the settings of `line` to the open tty `fd` in one
// update, checks what took, and judges the rest. `device` names the line in
// messages. With a B0 `speed` the speed is left as it is.
TtyFormatResult applyLineSettings(int fd, const QString &device, const LineSettings &line, speed_t speed);

// The verdict on the options a device did not keep (`refused`), given those
// it would not keep of the defaults (`refusedDefaults`): on a pseudo-terminal
// a warning naming the ones the user changed, on a real port an error.
TtyFormatResult judgeRefusal(const QStringList &refused, const QStringList &refusedDefaults, bool pseudoTerminal,
                             const QString &device);

// "snpx: warning: TEXT" on stderr.
void printLineWarning(const QString &text);

#endif
