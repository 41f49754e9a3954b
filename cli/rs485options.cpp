/*
 * Declares and reads the options of a two-wire RS-485 line. addRs485Options must have run on the
 * parser before readRs485Options queries it. The reader first checks which options go together and
 * only then parses the delays, so a wrong combination is reported before a wrong number.
 */
#include "rs485options.h"

#include "commandinput.h"

void addRs485Options(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("rs485"),
                       QStringLiteral("Two-wire RS-485: the port's driver raises RTS while it sends (the kernel's "
                                      "RS-485 mode; the port's own settings come back at the end).")});
    parser->addOption({QStringLiteral("rts-toggle"),
                       QStringLiteral("Two-wire RS-485 on a port without that mode: the tool raises RTS around "
                                      "each request (timing only approximate).")});
    parser->addOption({QStringLiteral("rs485-delay-before"),
                       QStringLiteral("Ms from RTS up to the first bit (0..100, default 0)."), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("rs485-delay-after"),
                       QStringLiteral("Ms from the last bit to RTS down (0..100, default 0)."), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("echo"),
                       QStringLiteral("The adapter hears its own request: take it back before each reply; an echo "
                                      "that differs is a damaged bus, never a reply.")});
}

bool readRs485Options(const QCommandLineParser &parser, bool serialPort, LineOptions *line, QString *error)
{
    // Echo stands apart from the two modes: it needs neither of them, nor a serial port of this
    // machine. The fields are filled before the checks, so after a false return *line may be
    // partly set.
    line->echo = parser.isSet(QStringLiteral("echo"));
    Rs485Settings &rs485 = line->rs485;
    rs485.kernelMode = parser.isSet(QStringLiteral("rs485"));
    rs485.rtsToggle = parser.isSet(QStringLiteral("rts-toggle"));
    if (rs485.kernelMode && rs485.rtsToggle) {
        *error = QStringLiteral("--rs485 and --rts-toggle exclude each other");
        return false;
    }
    // A delay without a mode would have no effect, so it is refused even when it is 0.
    for (const QString &delay : {QStringLiteral("rs485-delay-before"), QStringLiteral("rs485-delay-after")}) {
        if (parser.isSet(delay) && !rs485.any()) {
            *error = QStringLiteral("--%1 applies to --rs485 or --rts-toggle").arg(delay);
            return false;
        }
    }
    // The modes exclude each other by now, so the message can name the one that was given.
    if (rs485.any() && !serialPort) {
        *error = QStringLiteral("--%1 needs a serial port of this machine (--port)")
                     .arg(rs485.kernelMode ? QStringLiteral("rs485") : QStringLiteral("rts-toggle"));
        return false;
    }
    // The second delay is read only if the first was good, so *error tells of the first bad one.
    return readInt(parser, QStringLiteral("rs485-delay-before"), 0, Rs485Limits::maxDelayMs, &rs485.delayBeforeMs, error)
        && readInt(parser, QStringLiteral("rs485-delay-after"), 0, Rs485Limits::maxDelayMs, &rs485.delayAfterMs, error);
}
