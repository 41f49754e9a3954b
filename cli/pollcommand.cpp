#include "pollcommand.h"

#include "commandline.h"
#include "driverlibrary.h"
#include "embeddedsim.h"
#include "exchangetrace.h"
#include "hostsession.h"
#include "linediscipline.h"
#include "linkstatus.h"
#include "networkoptions.h"
#include "plantpoll.h"
#include "plantrequest.h"
#include "pollcycle.h"
#include "pollrequest.h"
#include "replytimeout.h"
#include "stopsignals.h"
#include "ttysettingskeeper.h"
#include "valuetable.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <cstdio>
#include <unistd.h>

namespace {

const QString command = QStringLiteral("poll");

// How often the screen side looks at the session, the signals and the clock.
constexpr int screenTickMs = 50;
// The table is drawn at most this often (a display's 60 frames a second):
// a link can finish thousands of cycles a second, and a faster redraw is
// never seen but costs the formatting and the writes.
constexpr int screenRefreshMs = 16;

// Starts the built-in simulated PLC when asked for and points the line at it.
bool startSimulator(PollRequest *request, std::unique_ptr<EmbeddedSimulator> *sim, QString *error)
{
    if (!request->simulate)
        return true;
    // Replies at the line's pace make the cycle figures meaningful. A delayed
    // reply comes after the host has given up waiting, within the late-reply
    // window that follows: the late PLC the host's discipline is built for.
    const int timeoutMs = shortestReplyTimeoutMs(request->session);
    const int delayMs = timeoutMs + lateReplyWindowMs(request->session, timeoutMs) / 2;
    *sim = std::make_unique<EmbeddedSimulator>(request->sim, request->session.line.settings, delayMs);
    QVector<int> stations;
    for (const StationBlock &b : request->bus)
        stations.append(b.station);
    (*sim)->setStations(stations);
    (*sim)->setPaced(request->simPaced);
    if ((*sim)->start(&request->session.line.device, error))
        return true;
    *error = QStringLiteral("cannot start the simulator: %1").arg(*error);
    return false;
}

// Queues the writes (for `station` on a bus); false, with *error, when the driver does not queue all of one.
bool queueWrites(HostSession *session, const QVector<AreaAssignment> &writes, const QStringList &texts,
                 int blockSize, int station, int *queued, QString *error)
{
    for (int i = 0; i < writes.size(); ++i) {
        const AreaAssignment &write = writes.at(i);
        const int pieces = writePieces(write.memType, write.values.size(), blockSize);
        const int size = session->queueWrite(write, texts.at(i), station);
        if (size != *queued + pieces) {
            *error = QStringLiteral("--write '%1': the driver queued %2 of its %3 requests")
                         .arg(texts.at(i)).arg(std::max(size - *queued, 0)).arg(pieces);
            return false;
        }
        *queued = size;
    }
    return true;
}

// Hands the plan and the writes to the driver; false, with *error, when it does not queue all of a write.
bool prepareSession(HostSession *session, const PollRequest &request, QString *error)
{
    session->configure();
    int queued = 0;
    if (request.bus.isEmpty()) {
        session->setReadList(request.reads);
        return queueWrites(session, request.writes, request.writeTexts, request.session.blockSize, -1, &queued, error);
    }
    QVector<StationReads> bus;
    for (const StationBlock &b : request.bus) {
        bus.append({b.station, b.reads});
        if (!queueWrites(session, b.writes, b.writeTexts, request.session.blockSize, b.station, &queued, error))
            return false;
    }
    session->setBusReads(bus);
    return true;
}

bool hasReads(const PollRequest &request)
{
    bool any = !request.reads.isEmpty();
    for (const StationBlock &b : request.bus)
        any = any || !b.reads.isEmpty();
    return any;
}

// The screen side of a run: the status line, then a table (or JSON line, or log row) per cycle.
class PollScreen {
public:
    PollScreen(const PollRequest &r, const HostSession &s, const ExchangeTrace &t)
        : request(r), session(s), trace(t),
          // A trace on the same terminal would be wiped: print each cycle below it instead.
          table(isatty(STDOUT_FILENO) == 1
                && !(r.session.trace && r.session.traceFile.isEmpty() && isatty(STDERR_FILENO) == 1)),
          status(isatty(STDERR_FILENO) == 1 && !(r.session.trace && r.session.traceFile.isEmpty()))
    {
    }

    bool openLog(QString *error)
    {
        QStringList prefixes;
        for (const StationBlock &b : request.bus) {
            for (int i = 0; i < b.reads.size(); ++i)
                prefixes << QStringLiteral("station %1 ").arg(b.station);
        }
        log.setColumnPrefixes(prefixes);
        if (request.logPath.isEmpty())
            return true;
        if (!log.open(request.logPath, request.logFormat, request.logAppend, error))
            return false;
        log.writeStart(request.session.line.settings, wallClock());
        return true;
    }

