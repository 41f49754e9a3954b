/*
 * Polls all links of a plant's config at once and reports how the run went. pollPlant() reads the
 * request, then drives a PlantPoll through openLog(), build(), open(), run() and finish(), in that
 * order: build() creates the links and connects their signals, open() opens them and queues the
 * writes, and run() ticks until an end condition holds. The signals fill each link's elements and
 * the write outcomes; the ticks read them for the screen and the end test. finish() closes the
 * links and turns what was gathered into the closing figures and the exit status.
 */
#include "plantpoll.h"

#include "commandline.h"
#include "linksetup.h"
#include "plantrequest.h"
#include "plantview.h"
#include "stopsignals.h"
#include "valuechangelog.h"

#include "snpx/link.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString command = QStringLiteral("poll");

// How often the main thread looks at the links, the signals and the clock.
constexpr int tickMs = 50;
// How often the blocks are redrawn on a terminal, and the lines printed elsewhere.
constexpr int terminalRefreshMs = 250;
constexpr int lineRefreshMs = 1000;

// How a write asked for on the command line ended.
struct WriteOutcome {
    bool ended = false;
    // False also for a write that never ended, so exitStatus() counts it as not delivered.
    bool delivered = false;
    QString reason;
};

// One link of the plant and what the main thread knows of it.
struct PolledLink {
    // Points into the request's config, which has to stay unchanged and outlive the link.
    const LinkConfig *config = nullptr;
    std::unique_ptr<snpx::Link> link;
    // build() gives it one entry per variable, in config order; an entry stays empty until its
    // variable is first read.
    QVector<QVector<quint16>> elements;     // per variable, as last read
    // Not empty means the line never opened: view() then shows the link as failed, and done() does
    // not wait for its cycles.
    QString openError;
    // Taken just before the link closes at the end of the run.
    snpx::Link::State stateAtEnd = snpx::Link::State::Closed;
    QString errorAtEnd;

    // An open error replaces the link's own state, but fills lastError only when the figures carry
    // no error. variableTexts() gives one entry per configured variable, so one index serves both
    // lists.
    LinkView view() const
    {
        LinkView v;
        v.name = config->name;
        v.line = lineText(config->line);
        v.state = openError.isEmpty() ? snpx::stateName(link->state()) : QStringLiteral("failed");
        v.figures = link->figures();
        if (!openError.isEmpty() && v.figures.lastError.isEmpty())
            v.figures.lastError = openError;
        const QVector<QStringList> texts = variableTexts(*config, elements);
        for (int i = 0; i < texts.size(); ++i)
            v.values << variableText(config->variables.at(i), texts.at(i));
        return v;
    }
};

void printLines(std::FILE *out, const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out);
}

class PlantPoll {
public:
    explicit PlantPoll(const PlantRequest &r) : request(r), table(isatty(STDOUT_FILENO) == 1) {}

    bool openLog(QString *error)
    {
        return request.logPath.isEmpty() || log.open(request.logPath, request.logFormat, error);
    }

    // Has to run before open(): the signals are connected and the outcomes sized here, so the
    // first values and write results find their place.
    void build()
    {
        for (const LinkConfig &config : request.config.links) {
            auto polled = std::make_unique<PolledLink>();
            polled->config = &config;
            polled->elements.resize(config.variables.size());
            polled->link = std::make_unique<snpx::Link>();
            snpx::Link &link = *polled->link;
            link.setDriverPath(request.library);
            snpx::LineConfig line = linkLineConfig(config.line);
            line.unpaced = request.unpaced;
            link.setLine(line);
            link.setReconnect(request.reconnect);
            link.setStation(config.station);
            link.setFraming(config.sumFraming ? snpx::Framing::ByteSum : snpx::Framing::Standard);
            link.setBlockSize(config.blockSize);
            link.setReplyTimeout(config.replyTimeoutMs);
            link.setRetryLimit(config.retries);
            link.setInterval(config.intervalMs);
            QVector<snpx::Range> ranges;
            for (const VariableConfig &v : config.variables)
                ranges.append(variableRange(v));
            link.setVariables(ranges);
            // The handler keeps this plain pointer. It stays valid when the unique_ptr is moved
            // into links, as the move leaves the PolledLink where it is on the heap.
            PolledLink *p = polled.get();
            QObject::connect(&link, &snpx::Link::valuesChanged, [this, p](const QVector<snpx::RangeValues> &changed) {
                takeValues(p, changed);
            });
            QObject::connect(&link, &snpx::Link::writeFinished, [this](const snpx::WriteResult &result) {
                const auto it = writeIds.constFind(result.id);
                if (it == writeIds.constEnd())
                    return;
                WriteOutcome &outcome = outcomes[it.value()];
                outcome.ended = true;
                outcome.delivered = result.delivered();
                outcome.reason = result.reason;
            });
            links.push_back(std::move(polled));
        }
        outcomes.resize(request.writes.size());
    }

