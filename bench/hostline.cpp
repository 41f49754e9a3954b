/*
 * Runs the driver's exchanges against a simulated PLC on a new pseudo-terminal, with more or less
 * of the host's code in between. runDriverRaw and runHostLine share runExchanges, which calls the
 * driver's exports on the calling thread and passes each frame to a callable that returns the
 * reply. runHostSession and runPaced leave that work to a HostSession and collect their figures
 * through its exchange observer, on another thread. The simulator has to start first, since it
 * supplies the device name that the line or session opens.
 */
#include "hostline.h"

#include "driverrecords.h"
#include "embeddedsim.h"
#include "hostsession.h"
#include "line.h"

#include "floorline.h"

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int replyTimeoutMs = 500;
// Replies held back by the simulator's delay fault; no faults run here.
constexpr int simDelayMs = 2000;

// `paced`: the simulator replies at the line's speed, so its replies are checked against it.
SessionOptions sessionOptions(const QString &device, int baud, bool paced)
{
    SessionOptions options;
    options.line.device = device;
    options.line.settings.baud = baud;
    options.line.unpaced = !paced;
    options.blockSize = 32;
    options.replyTimeoutMs = replyTimeoutMs;
    return options;
}

// The simulated PLC on a new pseudo-terminal; pacing 0 sends replies at once.
std::unique_ptr<EmbeddedSimulator> startSimulator(int pacingBaud, QString *device)
{
    LineSettings pacing;
    pacing.baud = pacingBaud;
    auto sim = std::make_unique<EmbeddedSimulator>(SimOptions(), pacing, simDelayMs);
    QString error;
    // On failure the reason is printed here and the caller gets a null pointer, so callers just
    // return false.
    if (!sim->start(device, &error)) {
        std::fprintf(stderr, "linebench: cannot start the simulator: %s\n", error.toLocal8Bit().constData());
        return nullptr;
    }
    return sim;
}

bool startSession(HostSession &session)
{
    QString error;
    if (session.start(&error))
        return true;
    std::fprintf(stderr, "linebench: %s\n", error.toLocal8Bit().constData());
    return false;
}

// Plans `reads` in the driver, then runs warmup + transactions exchanges,
// each through `exchange` (frame in, reply out), timing the last ones.
template <typename Exchange>
bool runExchanges(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                  int transactions, Exchange exchange, Span *out)
{
    // The records as the host's session builds them.
    installLinkRecord(api, linkRecord(SessionOptions()));
    ReadList list;
    list.assign(reads);
    list.install(api);

    MasterClock clock(kind);
    int good = 0;
    for (int i = 0; i < warmup + transactions; ++i) {
        // The count of good exchanges restarts with the clock, so a failed warm-up exchange does
        // not spoil the run. With 20 and 1000, the passes 20 to 1019 are the measured ones.
        if (i == warmup) {
            clock.begin();
            good = 0;
        }
        // Without a frame the pass is used up and nothing is counted as good; in the measured part
        // that makes the whole run return false.
        SendFrame *frame = api.comCommunication();
        if (!frame)
            continue;
        QByteArray reply = exchange(*frame);
        // An empty reply goes to the driver too, so a failed exchange is judged by the driver's
        // own result like any other.
        good += api.dataCom(&reply, reply.size())->result == ResultGood;
    }
    *out = clock.end(transactions);
    // Replaces the driver's read list with an empty one before the local `list` goes out of scope.
    // It is static so that it outlives this call.
    static QList<ReadItem *> none;
    api.reCreatReadVarList(&none);
    return good == transactions;
}

} // namespace

bool runHostLine(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                 int transactions, Span *out)
{
    QString device;
    std::unique_ptr<EmbeddedSimulator> sim = startSimulator(0, &device);
    if (!sim)
        return false;
    std::unique_ptr<Line> line = makeLine(sessionOptions(device, 19200, false).line);
    LineError error;
    if (!line->open(&error)) {
        std::fprintf(stderr, "linebench: %s\n", error.text.toLocal8Bit().constData());
        return false;
    }
    // What the host's session does per exchange, without its bookkeeping.
    const bool ok = runExchanges(api, kind, reads, warmup, transactions, [&](const SendFrame &frame) {
        // Bytes left over from an earlier exchange would otherwise be taken for the start of this
        // reply.
        line->discardInput();
        QByteArray reply;
        LineError failure;
        if (line->transmit(frame.bytes.left(frame.sendLength), replyTimeoutMs, &failure))
            reply = line->collect(frame.replyLength, replyTimeoutMs);
        return reply;
    }, out);
    line->close();
    sim->stop();
    return ok;
}

