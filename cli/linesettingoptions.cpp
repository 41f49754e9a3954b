#include "linesettingoptions.h"

#include "commandinput.h"

void addLineSettingOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("baud"), QStringLiteral("Line speed (default 19200)."), QStringLiteral("rate")});
    parser->addOption({QStringLiteral("parity"), QStringLiteral("Parity: none, even or odd (default odd)."),
                       QStringLiteral("parity")});
    parser->addOption({QStringLiteral("data-bits"), QStringLiteral("Data bits, 5 to 8 (default 8)."), QStringLiteral("n")});
    parser->addOption({QStringLiteral("stop-bits"), QStringLiteral("Stop bits, 1 or 2 (default 1)."), QStringLiteral("n")});
}

bool readLineSettings(const QCommandLineParser &parser, LineSettings *line, QString *error)
{
    using namespace LineLimits;
    if (!readInt(parser, QStringLiteral("baud"), minBaud, maxBaud, &line->baud, error)
        || !readInt(parser, QStringLiteral("data-bits"), minDataBits, maxDataBits, &line->dataBits, error)
        || !readInt(parser, QStringLiteral("stop-bits"), 1, 2, &line->stopBits, error))
        return false;
    if (!parser.isSet(QStringLiteral("parity")))
        return true;
    const QString text = parser.value(QStringLiteral("parity"));
    const char parity = parityFromText(text);
    if (!parity) {
        *error = QStringLiteral("--parity must be none, even or odd, not '%1'").arg(text);
        return false;
    }
    line->parity = parity;
    return true;
}
