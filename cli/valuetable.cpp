#include "valuetable.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>


namespace {

constexpr int valuesPerLine = 4;
constexpr int bitsPerLine = 16;

QString label(int memType, int address)
{
    return QStringLiteral("%1%2").arg(areaName(memType)).arg(address).leftJustified(9);
}

QString hex(quint32 value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString wordText(quint16 v, ValueDisplay display)
{
    switch (display) {
    case ValueDisplay::Unsigned: return QString::number(v);
    case ValueDisplay::Signed: return QString::number(static_cast<qint16>(v));
    case ValueDisplay::Hex: return hex(v, 4);
    default: return QStringLiteral("%1 %2").arg(v, 7).arg(hex(v, 4));
    }
}

QString pairText(quint32 v, ValueDisplay display)
{
    switch (display) {
    case ValueDisplay::Int32: return QString::number(static_cast<qint32>(v));
    case ValueDisplay::UInt32: return QString::number(v);
    default: return QString::number(static_cast<double>(floatFromBits(v)), 'g', 7);
    }
}

int elementsPerValue(const AreaRange &range, const DisplayFormat &format)
{
    return !isBitArea(range.memType) && format.isPaired() ? 2 : 1;
}

} // namespace

bool DisplayFormat::isPaired() const
{
    return display == ValueDisplay::Int32 || display == ValueDisplay::UInt32 || display == ValueDisplay::Float;
}

bool parseValueDisplay(const QString &text, ValueDisplay *display)
{
    static const struct { const char *name; ValueDisplay display; } names[] = {
        {"both", ValueDisplay::Both}, {"unsigned", ValueDisplay::Unsigned}, {"signed", ValueDisplay::Signed},
        {"hex", ValueDisplay::Hex}, {"int32", ValueDisplay::Int32}, {"uint32", ValueDisplay::UInt32},
        {"float", ValueDisplay::Float},
    };
    for (const auto &n : names) {
        if (text.trimmed().compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *display = n.display;
            return true;
        }
    }
    return false;
}

QStringList valueTexts(const AreaRange &range, const QVector<quint16> &v, const DisplayFormat &format)
{
    QStringList out;
    const auto at = [&v](int i) -> quint16 { return i < v.size() ? v.at(i) : 0; };
    if (isBitArea(range.memType)) {
        for (int i = 0; i < range.count; ++i)
            out << (at(i) ? QStringLiteral("1") : QStringLiteral("0"));
        return out;
    }
    if (!format.isPaired()) {
        for (int i = 0; i < range.count; ++i)
            out << wordText(at(i), format.display);
        return out;
    }
    for (int i = 0; i + 1 < range.count; i += 2)
        out << pairText(pairValue(at(i), at(i + 1), format.order), format.display);
    return out;
}

QStringList valueNames(const AreaRange &range, const DisplayFormat &format)
{
    QStringList out;
    const int step = elementsPerValue(range, format);
    for (int i = 0; i + step <= range.count; i += step)
        out << QStringLiteral("%1%2").arg(areaName(range.memType)).arg(range.address + i);
    return out;
}

QStringList formatValueTable(const QVector<AreaRange> &ranges, const QVector<QVector<quint16>> &values,
                             const DisplayFormat &format)
{
    QStringList lines;
    for (int r = 0; r < ranges.size(); ++r) {
        const AreaRange &range = ranges.at(r);
        const QStringList texts = valueTexts(range, r < values.size() ? values.at(r) : QVector<quint16>(), format);
        const bool bits = isBitArea(range.memType);
        const int perLine = bits ? bitsPerLine : valuesPerLine;
        const int step = elementsPerValue(range, format);
        // Plain decimal or hex values line up right-justified in a column of the widest.
        const int width = format.display == ValueDisplay::Both || bits ? 0 : 12;
        for (int first = 0; first < texts.size(); first += perLine) {
            QString line = label(range.memType, range.address + first * step);
            for (int i = first; i < texts.size() && i < first + perLine; ++i) {
                if (bits) {
                    if (i > first && (i - first) % 8 == 0)
                        line += QLatin1Char(' ');
                    line += texts.at(i);
                } else {
                    line += width > 0 ? texts.at(i).rightJustified(width) : texts.at(i);
                }
            }
            lines << line;
        }
    }
    return lines;
}

QByteArray formatValueJson(quint64 cycle, double cycleMs, const QVector<AreaRange> &ranges,
                           const QVector<QVector<quint16>> &values, const QString &time, std::optional<bool> stale,
                           std::optional<int> station)
{
    QJsonArray reads;
    for (int r = 0; r < ranges.size(); ++r) {
        const AreaRange &range = ranges.at(r);
        QJsonArray list;
        const QVector<quint16> v = r < values.size() ? values.at(r) : QVector<quint16>();
        for (quint16 value : v)
            list.append(static_cast<int>(value));
        QJsonObject read;
        read.insert(QStringLiteral("var"), rangeText(range));
        read.insert(QStringLiteral("area"), areaName(range.memType));
        read.insert(QStringLiteral("address"), range.address);
        read.insert(QStringLiteral("values"), list);
        reads.append(read);
    }
    QJsonObject object;
    object.insert(QStringLiteral("cycle"), static_cast<double>(cycle));
    object.insert(QStringLiteral("cycleMs"), qRound(cycleMs * 10) / 10.0);
    object.insert(QStringLiteral("reads"), reads);
    object.insert(QStringLiteral("time"), time);
    if (stale)
        object.insert(QStringLiteral("stale"), *stale);
    if (station)
        object.insert(QStringLiteral("station"), *station);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
