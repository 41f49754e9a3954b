/*
 * Tests a request against four rules in a fixed order and stops at the first one broken, so the
 * caller gets one reason together with the one name it concerns.
 */
#include "rs485rules.h"

QString rs485RequestRefusal(const Rs485Asked &asked, bool serialPort, const Rs485Names &names, QString *name)
{
    const Rs485Settings &s = asked.settings;
    QString at;
    QString why;
    if (s.kernelMode && s.rtsToggle) {
        at = names.rtsToggle;
        why = QStringLiteral("%1 and %2 exclude each other").arg(names.kernelMode, names.rtsToggle);
    } else if ((asked.delayBeforeGiven || asked.delayAfterGiven) && !s.any()) {
        at = asked.delayBeforeGiven ? names.delayBefore : names.delayAfter;
        why = QStringLiteral("%1 applies to %2 or %3").arg(at, names.kernelMode, names.rtsToggle);
    } else if (s.any() && !serialPort) {
        at = s.kernelMode ? names.kernelMode : names.rtsToggle;
        why = QStringLiteral("%1 needs a serial port of this machine (%2)").arg(at, names.serialPort);
    } else if (s.delayBeforeMs < 0 || s.delayBeforeMs > Rs485Limits::maxDelayMs
               || s.delayAfterMs < 0 || s.delayAfterMs > Rs485Limits::maxDelayMs) {
        // With both delays out of range the one before is reported: 150 and 200 give a text about
        // 150.
        const bool before = s.delayBeforeMs < 0 || s.delayBeforeMs > Rs485Limits::maxDelayMs;
        at = before ? names.delayBefore : names.delayAfter;
        why = QStringLiteral("%1 must be a number in 0..%2, not %3")
                  .arg(at).arg(Rs485Limits::maxDelayMs).arg(before ? s.delayBeforeMs : s.delayAfterMs);
    }
    // Written on success too, as an empty string, so a name from an earlier call does not linger.
    if (name)
        *name = at;
    return why;
}
