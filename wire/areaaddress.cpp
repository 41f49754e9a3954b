#include "areaaddress.h"

#include "snpxdriver.h"

#include <QtCore/QStringList>

namespace {

const char *const areaNames[12] = {"%I", "%Q", "%M", "%G", "%T", "%S", "%SA", "%SB", "%SC", "%AI", "%AQ", "%R"};

// Splits "%R12" into its area code and the text after the letters; false with an error otherwise.
bool parseArea(const QString &reference, const QString &whole, int *memType, QString *rest, QString *error)
{
    if (!reference.startsWith(QLatin1Char('%'))) {
        *error = QStringLiteral("expected an area such as %R1 in '%1'").arg(whole);
        return false;
    }
    int end = 1;
    while (end < reference.size() && reference.at(end).isLetter())
        ++end;
    const QString name = reference.left(end).toUpper();
    for (int m = 0; m < 12; ++m) {
        if (name == QLatin1String(areaNames[m])) {
            *memType = m;
            *rest = reference.mid(end);
            return true;
        }
    }
    *error = QStringLiteral("unknown area '%1' in '%2'").arg(reference.left(end), whole);
    return false;
}

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool parseAddress(const QString &text, int memType, const QString &whole, int *address, QString *error)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!allDigits(text) || !ok) {
        *error = QStringLiteral("bad address '%1' in '%2'").arg(text, whole);
        return false;
    }
    if (value < 1 || value > areaCapacity(memType)) {
        *error = QStringLiteral("address %1 out of range for %2 (1..%3)")
                     .arg(value).arg(areaName(memType)).arg(areaCapacity(memType));
        return false;
    }
    *address = int(value);
    return true;
}

bool checkEnd(int memType, int address, qlonglong count, const QString &whole, QString *error)
{
    if (address - 1 + count > areaCapacity(memType)) {
        *error = QStringLiteral("'%1' reaches past the end of %2 (%3 elements)")
                     .arg(whole, areaName(memType)).arg(areaCapacity(memType));
        return false;
    }
    return true;
}

// Decimal, 0x hex, or a negative word value written as such (-1 is 0xFFFF).
bool parseValue(const QString &text, bool bit, quint16 *value, QString *error)
{
    bool ok = false;
    qlonglong v = 0;
    const bool isHex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = isHex ? text.mid(2) : text;
    if (isHex)
        v = digits.toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    // toLongLong takes a sign and spaces; a hex value has neither.
    const bool plainHex = !isHex || (!digits.isEmpty() && digits.at(0).isLetterOrNumber());
    if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || !ok || !plainHex) {
        *error = QStringLiteral("bad value '%1'").arg(text);
        return false;
    }
    if (bit) {
        if (v != 0 && v != 1) {
            *error = QStringLiteral("bit value must be 0 or 1");
            return false;
        }
    } else if (v < -32768 || v > 65535) {
        *error = QStringLiteral("value %1 out of range for a word (-32768..65535)").arg(text);
        return false;
    }
    *value = static_cast<quint16>(v & 0xFFFF);
    return true;
}

} // namespace

QString areaName(int memType)
{
    if (memType < 0 || memType > 11)
        return QString();
    return QLatin1String(areaNames[memType]);
}

bool isBitArea(int memType) { return memType >= 0 && memType <= 8; }

QString areaRangeText(int memType, qint64 address, int count)
{
    const QString first = areaName(memType) + QString::number(address);
    return count == 1 ? first : QStringLiteral("%1:%2").arg(first).arg(count);
}

int SimArea::areaCapacity(int memType)
{
    switch (memType) {
    case MemI: case MemQ: case MemM: return 10000;
    case MemG: return 7680;
    case MemT: case MemS: case MemSA: case MemSB: case MemSC: return 256;
    case MemAI: case MemAQ: return 10001;
    case MemR: return 32768;
    default: return 0;
    }
}

bool parseAreaRange(const QString &text, AreaRange *out, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const QString whole = text.trimmed();
    AreaRange range;
    QString rest;
    if (!parseArea(whole, whole, &range.memType, &rest, error))
        return false;
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (!parseAddress(colon < 0 ? rest : rest.left(colon), range.memType, whole, &range.address, error))
        return false;
    if (colon >= 0) {
        const QString countText = rest.mid(colon + 1);
        bool ok = false;
        const qlonglong count = countText.toLongLong(&ok, 10);
        if (!allDigits(countText) || !ok || count < 1) {
            *error = QStringLiteral("bad count '%1' in '%2' (a number from 1)").arg(countText, whole);
            return false;
        }
        if (!checkEnd(range.memType, range.address, count, whole, error))
            return false;
        range.count = int(count);
    }
    if (out)
        *out = range;
    return true;
}

bool parseAreaAssignment(const QString &text, AreaAssignment *out, QString *error)
{
    QString scratch;
    if (!error)
        error = &scratch;
    const QString whole = text.trimmed();
    const int equals = whole.indexOf(QLatin1Char('='));
    if (equals < 0) {
        *error = QStringLiteral("expected AREA=VALUE in '%1'").arg(whole);
        return false;
    }
    AreaAssignment assignment;
    QString rest;
    const QString reference = whole.left(equals).trimmed();
    if (!parseArea(reference, whole, &assignment.memType, &rest, error)
        || !parseAddress(rest, assignment.memType, whole, &assignment.address, error))
        return false;
    const QStringList parts = whole.mid(equals + 1).split(QLatin1Char(','));
    for (const QString &part : parts) {
        quint16 value = 0;
        if (!parseValue(part.trimmed(), isBitArea(assignment.memType), &value, error))
            return false;
        assignment.values.append(value);
    }
    if (!checkEnd(assignment.memType, assignment.address, assignment.values.size(), whole, error))
        return false;
    if (out)
        *out = assignment;
    return true;
}

QString rangeText(const AreaRange &range) { return areaRangeText(range.memType, range.address, range.count); }
