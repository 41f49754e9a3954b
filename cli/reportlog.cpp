/*
 * Reads a poll's JSON log line by line into a ReportSource. readPollLog checks the first line,
 * hands it to LogReader::start, and then passes each later line to exchange, cycle, figures or
 * nextRun according to the keys it holds. LogReader carries the state between lines: a clock in
 * microseconds that runs on across appended runs, and per-link vectors that share one index. Cycle
 * lines carry no times used here, so they take theirs from the exchanges read before them, which
 * makes the order of the lines matter. finish comes last, as it needs the totals of the whole log.
 */
#include "reportlog.h"

#include "exchangejson.h"
#include "sessionstats.h"

#include "areaaddress.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

const QByteArray csvHeader = "time,cycle";

// Content without a line break counts as one line. Trimming also drops the '\r' of a file with
// Windows line ends.
QByteArray firstLine(const QByteArray &content)
{
    const int end = content.indexOf('\n');
    return (end < 0 ? content : content.left(end)).trimmed();
}

bool isStartLine(const QJsonObject &o) { return o.value(QStringLiteral("log")).toString() == QLatin1String("snpx poll"); }

// Bad means a reply came but was not acceptable; outcomes not named here fall to None.
ReplyOutcome replyOutcome(ExchangeOutcome o)
{
    switch (o) {
    case ExchangeOutcome::Good: return ReplyOutcome::Good;
    case ExchangeOutcome::BadReply:
    case ExchangeOutcome::WrongLength:
    case ExchangeOutcome::AttachRejected: return ReplyOutcome::Bad;
    default: return ReplyOutcome::None;
    }
}

// Lanes a page can show; the lines of links past them are said among the skipped.
constexpr int maxLinks = 64;

// Milliseconds to whole microseconds. The cast cuts toward zero, so half a unit is added away from
// zero first: 1.2346 ms gives 1234.6, then 1235.1, then 1235; -1.2346 ms gives -1235.
qint64 us(double ms) { return static_cast<qint64>(ms * 1000.0 + (ms < 0 ? -0.5 : 0.5)); }

// Collects one log into the source it is given, which it does not own. start comes first, because
// the exchanges need the line settings to work out their times, and finish comes once at the end.
class LogReader {
public:
    explicit LogReader(ReportSource *s) : source(s) {}

    void start(const QJsonObject &o)
    {
        const QJsonObject line = o.value(QStringLiteral("line")).toObject();
        // A setting the log lacks keeps the value already in source->line, and numbers are forced
        // into range: stopBits 5 becomes 2. Unrecognised parity leaves the old one in place.
        LineSettings &l = source->line;
        l.baud = std::clamp(line.value(QStringLiteral("baud")).toInt(l.baud), LineLimits::minBaud, LineLimits::maxBaud);
        l.dataBits = std::clamp(line.value(QStringLiteral("dataBits")).toInt(l.dataBits), LineLimits::minDataBits,
                                LineLimits::maxDataBits);
        l.stopBits = std::clamp(line.value(QStringLiteral("stopBits")).toInt(l.stopBits), 1, 2);
        const char parity = parityFromText(line.value(QStringLiteral("parity")).toString());
        if (parity)
            l.parity = parity;
        source->lineFrom = QStringLiteral("the log");
        source->startTime = o.value(QStringLiteral("time")).toString();
        startClock = QDateTime::fromString(source->startTime, Qt::ISODateWithMs);
    }

    // A later run appended to the log (--append): its clock starts again at 0, so its times
    // follow the run before, at its own wall-clock start when the log says it.
    void nextRun(const QJsonObject &o)
    {
        ++runs;
        const QDateTime at = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        // At least 1 ms after all that came before, so runs never overlap even if the wall clock
        // was set back. With the first run started at 10:00:00 and this one at 10:05:00, it begins
        // at 300 s, unless the earlier runs lasted longer than that.
        qint64 startUs = lastUs + 1000;
        if (startClock.isValid() && at.isValid())
            startUs = std::max(startUs, startClock.msecsTo(at) * 1000);
        offsetUs = startUs;
        lastUs = startUs;
        // A run starts afresh: its first attach is no re-attach, its first cycle starts with it.
        attached.fill(false);
        cycleFromUs.fill(-1);
        cycleNumbers.fill(-1);
        // A cycle line that comes before any exchange of this run is then placed at the run's
        // start, not at the end of the run before.
        linkEndUs.fill(startUs);
        runStarts << QStringLiteral("run %1 from %2 s (%3)").arg(runs).arg(startUs / 1e6, 0, 'f', 3)
                         .arg(at.isValid() ? at.toString(Qt::ISODateWithMs) : QStringLiteral("start time not known"));
    }

