/*
 * Declares the serial line options and reads them back into a LineSettings. Defaults come from the
 * struct and most limits from LineLimits, so the help text and the range checks follow a change
 * there.
 */
#include "linesettingoptions.h"

#include "commandinput.h"

namespace {

QString parityName(char parity)
{
    // Any character other than N or E is shown as odd.
    return parity == 'N' ? QStringLiteral("none") : parity == 'E' ? QStringLiteral("even") : QStringLiteral("odd");
}

} // namespace

void addLineSettingOptions(QCommandLineParser *parser)
{
    // The defaults the help states are those of the settings themselves.
    const LineSettings defaults;
    parser->addOption({QStringLiteral("baud"), QStringLiteral("Line speed (default %1).").arg(defaults.baud),
                       QStringLiteral("rate")});
    parser->addOption({QStringLiteral("parity"),
                       QStringLiteral("Parity: none, even or odd (default %1).").arg(parityName(defaults.parity)),
                       QStringLiteral("parity")});
    parser->addOption({QStringLiteral("data-bits"), QStringLiteral("Data bits, %1 to %2 (default %3).")
                                                        .arg(LineLimits::minDataBits).arg(LineLimits::maxDataBits)
                                                        .arg(defaults.dataBits),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("stop-bits"), QStringLiteral("Stop bits, 1 or 2 (default %1).").arg(defaults.stopBits),
                       QStringLiteral("n")});
}

bool readLineSettings(const QCommandLineParser &parser, LineSettings *line, QString *error)
{
    using namespace LineLimits;
    // The checks stop at the first bad option. Values read before it are already in *line, so
    // after false the caller must not use *line as a whole.
    if (!readInt(parser, QStringLiteral("baud"), minBaud, maxBaud, &line->baud, error)
        || !readInt(parser, QStringLiteral("data-bits"), minDataBits, maxDataBits, &line->dataBits, error)
        || !readInt(parser, QStringLiteral("stop-bits"), 1, 2, &line->stopBits, error))
        return false;
    if (!parser.isSet(QStringLiteral("parity")))
        return true;
    const QString text = parser.value(QStringLiteral("parity"));
    const char parity = parityFromText(text);
    // Zero marks a text that names no parity. The value is stored only after this test, so a bad
    // name leaves the old parity in place.
    if (!parity) {
        *error = QStringLiteral("--parity must be none, even or odd, not '%1'").arg(text);
        return false;
    }
    line->parity = parity;
    return true;
}