    // Opens every link; one whose line does not open is said, and the others poll on.
    void open()
    {
        for (const auto &p : links) {
            if (!p->link->open()) {
                p->openError = p->link->errorString();
                std::fprintf(stderr, "snpx poll: link '%s': %s\n", p->config->name.toLocal8Bit().constData(),
                             p->openError.toLocal8Bit().constData());
            }
        }
        // Every write is queued once, at the start. The indexes need no check here:
        // parsePlantWrite() took them from this same config.
        for (int i = 0; i < request.writes.size(); ++i) {
            const PlantWrite &w = request.writes.at(i);
            const VariableConfig &v = request.config.links.at(w.link).variables.at(w.variable);
            const int id = links.at(w.link)->link->write(static_cast<snpx::Area>(v.memType), v.address, w.elements);
            writeIds.insert(id, i);
        }
    }

    // Until a signal, --seconds, or every link's --cycles with every write ended.
    void run()
    {
        QEventLoop loop;
        QTimer timer;
        QElapsedTimer clock;
        clock.start();
        // Set one interval back so that the first tick draws at once: on a terminal, 50 - (-250) =
        // 300 ms is past the 250 ms limit.
        qint64 shownAt = -refreshMs();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // A run whose log cannot be kept ends: it would go on losing it.
            if (StopSignalGuard::stopRequested() || (request.seconds > 0 && clock.elapsed() >= request.seconds * 1000)
                || done() || !log.writeError().isEmpty()) {
                loop.quit();
                return;
            }
            if (clock.elapsed() - shownAt >= refreshMs()) {
                shownAt = clock.elapsed();
                show();
            }
        });
        timer.start(tickMs);
        loop.exec();
    }

    // Closes every link (pending writes end as not sent) and prints how it went; the exit status.
    int finish()
    {
        for (const auto &p : links) {
            // Read before close(), since exitStatus() must tell a link that failed or was
            // reconnecting from one that was merely closed.
            p->stateAtEnd = p->link->state();
            p->errorAtEnd = p->link->errorString();
            p->link->close();
        }
        // Lets results still queued for this thread reach their handlers before the outcomes and
        // figures are read below.
        QCoreApplication::processEvents();
        QVector<LinkView> views;
        for (const auto &p : links)
            views.append(p->view());
        if (table.inPlace())
            show();
        else
            for (const LinkView &v : views)
                printLines(stdout, {formatLinkLine(v)});
        QStringList writeLines;
        for (int i = 0; i < request.writes.size(); ++i) {
            const WriteOutcome &o = outcomes.at(i);
            writeLines << QStringLiteral("write %1: %2")
                              .arg(request.writes.at(i).text,
                                   o.ended ? o.reason : QStringLiteral("not sent, the run ended first"));
        }
        printLines(stderr, writeLines);
        printLines(stdout, formatPlantFigures(views));
        return exitStatus(views);
    }