    void figures(const QJsonObject &o)
    {
        // The first run's figures stand without a heading; those of a later run get a blank line
        // and the run's start above them.
        if (runs > 1)
            figureLines << QString() << runStarts.constLast() + QLatin1Char(':');
        for (const QJsonValue &v : o.value(QStringLiteral("figures")).toArray())
            figureLines << v.toString();
    }

    // The link a line is of: a log of several names each on its lines; one of one line names
    // none. -1 past the links a page can show.
    int linkOf(const QJsonObject &line)
    {
        // A missing "link" reads as an empty string, which is then looked up and stored like any
        // other name.
        const QString name = line.value(QStringLiteral("link")).toString();
        int index = linkNames.indexOf(name);
        if (index < 0) {
            if (linkNames.size() >= maxLinks) {
                if (linesPastLinks++ == 0)
                    firstPastLinks = name;
                return -1;
            }
            // The per-link vectors must grow together with linkNames, since the index returned
            // here is used in all of them unchecked.
            index = linkNames.size();
            linkNames << name;
            linkEndUs.append(lastUs);
            attached.append(false);
            cycleFromUs.append(-1);
            cycleNumbers.append(-1);
        }
        return index;
    }

    // False only when the line cannot be read as an exchange. A line of a link past the limit
    // returns true: linkOf has counted it already, and it must not be reported as unreadable too.
    // It stays out of the figures as well.
    bool exchange(const QJsonObject &line)
    {
        const QJsonObject o = line.value(QStringLiteral("exchange")).toObject();
        ExchangeRecord r;
        if (!exchangeFromJson(o, &r))
            return false;
        const int link = linkOf(line);
        if (link < 0)
            return true;
        countExchange(&stats, r);
        ReportExchangeInput x;
        x.request = r.sent;
        x.reply = r.received;
        // Example at offset 0: the log has a send from 5 to 5.2 ms and a reply from 14 to 40 ms,
        // and the characters take 10 ms out and 20 ms back. The send end becomes 15, is pulled
        // back to 14 by the reply's start, and the reply end is cut from 40 to 34.
        x.sendStartUs = offsetUs + us(r.sendStartMs);
        // The log times the request by when the line took it; on the wire it lasts as long as
        // its characters take, unless the reply began sooner.
        x.sendEndUs = std::max({x.sendStartUs, offsetUs + us(r.sendEndMs),
                                x.sendStartUs + us(source->line.transferMs(r.sent.size()))});
        const bool replied = !r.received.isEmpty() && r.replyStartMs >= 0;
        if (replied)
            x.sendEndUs = std::max(x.sendStartUs, std::min(x.sendEndUs, offsetUs + us(r.replyStartMs)));
        // -1 marks an exchange without a reply. Otherwise start and end are kept in order: send
        // start, send end, reply start, reply end.
        x.replyStartUs = replied ? std::max(x.sendEndUs, offsetUs + us(r.replyStartMs)) : -1;
        x.replyEndUs = std::max(x.sendEndUs, offsetUs + us(r.replyEndMs));
        // The reply holds the line for as long as its bytes take; a short reply's wait for
        // the rest, up to the timeout, is no part of it.
        if (x.replyStartUs >= 0)
            x.replyEndUs = std::min(x.replyEndUs, x.replyStartUs + us(source->line.transferMs(r.received.size())));
        x.outcome = replyOutcome(r.outcome);
        x.link = link;
        // Only the link's first exchange in a run sets this; after that, cycle() moves it on.
        if (cycleFromUs[x.link] < 0)
            cycleFromUs[x.link] = x.sendStartUs;
        // Retry and give-up go before attach, so an attach that is to be retried shows as a retry.
        if (r.result == ResultRetrying)
            x.event = ExchangeEvent::Retry;
        else if (isGiveUpResult(r.result))
            x.event = ExchangeEvent::GiveUp;
        else if (r.attach)
            x.event = attached[x.link] ? ExchangeEvent::Reattach : ExchangeEvent::Attach;
        // Only a successful attach counts, so another try after a failed first one is still an
        // Attach and not a Reattach.
        if (r.attach && isGoodResult(r.result))
            attached[x.link] = true;
        linkEndUs[x.link] = std::max(x.replyEndUs, x.sendEndUs);
        // Exchanges of different links may overlap, so the latest end is not necessarily that of
        // the line just read.
        lastUs = std::max(lastUs, linkEndUs[x.link]);
        bytesToLastCycle += r.sent.size() + r.received.size();
        source->exchanges.append(x);
        return true;
    }