    // Why the log or the trace could not be written (a full disk); empty while they could.
    QString writeError() const
    {
        const QString traceError = trace.writeError();
        return traceError.isEmpty() ? log.writeError() : traceError;
    }
    // On the communication thread.
    void logExchange(const ExchangeRecord &record) { log.writeExchange(record); }
    void logFigures(const QStringList &figures) { log.writeFigures(figures); }

    // Until the session stops, a signal comes or --seconds pass; returns why the run ends.
    StopCause run()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // A run whose record cannot be kept ends: it would go on losing it.
            if (StopSignalGuard::stopRequested() || !writeError().isEmpty())
                return StopCause::Signal;
            if (request.seconds > 0 && clock.elapsed() >= request.seconds * 1000)
                return StopCause::TimeLimit;
            const bool wasRunning = session.isRunning();
            update(session.waitForCycle(shown, screenTickMs));
            if (!wasRunning)
                return StopCause::Signal;   // stopped by itself: the cause is not used
            waitForNextFrame();
        }
    }

    // After the stop: the last cycle if the screen had not caught up, or the last status.
    void finish()
    {
        const quint64 cycles = session.stats().readCycles;
        if (cycles > shown)
            showCycle(cycles);
        else if (shown == 0)
            status.finish(linkStatus(session.state(), session.stats()));
    }

private:
    // The JSON lines and the log keep a line for every cycle they see; the table only needs
    // to keep up with the eye.
    void waitForNextFrame()
    {
        if (request.json || log.isOpen() || !drawn.isValid())
            return;
        const qint64 rest = screenRefreshMs - drawn.elapsed();
        if (rest > 0)
            QThread::msleep(static_cast<unsigned long>(rest));
    }

    void update(quint64 cycles)
    {
        const SessionStats s = session.stats();
        noteOutage(s);
        if (cycles > shown && hasReads(request)) {
            status.clear();
            showCycle(cycles);
        } else if (shown == 0) {
            status.show(linkStatus(session.state(), session.stats()));
        }
    }

    // --reconnect: a line of its own when the line goes down and when it is
    // back; while it is down, the last values once more, marked stale.
    void noteOutage(const SessionStats &s)
    {
        if (s.outages > outagesShown) {
            outagesShown = s.outages;
            status.finish(QStringLiteral("line down: %1; reconnecting").arg(s.downReason));
            if (shown > 0)
                showCycle(shown, true);
        }
        if (!s.lineDown && s.outageMsTotal > outageMsSeen) {
            status.finish(QStringLiteral("line up again after %1 s").arg((s.outageMsTotal - outageMsSeen) / 1000.0, 0, 'f', 2));
            outageMsSeen = s.outageMsTotal;
        }
    }

    QString cycleLine(quint64 cycle, const SessionStats &s) const
    {
        return QStringLiteral("cycle %1   %2 ms (line %3 ms)   retries %4   give-ups %5")
            .arg(cycle).arg(s.lastCycleMs, 0, 'f', 1).arg(s.lastCycleLineMs, 0, 'f', 1)
            .arg(s.retries).arg(s.giveUps());
    }

    // A bus of several PLCs: each station's values under its name, one JSON object per station;
    // a station that did not answer in the cycle shows its last values, marked.
    void showBusCycle(quint64 cycle, bool stale)
    {
        const SessionStats s = session.stats();
        const QString time = request.json || log.isOpen() ? wallClock() : QString();
        QStringList lines;
        lines << (stale ? QStringLiteral("cycle %1   STALE: the line is down, reconnecting").arg(cycle) : cycleLine(cycle, s));
        QVector<AreaRange> allRanges;
        QVector<QVector<quint16>> answeredValues;
        for (const StationBlock &b : request.bus) {
            if (b.reads.isEmpty())
                continue;
            const bool answered = !stale && s.stations.value(b.station).answeredLastCycle;
            QVector<QVector<quint16>> values;
            bool any = false;
            for (const AreaRange &r : b.reads) {
                values.append(session.readStationValues(b.station, r));
                any = any || !values.last().isEmpty();
                allRanges.append(r);
                answeredValues.append(answered ? values.last() : QVector<quint16>());
            }
            if (request.logFormat == LogFormat::Json)
                log.write(cycle, s.lastCycleMs, time, b.reads, values, request.display, !answered, b.station);
            if (request.json) {
                const QByteArray line = formatValueJson(cycle, s.lastCycleMs, b.reads, values, time, !answered, b.station);
                std::fprintf(stdout, "%s\n", line.constData());
                continue;
            }
            lines << QStringLiteral("station %1%2").arg(b.station).arg(
                answered ? QString() : any ? QStringLiteral("   no reply this cycle: its last values") : QStringLiteral("   no reply yet"));
            if (any) {
                for (const QString &line : formatValueTable(b.reads, values, request.display))
                    lines << QStringLiteral("  ") + line;
            }
        }
        if (request.logFormat == LogFormat::Csv)
            log.write(cycle, s.lastCycleMs, time, allRanges, answeredValues, request.display);
        if (request.json) {
            std::fflush(stdout);
            return;
        }
        table.show(lines);
        drawn.start();
    }

    void showCycle(quint64 cycle, bool stale = false)
    {
        if (!request.bus.isEmpty()) {
            shown = cycle;
            showBusCycle(cycle, stale);
            return;
        }
        shown = cycle;
        QVector<QVector<quint16>> values;
        for (const AreaRange &r : request.reads)
            values.append(session.readValues(r));
        const SessionStats s = session.stats();
        const QString time = request.json || log.isOpen() ? wallClock() : QString();
        const std::optional<bool> staleMark = request.session.reconnect ? std::optional<bool>(stale) : std::nullopt;
        log.write(cycle, s.lastCycleMs, time, request.reads, values, request.display, staleMark);
        if (request.json) {
            const QByteArray line = formatValueJson(cycle, s.lastCycleMs, request.reads, values, time, staleMark);
            std::fprintf(stdout, "%s\n", line.constData());
            std::fflush(stdout);
            return;
        }
        QStringList lines;
        if (stale)
            lines << QStringLiteral("cycle %1   STALE: the line is down, reconnecting").arg(cycle);
        else
            lines << cycleLine(cycle, s);
        // Values that did not change keep their formatted lines.
        if (values != tableValues || tableLines.isEmpty()) {
            tableLines = formatValueTable(request.reads, values, request.display);
            tableValues = values;
        }
        lines << tableLines;
        table.show(lines);
        drawn.start();
    }

    const PollRequest &request;
    const HostSession &session;
    const ExchangeTrace &trace;
    TablePrinter table;
    StatusLine status;
    ValueLog log;
    quint64 shown = 0;
    quint64 outagesShown = 0;
    double outageMsSeen = 0;   // the outages whose end was shown
    QVector<QVector<quint16>> tableValues;
    QStringList tableLines;
    QElapsedTimer drawn;   // the table's last draw
};

