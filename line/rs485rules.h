// The rules an RS-485 request must keep, whichever way it was written (the
// command line's options or a config file's keys): one mode at a time, the
// delays only with a mode, a mode only on a serial port of this machine.
#ifndef SNPXLINE_RS485RULES_H
#define SNPXLINE_RS485RULES_H

#include "rs485settings.h"

#include <QtCore/QString>

// How the request was written, for the error that names it.
struct Rs485Names {
    QString kernelMode;     // e.g. "--rs485"
    QString rtsToggle;      // e.g. "--rts-toggle"
    QString delayBefore;
    QString delayAfter;
    QString serialPort;     // what names a serial port, e.g. "--port"
};

struct Rs485Asked {
    Rs485Settings settings;
    bool delayBeforeGiven = false;
    bool delayAfterGiven = false;
};

// Why `asked` cannot be; empty when it can. *name (if given) gets the name of
// what is at fault, for a reader that points at it.
QString rs485RequestRefusal(const Rs485Asked &asked, bool serialPort, const Rs485Names &names, QString *name = nullptr);

#endif
