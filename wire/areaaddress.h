// The variable syntax shared by `snpx poll` and `snpx sim`.
// Areas (case-insensitive): %I %Q %M %G %T %S %SA %SB %SC %AI %AQ %R -> MemType codes 0..11
// (0 %I, 1 %Q, 2 %M, 3 %G, 4 %T, 5 %S, 6 %SA, 7 %SB, 8 %SC, 9 %AI, 10 %AQ, 11 %R).
// Addresses count from 1 as written. Bits are 0..8, words 9..11.
#ifndef SNPXSIM_AREAADDRESS_H
#define SNPXSIM_AREAADDRESS_H

#include <QtCore/QString>
#include <QtCore/QVector>

struct AreaRange { int memType = -1; int address = 1; int count = 1; };           // "%R1", "%R1:10"
struct AreaAssignment { int memType = -1; int address = 1; QVector<quint16> values; }; // "%R5=0x1234", "%Q3=1", "%R5=1,2,3"

bool parseAreaRange(const QString &text, AreaRange *out, QString *error);
bool parseAreaAssignment(const QString &text, AreaAssignment *out, QString *error);
QString areaName(int memType);          // "%R"; empty for an unknown code
bool isBitArea(int memType);             // 0..8
// A range as the user writes it: "%R1:10", or "%R5" for one element.
QString areaRangeText(int memType, qint64 address, int count);
// "%R1:10", or "%R5" for a single element.
QString rangeText(const AreaRange &range);
// The simulator's own table, kept apart from the driver's: a binary may link both.
namespace SimArea {
int areaCapacity(int memType);           // elements: %I %Q %M 10000 bits, %G 7680, %T %S %SA %SB %SC 256, %AI %AQ 10001 words, %R 32768
} // namespace SimArea
using SimArea::areaCapacity;
// Errors are one line, e.g. "unknown area '%X' in '%X1:2'", "address 0 out of range for %R (1..32768)", "bit value must be 0 or 1".

#endif