private:
    int refreshMs() const { return table.inPlace() ? terminalRefreshMs : lineRefreshMs; }

    void takeValues(PolledLink *p, const QVector<snpx::RangeValues> &changed)
    {
        // There is no break after a match: two variables with the same range both take the values.
        // The log gets the texts of all the link's variables, not just the changed ones.
        for (const snpx::RangeValues &rv : changed)
            for (int i = 0; i < p->config->variables.size(); ++i)
                if (variableRange(p->config->variables.at(i)) == rv.range)
                    p->elements[i] = rv.values;
        if (log.isOpen())
            log.update(*p->config, variableTexts(*p->config, p->elements), wallClock());
    }

    // Without --cycles or --once there is no count to reach, so this never ends the run. A failed
    // or never opened link counts as finished, while one that is reconnecting is waited for: with
    // --cycles 5 and 3 cycles read, the run goes on until it has 2 more or fails.
    bool done() const
    {
        if (request.cycles == 0)
            return false;
        for (const WriteOutcome &o : outcomes)
            if (!o.ended)
                return false;
        for (const auto &p : links) {
            const snpx::Link::State state = p->link->state();
            if (state != snpx::Link::State::Failed && p->openError.isEmpty()
                && p->link->figures().readCycles < request.cycles)
                return false;
        }
        return true;
    }

    void show()
    {
        if (table.inPlace()) {
            QStringList lines;
            for (const auto &p : links)
                lines << formatLinkBlock(p->view());
            table.show(lines);
            return;
        }
        for (const auto &p : links)
            printLines(stdout, {formatLinkLine(p->view())});
    }

    // Needs views in the order of links, as finish() builds it. Each link gives at most one reason
    // about its line, and having had no good reply comes before having failed or being down.
    // Undelivered writes and a log error add theirs; a single reason makes the status 1.
    int exitStatus(const QVector<LinkView> &views) const
    {
        QStringList why;
        for (size_t i = 0; i < links.size(); ++i) {
            const PolledLink &p = *links.at(i);
            const QString name = views.at(int(i)).name;
            if (views.at(int(i)).figures.goodReplies == 0)
                why << QStringLiteral("link '%1': no good reply came from the PLC").arg(name);
            else if (p.stateAtEnd == snpx::Link::State::Failed)
                why << QStringLiteral("link '%1': the line failed while polling: %2").arg(name, p.errorAtEnd);
            else if (p.stateAtEnd == snpx::Link::State::Reconnecting)
                why << QStringLiteral("link '%1': the link was down at the end of the run").arg(name);
        }
        for (int i = 0; i < request.writes.size(); ++i)
            if (!outcomes.at(i).delivered)
                why << QStringLiteral("link '%1': write %2 was not delivered")
                           .arg(request.config.links.at(request.writes.at(i).link).name, request.writes.at(i).text);
        if (!log.writeError().isEmpty())
            why << log.writeError();
        for (const QString &line : why)
            std::fprintf(stderr, "snpx poll: %s\n", line.toLocal8Bit().constData());
        return why.isEmpty() ? 0 : 1;
    }

    // A reference, not a copy: pollPlant() declares the request before the PlantPoll, so it
    // outlives it.
    const PlantRequest &request;
    TablePrinter table;
    ValueChangeLog log;
    std::vector<std::unique_ptr<PolledLink>> links;
    QHash<int, int> writeIds;          // a write's id from its link -> its index in the request
    QVector<WriteOutcome> outcomes;
};

int pollPlant(const QCommandLineParser &parser)
{
    PlantRequest request;
    QStringList errors;
    if (!readPlantRequest(parser, &request, &errors)) {
        // Every mistake gets a line; the last one goes through reportBadInput(), which also
        // supplies the exit status. Comparing i + 1 with the size keeps the loop from running on
        // an empty list.
        for (int i = 0; i + 1 < errors.size(); ++i)
            std::fprintf(stderr, "snpx poll: %s\n", errors.at(i).toLocal8Bit().constData());
        return reportBadInput(command, errors.isEmpty() ? QStringLiteral("bad input") : errors.constLast());
    }
    PlantPoll poll(request);
    QString error;
    // Opened ahead of the links, so a log that cannot be opened ends the command before any line
    // is touched.
    if (!poll.openLog(&error))
        return reportBadInput(command, error);
    StopSignalGuard stopSignals;
    poll.build();
    poll.open();
    poll.run();
    return poll.finish();
}

} // namespace

int runPlantPoll(const QStringList &arguments)
{
    return runCommand(arguments, command, addPlantPollOptions, pollPlant, true);
}
