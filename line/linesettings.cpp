/*
 * Matches the parity text after trimming and lowercasing it, so " Even " gives 'E' and "mark"
 * gives 0.
 */
#include "linesettings.h"

char parityFromText(const QString &text)
{
    const QString p = text.trimmed().toLower();
    if (p == QLatin1String("none") || p == QLatin1String("n"))
        return 'N';
    if (p == QLatin1String("even") || p == QLatin1String("e"))
        return 'E';
    if (p == QLatin1String("odd") || p == QLatin1String("o"))
        return 'O';
    return 0;
}