    // Adds the values a cycle read to their series and closes the cycle on its link. False means
    // an area that cannot be parsed.
    bool cycle(const QJsonObject &o)
    {
        const int link = linkOf(o);
        if (link < 0)
            return true;
        QString prefix = linkNames.at(link).isEmpty() ? QString() : linkNames.at(link) + QLatin1Char(' ');
        // A bus of several PLCs logs a line per station and cycle: each station's own series, one cycle.
        const bool ofStation = o.contains(QStringLiteral("station"));
        if (ofStation)
            prefix += QStringLiteral("station %1 ").arg(o.value(QStringLiteral("station")).toInt());
        const QJsonArray reads = o.value(QStringLiteral("reads")).toArray();
        for (const QJsonValue &readValue : reads) {
            const QJsonObject read = readValue.toObject();
            AreaRange range;
            QString ignored;
            // Area and address are joined into one text so that parseAreaRange checks both and
            // gives the memory type.
            const QString first = read.value(QStringLiteral("area")).toString()
                                  + QString::number(read.value(QStringLiteral("address")).toInt());
            if (!parseAreaRange(first, &range, &ignored))
                return false;
            const QJsonArray values = read.value(QStringLiteral("values")).toArray();
            for (int i = 0; i < values.size(); ++i) {
                // Values stand for consecutive addresses: three values from address 100 belong to
                // 100, 101 and 102. They are all dated at the end of the link's last exchange.
                series.add(prefix + areaName(range.memType) + QString::number(range.address + i), isBitArea(range.memType),
                           linkEndUs.at(link), values.at(i).toInt(), &source->skipped);
            }
        }
        const double number = o.value(QStringLiteral("cycle")).toDouble();
        // With three stations, cycle 7 has three lines: the first closes the cycle, and the other
        // two add only their values. Without this the cycle would count three times.
        if (ofStation && cycleNumbers[link] == number)
            return true;
        cycleNumbers[link] = number;
        // A cycle without an exchange before it has no start to draw from, but it still counts in
        // the figures below.
        if (cycleFromUs[link] >= 0)
            source->cycles.append({link, cycleFromUs[link], linkEndUs.at(link)});
        // The next cycle starts where this one ended, so a link's cycles join without gaps and
        // include any pause between polls.
        cycleFromUs[link] = linkEndUs.at(link);
        ++stats.readCycles;
        stats.lastCycleMs = o.value(QStringLiteral("cycleMs")).toDouble();
        stats.cycleMsTotal += stats.lastCycleMs;
        // Assigned, not added: the byte count runs from the start of the log, over all links
        // drawn. Bytes after the last cycle line thus stay out of the total.
        stats.cycleLineMsTotal = source->line.transferMs(bytesToLastCycle);
        return true;
    }

