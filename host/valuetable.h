// The polled values as `snpx poll` shows them: a text table or one JSON
// object per completed read cycle.
#ifndef SNPXHOST_VALUETABLE_H
#define SNPXHOST_VALUETABLE_H

#include "areaaddress.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// "%R1:10", or "%R5" for a single element.
QString rangeText(const AreaRange &range);

// Words four to a line in decimal and hex, bits sixteen to a line as 0/1;
// each line starts with the address of its first element.
QStringList formatValueTable(const QVector<AreaRange> &ranges, const QVector<QVector<quint16>> &values);

// One compact JSON object, without a line end: {"cycle":n,"cycleMs":t,"reads":[...]}.
QByteArray formatValueJson(quint64 cycle, double cycleMs, const QVector<AreaRange> &ranges,
                           const QVector<QVector<quint16>> &values);

#endif