void printLines(std::FILE *out, const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out);
}

// The writes' outcomes, the figures, then the exit status.
int finish(const PollRequest &request, const HostSession &session, const QString &writeError)
{
    const WriteLedger writes = session.writes();
    printLines(stderr, writes.report());
    const SessionStats stats = session.stats();
    printLines(request.json ? stderr : stdout, formatFigures(stats, request.session.line.settings));
    QString why = writeError.isEmpty() ? session.fatalError() : writeError;
    if (why.isEmpty() && stats.goodReplies == 0)
        why = QStringLiteral("no good reply came from the PLC");
    else if (why.isEmpty() && !writes.allDelivered())
        why = QStringLiteral("not every write was delivered");
    else if (why.isEmpty() && !session.linkUp())
        why = QStringLiteral("the link was down at the end of the run");
    for (auto it = stats.stations.cbegin(); why.isEmpty() && it != stats.stations.cend(); ++it) {
        if (it->goodReplies == 0)
            why = QStringLiteral("no good reply came from station %1").arg(it.key());
    }
    if (why.isEmpty())
        return 0;
    std::fprintf(stderr, "snpx poll: %s\n", why.toLocal8Bit().constData());
    return 1;
}

int pollLine(const QCommandLineParser &parser)
{
    QString error;
    PollRequest request;
    if (!readPollRequest(parser, &request, &error))
        return reportBadInput(command, error);
    DriverLibrary library;
    if (!library.load(request.library, &error))
        return reportBadInput(command, error);
    ExchangeTrace trace(request.session.sumFraming);
    trace.showStations(!request.bus.isEmpty());
    if (request.session.trace && !trace.open(request.session.traceFile, &error))
        return reportBadInput(command, error);
    std::unique_ptr<EmbeddedSimulator> sim;
    if (!startSimulator(&request, &sim, &error))
        return reportBadInput(command, error);
    HostSession session(library.api(), request.session);
    if (!prepareSession(&session, request, &error))
        return reportBadInput(command, error);
    PollScreen screen(request, session, trace);
    if (!screen.openLog(&error))
        return reportBadInput(command, error);
    const bool tracing = request.session.trace;
    session.setExchangeObserver([&trace, &screen, tracing](const ExchangeRecord &record) {
        if (tracing)
            trace.print(record);
        screen.logExchange(record);
    });
    StopSignalGuard stopGuard;
    // A second Ctrl-C ends the run at once: the port's settings go back all the same.
    TtySettingsKeeper ttys;
    if (!request.simulate)
        ttys.keep(request.session.line);
    if (!session.start(&error))
        return reportOpenFailure(command, request.session.line, error);
    // The session stops by itself after --cycles; a signal or --seconds stops it sooner.
    session.stop(screen.run());
    if (sim)
        sim->stop();
    screen.finish();
    screen.logFigures(formatFigures(session.stats(), request.session.line.settings));
    return finish(request, session, screen.writeError());
}

} // namespace

int runPollCommand(const QStringList &arguments)
{
    if (wantsPlantPoll(arguments))
        return runPlantPoll(arguments);
    return runCommand(arguments, command, addPollOptions, pollLine);
}
