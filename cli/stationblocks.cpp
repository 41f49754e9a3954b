/*
 * Turns an ordered run of --station, --read and --write options into one block per station, each
 * variable belonging to the station before it. stationOptions() restores the command-line order
 * from the parser, and parseStationBlocks() walks it, using addWrite() for the writes.
 */
#include "stationblocks.h"

#include "busstations.h"
#include "commandline.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QHash>

namespace {

bool overlaps(const AreaAssignment &a, const AreaAssignment &b)
{
    // Ranges end before address + size: three values at 1 cover 1 to 3, so a write at 3 overlaps
    // and one at 4 does not.
    return a.memType == b.memType && a.address < b.address + b.values.size() && b.address < a.address + a.values.size();
}

bool parseStation(const QString &text, int *station, QString *error)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > BusLimits::maxStation) {
        *error = QStringLiteral("--station must be a number in 0..%1, not '%2'").arg(BusLimits::maxStation).arg(text);
        return false;
    }
    *station = n;
    return true;
}

} // namespace

OptionList stationOptions(const QCommandLineParser &parser)
{
    OptionList out;
    QHash<QString, int> taken;
    // optionNames() lists every occurrence in order but without values, and values() gives one
    // name's values in order. Counting occurrences joins them: the second "station" takes the
    // second station value.
    for (const QString &name : parser.optionNames()) {
        if (name != QLatin1String("station") && name != QLatin1String("read") && name != QLatin1String("write"))
            continue;
        const QStringList values = parser.values(name);
        const int i = taken.value(name, 0);
        taken.insert(name, i + 1);
        if (i < values.size())
            out.append({name, values.at(i)});
    }
    return out;
}

// `writes` and `texts` run in parallel, so the index of an overlap also finds the text to quote.
// Both are left unchanged on failure.
bool addWrite(const QString &text, QVector<AreaAssignment> *writes, QStringList *texts, QString *error)
{
    AreaAssignment write;
    if (!parseAreaAssignment(text.trimmed(), &write, error)) {
        *error = withInput(QStringLiteral("--write"), text, *error);
        return false;
    }
    for (int i = 0; i < writes->size(); ++i) {
        if (overlaps(writes->at(i), write)) {
            *error = QStringLiteral("--write '%1' overlaps --write '%2'").arg(text.trimmed(), texts->at(i));
            return false;
        }
    }
    writes->append(write);
    texts->append(text.trimmed());
    return true;
}

// Collects into a local list, so `blocks` is assigned only when all options are good.
bool parseStationBlocks(const OptionList &options, QVector<StationBlock> *blocks, QString *error)
{
    QVector<StationBlock> out;
    for (const auto &option : options) {
        const QString &name = option.first;
        const QString &text = option.second;
        if (name == QLatin1String("station")) {
            StationBlock block;
            if (!parseStation(text, &block.station, error))
                return false;
            for (const StationBlock &b : out) {
                if (b.station == block.station) {
                    *error = QStringLiteral("--station %1 is given twice: list all its variables after one").arg(block.station);
                    return false;
                }
            }
            out.append(block);
            continue;
        }
        if (out.isEmpty()) {
            *error = QStringLiteral("--%1 '%2' comes before any --station: with several stations each variable "
                                    "belongs to the --station before it").arg(name, text);
            return false;
        }
        StationBlock &block = out.last();
        if (name == QLatin1String("write")) {
            if (!addWrite(text, &block.writes, &block.writeTexts, error))
                return false;
            continue;
        }
        AreaRange range;
        if (!parseAreaRange(text.trimmed(), &range, error)) {
            *error = withInput(QStringLiteral("--read"), text, *error);
            return false;
        }
        block.reads.append(range);
    }
    // An empty block can be told only at the end, since variables may follow a station until the
    // next one.
    for (const StationBlock &b : out) {
        if (b.reads.isEmpty() && b.writes.isEmpty()) {
            *error = QStringLiteral("--station %1 has no --read or --write").arg(b.station);
            return false;
        }
    }
    *blocks = out;
    return true;
}
