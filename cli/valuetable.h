// The polled values as `snpx poll` shows them: a text table, one JSON object
// per completed read cycle, or a CSV row; words as unsigned, signed or hex
// 16-bit values, or as 32-bit integers or floats from word pairs.
#ifndef SNPXHOST_VALUETABLE_H
#define SNPXHOST_VALUETABLE_H

#include "areaaddress.h"
#include "wordpair.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <optional>

enum class ValueDisplay { Both, Unsigned, Signed, Hex, Int32, UInt32, Float };

struct DisplayFormat {
    ValueDisplay display = ValueDisplay::Both;  // unsigned decimal and hex
    WordOrder order = WordOrder::LowFirst;
    bool isPaired() const;                      // 32-bit values from word pairs
};

// "both", "unsigned", "signed", "hex", "int32", "uint32", "float"; false otherwise.
bool parseValueDisplay(const QString &text, ValueDisplay *display);

// One text per value shown: bits as 0/1, words in the display's form (a pair
// of words for the 32-bit forms, from the range's first word on).
QStringList valueTexts(const AreaRange &range, const QVector<quint16> &values, const DisplayFormat &format);
// The address of each value valueTexts gives, e.g. "%R1", "%R3".
QStringList valueNames(const AreaRange &range, const DisplayFormat &format);

// Bits sixteen to a line as 0/1, other values four to a line; each line starts
// with the address of its first element.
QStringList formatValueTable(const QVector<AreaRange> &ranges, const QVector<QVector<quint16>> &values,
                             const DisplayFormat &format = DisplayFormat());

// One compact JSON object, without a line end:
// {"cycle":n,"cycleMs":t,"reads":[...],"time":"2026-01-02T03:04:05.678Z"}; values are the raw words or bits.
// With `stale` (a poll with --reconnect) a "stale" member too: true while the line is down.
// On a bus of several PLCs a "station" member names the one the values are from.
QByteArray formatValueJson(quint64 cycle, double cycleMs, const QVector<AreaRange> &ranges,
                           const QVector<QVector<quint16>> &values, const QString &time,
                           std::optional<bool> stale = std::nullopt, std::optional<int> station = std::nullopt);

#endif