    // The figures as the run printed them, or counted here when the run did not get to them.
    void finish()
    {
        source->series = series.series;
        // With a single link, source->links stays empty and no note is made.
        if (linkNames.size() > 1) {
            for (const QString &name : linkNames)
                source->links << (name.isEmpty() ? QStringLiteral("(no name)") : name);
            source->notes << QStringLiteral("the log holds %1 links (%2), each drawn in a lane of its own")
                                 .arg(linkNames.size()).arg(source->links.join(QStringLiteral(", ")));
        }
        if (linesPastLinks > 0)
            source->skipped << QStringLiteral("lines of links past the first %1 (from '%2' on): %3, not drawn")
                                   .arg(maxLinks).arg(firstPastLinks).arg(linesPastLinks);
        if (runs > 1)
            source->notes << QStringLiteral("the log holds %1 runs, one after another (--append); each is drawn after the one before:").arg(runs)
                          << runStarts;
        // Printed figures of any run are enough to take this way; the counted ones are used only
        // when the log has none at all.
        if (!figureLines.isEmpty()) {
            source->figures = figureLines;
            return;
        }
        stats.elapsedMs = lastUs / 1000.0;
        // An average stands in for the last cycle's line time: 200 ms over 4 cycles gives 50 ms.
        // The check avoids dividing by zero.
        if (stats.readCycles > 0) {
            stats.lastCycleLineMs = stats.cycleLineMsTotal / stats.readCycles;
        }
        source->figures = formatFigures(stats, source->line);
        source->skipped << QStringLiteral("the log has no figures at its end (the run did not finish): "
                                          "they are counted from its exchanges, the line times as an average");
    }

private:
    ReportSource *source;
    SessionStats stats;
    SeriesCollector series;
    // A name's position is the link index used everywhere else. Names stay across runs, so a link
    // keeps its lane.
    QStringList linkNames;
    QVector<bool> attached;    // per link
    QVector<qint64> linkEndUs; // per link, the end of its last exchange
    QVector<qint64> cycleFromUs; // per link, where its cycle began; -1 before its first exchange
    QVector<double> cycleNumbers;   // the cycle each link's last cycle line was of
    int linesPastLinks = 0;
    QString firstPastLinks;
    // The latest end of an exchange so far, or the start of the current run if that is later; in
    // microseconds on the report's clock.
    qint64 lastUs = 0;
    qint64 offsetUs = 0;      // the run's time 0 on the report's clock
    int runs = 1;
    // The first run's start. Later runs are placed relative to it, so nextRun leaves it unchanged.
    QDateTime startClock;
    QStringList runStarts;
    QStringList figureLines;
    quint64 bytesToLastCycle = 0;
};

} // namespace

// A CSV log is recognised too, so that readPollLog can say what is wrong with it. A first line
// that is no JSON gives an empty object, and so false.
bool looksLikePollLog(const QByteArray &content)
{
    const QByteArray first = firstLine(content);
    return first.startsWith(csvHeader) || isStartLine(QJsonDocument::fromJson(first).object());
}

bool readPollLog(const QByteArray &content, ReportSource *source, QString *error)
{
    const QList<QByteArray> lines = content.split('\n');
    if (firstLine(content).startsWith(csvHeader)) {
        *error = QStringLiteral("a CSV log holds the values only: poll with --log FILE --log-format json for a report");
        return false;
    }
    const QJsonObject start = QJsonDocument::fromJson(lines.value(0)).object();
    if (!isStartLine(start)) {
        *error = QStringLiteral("not a poll log: its first line is not that of 'snpx poll --log FILE --log-format json'");
        return false;
    }
    source->inputKind = QStringLiteral("poll log");
    LogReader reader(source);
    reader.start(start);
    int unread = 0, firstUnread = 0;
    // Without a final line break the last line may be cut off. With one, split() yields an empty
    // last piece, which the loop passes over.
    const bool endsWhole = content.endsWith('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        bool read = false;
        if (o.value(QStringLiteral("exchange")).isObject())
            read = reader.exchange(o);
        else if (o.contains(QStringLiteral("cycle")))
            read = reader.cycle(o);
        else if (o.value(QStringLiteral("figures")).isArray())
            read = (reader.figures(o), true);
        else if (isStartLine(o))
            read = (reader.nextRun(o), true);
        if (read)
            continue;
        // Reached only if the last line could not be read: a complete one that merely lacks its
        // line break has been used by now.
        if (i == lines.size() - 1 && !endsWhole) {
            source->skipped << QStringLiteral("the last line is cut short (%1 bytes): the log ends mid-line").arg(line.size());
            continue;
        }
        if (unread++ == 0)
            firstUnread = i + 1;
    }
    if (unread > 0)
        source->skipped << QStringLiteral("lines that are no exchange, cycle or figures of a poll log: %1 (the first is line %2)")
                               .arg(unread).arg(firstUnread);
    reader.finish();
    return true;
}