bool runDriverRaw(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                  int transactions, Span *out)
{
    QString device;
    std::unique_ptr<EmbeddedSimulator> sim = startSimulator(0, &device);
    if (!sim)
        return false;
    // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
    const int fd = open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return false;
    termios raw{};
    tcgetattr(fd, &raw);
    // Without raw mode the terminal layer could hold bytes until a line end, translate some of
    // them or echo them back, which breaks a binary protocol.
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const bool ok = runExchanges(api, kind, reads, warmup, transactions, [&](const SendFrame &frame) {
        QByteArray reply;
        // readExactly has no timeout, so replyLength has to match what the simulator sends. A
        // frame that expects no reply is not sent, and the driver gets an empty one.
        if (frame.replyLength > 0 && writeExactly(fd, frame.bytes.constData(), frame.sendLength)) {
            reply.resize(frame.replyLength);
            if (!readExactly(fd, reply.data(), frame.replyLength))
                reply.clear();
        }
        return reply;
    }, out);
    close(fd);
    sim->stop();
    return ok;
}

bool runHostSession(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                    int transactions, Span *out)
{
    QString device;
    std::unique_ptr<EmbeddedSimulator> sim = startSimulator(0, &device);
    if (!sim)
        return false;
    HostSession session(api, sessionOptions(device, 19200, false));
    session.configure();
    session.setReadList(reads);

    // The observer runs on the communication thread after every exchange.
    QMutex mutex;
    QWaitCondition finished;
    MasterClock clock(kind);
    int seen = 0;
    int good = 0;
    bool done = false;
    session.setExchangeObserver([&](const ExchangeRecord &record) {
        ++seen;
        // The clock starts when the last warm-up exchange is over, so `warmup` must be at least 1.
        // With 20 and 1000 it starts after exchange 20, counts 21 to 1020 and ends at 1020. Both
        // ends are taken on the communication thread, whose work is being timed.
        if (seen == warmup)
            clock.begin();
        else if (seen > warmup && seen <= warmup + transactions)
            good += record.result == ResultGood;
        if (seen == warmup + transactions) {
            *out = clock.end(transactions);
            QMutexLocker lock(&mutex);
            done = true;
            finished.wakeAll();
        }
    });
    if (!startSession(session))
        return false;
    {
        QMutexLocker lock(&mutex);
        // The wait ends after a second at the latest, so the loop also notices a session that has
        // stopped by itself and would not signal again.
        while (!done && session.isRunning())
            finished.wait(&mutex, 1000);
    }
    // Stopped while the locals that the observer refers to still exist.
    session.stop();
    sim->stop();
    return done && good == transactions;
}

bool runPaced(const DriverApi &api, const QVector<AreaRange> &reads, int baud, int cycles, PacedFigures *out)
{
    QString device;
    std::unique_ptr<EmbeddedSimulator> sim = startSimulator(baud, &device);
    if (!sim)
        return false;
    HostSession session(api, sessionOptions(device, baud, true));
    session.configure();
    out->blocks = session.setReadList(reads);
    // The communication thread's CPU time as of its latest exchange.
    std::atomic<long long> cpuNs{0};
    session.setExchangeObserver([&](const ExchangeRecord &) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        cpuNs = t.tv_sec * 1000000000LL + t.tv_nsec;
    });
    if (!startSession(session))
        return false;
    const int waitMs = 120000;
    // The first finished cycle is the starting point of the measurement. If it is number 1 and 20
    // cycles are asked for, the loop below runs until number 21 is reached.
    const quint64 first = session.waitForCycle(0, waitMs);
    const SessionStats before = session.stats();
    const long long cpuBefore = cpuNs;
    quint64 now = first;
    while (now < first + quint64(cycles) && session.isRunning())
        now = session.waitForCycle(now, waitMs);
    const SessionStats after = session.stats();
    const long long cpuAfter = cpuNs;
    session.stop();
    sim->stop();
    // The cycles come from the session's statistics and may differ from the number asked for. The
    // divisions below depend on the check for zero.
    out->cycles = after.readCycles - before.readCycles;
    if (out->cycles == 0)
        return false;
    out->cycleMs = (after.cycleMsTotal - before.cycleMsTotal) / double(out->cycles);
    out->lineMs = (after.cycleLineMsTotal - before.cycleLineMsTotal) / double(out->cycles);
    const double exchanges = double(after.exchanges - before.exchanges);
    out->exchanges = exchanges / double(out->cycles);
    // Nanoseconds to microseconds, shared among the exchanges: 3,000,000 ns over 100 exchanges are
    // 30 us each.
    out->hostCpuUs = exchanges > 0 ? double(cpuAfter - cpuBefore) / 1e3 / exchanges : 0;
    // Retries count within the measured window, whereas giving up at any time since the start
    // fails the run.
    return after.retries == before.retries && after.giveUps() == 0;
}
