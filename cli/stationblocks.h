// The PLCs of a bus as `snpx poll` is told them: with two or more --station
// options each --read and --write belongs to the --station before it, as in
// --station 1 --read %R1:4 --station 2 --read %M1:8 --write %R5=7.
#ifndef SNPXHOST_STATIONBLOCKS_H
#define SNPXHOST_STATIONBLOCKS_H

#include "areaaddress.h"

#include <QtCore/QPair>
#include <QtCore/QStringList>
#include <QtCore/QVector>

class QCommandLineParser;

struct StationBlock {
    int station = 1;
    QVector<AreaRange> reads;
    QVector<AreaAssignment> writes;
    QStringList writeTexts;    // as given, for the outcome lines
};

// Options as given, in their order: (name, value).
using OptionList = QVector<QPair<QString, QString>>;

// The --station, --read and --write options of `parser`, in the order given.
OptionList stationOptions(const QCommandLineParser &parser);

// Parses `options` into one block per --station; false with a one-line *error for a --read
// or --write before any --station, a bad station or variable, a station named twice, a
// station with nothing to do, or two writes to one element of a station.
bool parseStationBlocks(const OptionList &options, QVector<StationBlock> *blocks, QString *error);

// Adds the --write `text` to `writes`; false with *error when it does not parse or
// overlaps one already there (which of two writes to one element lands is up to the
// driver's queue: the doubt is refused).
bool addWrite(const QString &text, QVector<AreaAssignment> *writes, QStringList *texts, QString *error);

#endif
