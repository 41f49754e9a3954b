#include "valuetable.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

constexpr int wordsPerLine = 4;
constexpr int bitsPerLine = 16;

QString label(int memType, int address)
{
    return QStringLiteral("%1%2").arg(areaName(memType)).arg(address).leftJustified(9);
}

} // namespace

QString rangeText(const AreaRange &range)
{
    if (range.count == 1)
        return QStringLiteral("%1%2").arg(areaName(range.memType)).arg(range.address);
    return QStringLiteral("%1%2:%3").arg(areaName(range.memType)).arg(range.address).arg(range.count);
}

QStringList formatValueTable(const QVector<AreaRange> &ranges, const QVector<QVector<quint16>> &values)
{
    QStringList lines;
    for (int r = 0; r < ranges.size(); ++r) {
        const AreaRange &range = ranges.at(r);
        const QVector<quint16> v = r < values.size() ? values.at(r) : QVector<quint16>();
        const bool bits = isBitArea(range.memType);
        const int perLine = bits ? bitsPerLine : wordsPerLine;
        for (int first = 0; first < range.count; first += perLine) {
            QString line = label(range.memType, range.address + first);
            for (int i = first; i < range.count && i < first + perLine; ++i) {
                const quint16 value = i < v.size() ? v.at(i) : 0;
                if (bits) {
                    if (i > first && (i - first) % 8 == 0)
                        line += QLatin1Char(' ');
                    line += value ? QLatin1Char('1') : QLatin1Char('0');
                } else {
                    line += QStringLiteral("%1 0x%2").arg(value, 7)
                                .arg(QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0')));
                }
            }
            lines << line;
        }
    }
    return lines;
}

QByteArray formatValueJson(quint64 cycle, double cycleMs, const QVector<AreaRange> &ranges,
                           const QVector<QVector<quint16>> &values)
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
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
