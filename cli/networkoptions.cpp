/*
 * Reads a PLC line given either as --tcp or --rfc2217 or as a single name, and fills the same
 * LineOptions fields for both. parseHostPort() does the address check for each way, and its error
 * text gets the option or prefix put in front. Two report functions turn a failed line into a
 * message and an exit status.
 */
#include "networkoptions.h"

#include "hostport.h"

#include "commandinput.h"

#include <cstdio>

namespace {

const QString tcpOption = QStringLiteral("tcp");
const QString rfc2217Option = QStringLiteral("rfc2217");

struct NetworkScheme {
    const char *prefix;
    LineOptions::Kind kind;
};
// The colon is part of the prefix, so a device called tcp0 stays a device. A new entry also needs
// its form added to lineNameForms.
const NetworkScheme networkSchemes[] = {
    {"tcp:", LineOptions::Kind::RawTcp},
    {"rfc2217:", LineOptions::Kind::Rfc2217},
};

} // namespace

const char lineNameForms[] = "a serial device, tcp:HOST:PORT or rfc2217:HOST:PORT";

void addNetworkLineOptions(QCommandLineParser *parser)
{
    parser->addOption({tcpOption,
                       QStringLiteral("PLC line through a serial device server in raw TCP mode."),
                       QStringLiteral("host:port")});
    parser->addOption({rfc2217Option,
                       QStringLiteral("PLC line through a serial device server in telnet mode (RFC 2217): "
                                      "--baud, --parity, --data-bits and --stop-bits set its serial port."),
                       QStringLiteral("host:port")});
}

bool wantsNetworkLine(const QCommandLineParser &parser)
{
    return parser.isSet(tcpOption) || parser.isSet(rfc2217Option);
}

// Call only when wantsNetworkLine() is true: with neither option set, the choice below falls to
// --rfc2217 with an empty value.
bool readNetworkLine(const QCommandLineParser &parser, LineOptions *line, QString *error)
{
    if (parser.isSet(tcpOption) && parser.isSet(rfc2217Option)) {
        *error = QStringLiteral("--tcp and --rfc2217 exclude each other");
        return false;
    }
    const QString option = parser.isSet(tcpOption) ? tcpOption : rfc2217Option;
    for (const char *other : {"port", "simulate"}) {
        if (parser.isSet(QLatin1String(other))) {
            *error = QStringLiteral("--%1 and --%2 exclude each other").arg(option, QLatin1String(other));
            return false;
        }
    }
    HostPort server;
    if (!parseHostPort(parser.value(option), false, false, &server, error)) {
        *error = QStringLiteral("--%1: %2").arg(option, *error);
        return false;
    }
    // *line is first touched here, after all checks, so a failure leaves it unchanged.
    line->kind = option == tcpOption ? LineOptions::Kind::RawTcp : LineOptions::Kind::Rfc2217;
    line->host = server.host;
    line->port = server.port;
    // Records whether the user gave --timeout, not its value.
    line->exactTimeout = parser.isSet(QStringLiteral("timeout"));
    return true;
}

bool parseLineName(const QString &text, LineOptions *line, QString *error)
{
    for (const NetworkScheme &scheme : networkSchemes) {
        // For tcp:plc1:4001 the four characters of the prefix are cut off and plc1:4001 is parsed,
        // giving host plc1 and port 4001. The match is case-sensitive, so TCP:plc1:4001 would be
        // taken as a device name.
        const QLatin1String prefix(scheme.prefix);
        if (!text.startsWith(prefix))
            continue;
        HostPort server;
        if (!parseHostPort(text.mid(prefix.size()), false, false, &server, error)) {
            *error = QStringLiteral("%1 %2").arg(prefix, *error);
            return false;
        }
        line->kind = scheme.kind;
        line->host = server.host;
        line->port = server.port;
        // Removes a device left from earlier use of *line, which would not belong to a network
        // line.
        line->device.clear();
        return true;
    }
    if (text.isEmpty()) {
        *error = QStringLiteral("an empty line name (give %1)").arg(QLatin1String(lineNameForms));
        return false;
    }
    // Whatever has no known prefix counts as a device; whether it exists is not checked here.
    line->kind = LineOptions::Kind::SerialPort;
    line->device = text;
    return true;
}

int reportLineFailure(const QString &command, const QString &message)
{
    // Newlines become spaces so that each failure stays on one line of the log.
    const QString line = QStringLiteral("snpx %1: %2").arg(command, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return exitLineFailed;
}

int reportOpenFailure(const QString &command, const LineOptions &line, const QString &message)
{
    // A serial device that does not open counts as bad input, while a network line that does not
    // open gets the line failure status.
    if (line.kind == LineOptions::Kind::SerialPort)
        return reportBadInput(command, message);
    return reportLineFailure(command, message);
}
