#include "rs485options.h"

#include "commandinput.h"
#include "rs485rules.h"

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
    line->echo = parser.isSet(QStringLiteral("echo"));
    Rs485Asked asked;
    asked.settings.kernelMode = parser.isSet(QStringLiteral("rs485"));
    asked.settings.rtsToggle = parser.isSet(QStringLiteral("rts-toggle"));
    asked.delayBeforeGiven = parser.isSet(QStringLiteral("rs485-delay-before"));
    asked.delayAfterGiven = parser.isSet(QStringLiteral("rs485-delay-after"));
    const Rs485Names names{QStringLiteral("--rs485"), QStringLiteral("--rts-toggle"),
                           QStringLiteral("--rs485-delay-before"), QStringLiteral("--rs485-delay-after"),
                           QStringLiteral("--port")};
    *error = rs485RequestRefusal(asked, serialPort, names);
    if (!error->isEmpty())
        return false;
    Rs485Settings &rs485 = line->rs485;
    rs485 = asked.settings;
    return readInt(parser, QStringLiteral("rs485-delay-before"), 0, Rs485Limits::maxDelayMs, &rs485.delayBeforeMs, error)
        && readInt(parser, QStringLiteral("rs485-delay-after"), 0, Rs485Limits::maxDelayMs, &rs485.delayAfterMs, error);
}
