/*
 * Runs one HostSession over a private copy of the driver and turns its news into Qt signals in the
 * owner thread. open() builds the copy and the session, hooks up the observers and starts the run.
 * The observers work on the communication thread: they collect finished work under the mutex and
 * post closures that emit the signals. A started run ends through shutDown(), which stops the
 * session, settles pending work and frees the session before the driver's copy. Writes and
 * one-shot reads wait in two hashes by tag, and an entry leaves its hash when its result is made.
 */
#include "snpx/link.h"

#include "busstations.h"
#include "linkconvert.h"
#include "notifyrouter.h"
#include "privatedriver.h"
#include "threadhandover.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <dlfcn.h>

#include <algorithm>
#include <functional>

namespace snpx {

namespace {

// libsnpxdriver.so beside this library: in the build's bin/ and in an installed lib/ alike.
QString defaultDriverPath()
{
    // The address of a static inside this library lets dladdr() name the file it was loaded from;
    // if that fails, the driver library's own default path is used.
    static const char marker = 0;
    Dl_info info{};
    if (dladdr(&marker, &info) != 0 && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir().filePath(DriverLibrary::fileName());
    return DriverLibrary::defaultPath();
}

void registerTypes()
{
    // A function-local static is initialised once, even when links are made in several threads at
    // the same moment.
    static const bool done = [] {
        qRegisterMetaType<Range>();
        qRegisterMetaType<RangeValues>();
        qRegisterMetaType<QVector<RangeValues>>();
        qRegisterMetaType<StationValues>();
        qRegisterMetaType<QVector<StationValues>>();
        qRegisterMetaType<WriteResult>();
        qRegisterMetaType<ReadResult>();
        qRegisterMetaType<Figures>();
        qRegisterMetaType<Link::State>();
        return true;
    }();
    Q_UNUSED(done);
}

QVector<AreaRange> areaRangesOf(const QVector<Range> &ranges)
{
    QVector<AreaRange> out;
    out.reserve(ranges.size());
    for (const Range &r : ranges)
        out.append(areaRangeOf(r));
    return out;
}

WriteResult refusedWrite(int id, const QString &why)
{
    // code keeps its default of -1, since no driver result stands behind a refusal.
    WriteResult out;
    out.id = id;
    out.end = WriteResult::End::Refused;
    out.reason = why;
    return out;
}

ReadResult failedRead(int id, const Range &range, const QString &why)
{
    // ok keeps its default of false; finishOnceReads() turns such a result into a success when the
    // driver reported one.
    ReadResult out;
    out.id = id;
    out.range = range;
    out.reason = why;
    return out;
}

const QString notOpen = QStringLiteral("the link is not open");

// The bus's reads by station, its stations in the order first named.
QVector<StationReads> stationReadsOf(const QVector<StationRange> &ranges)
{
    QVector<StationReads> out;
    // Ranges for stations 3, 1, 3 give two entries: station 3 with two ranges, then station 1 with
    // one.
    for (const StationRange &r : ranges) {
        auto it = std::find_if(out.begin(), out.end(), [&](const StationReads &s) { return s.station == r.station; });
        if (it == out.end()) {
            out.append(StationReads{r.station, {}});
            // append() may move the storage, so the iterator is taken afresh afterwards.
            it = out.end() - 1;
        }
        it->reads.append(areaRangeOf(r.range));
    }
    return out;
}

// Why `ranges` cannot be polled as a bus on `line`; empty when they can.
QString busProblem(const QVector<StationRange> &ranges, const SessionOptions &options)
{
    BusPlan plan;
    plan.port = options.line.device.isEmpty() ? QStringLiteral("the line") : options.line.device;
    plan.sumFraming = options.sumFraming;
    // Going through stationReadsOf() names each station once, so several ranges of one PLC do not
    // look like several PLCs.
    for (const StationReads &s : stationReadsOf(ranges))
        plan.stations.append(s.station);
    QString why = busRefusal(plan);
    if (why.isEmpty() && !options.sumFraming)
        why = QStringLiteral("a bus of PLCs needs the byte-sum framing, whose requests carry the station");
    // The first reason found is kept: ranges are checked only while why is still empty.
    for (const StationRange &r : ranges)
        if (why.isEmpty())
            why = rangeProblem(r.range);
    return why;
}

} // namespace

// The fields are grouped by who may touch them: the owner thread, holders of mutex, holders of
// notifyMutex, and the communication thread. open() resets fields of the last group itself, before
// that thread starts.
struct Link::Impl {
    explicit Impl(Link *owner) : q(owner), handOver(owner) {}

    struct OnceRead {
        int id = 0;
        Range range;
    };

    // Owner thread.
    Link *const q;
    ThreadHandOver handOver;   // the communication thread's news, run in q's thread
    QString driverPath;
    SessionOptions options;
    Rs485Config rs485;
    // Also read by the communication thread and by write(), so setBus() replaces it only while
    // there is no session.
    QVector<StationRange> bus;
    // The state last told through stateChanged(); syncState() emits only when the present one
    // differs.
    State reported = State::Closed;

    // Guards what follows. Taken before the session's own lock and outside every
    // call into the driver's copy that could wait for the communication thread.
    mutable QMutex mutex;
    // Declared before session, which calls into it, so that plain member destruction also takes
    // the session down first.
    std::unique_ptr<PrivateDriver> driver;
    std::unique_ptr<HostSession> session;
    LineSettings runLine;
    int handle = 0;
    // True while shutDown() waits for the communication thread with mutex released. Meanwhile new
    // writes, reads and plan changes are kept from the session, and state() answers Closing.
    bool closing = false;
    bool failed = false;
    QString error;
    QString lastError;
    Figures endFigures;
    QVector<StationFigures> endStations;
    QVector<Range> ranges;
    // Raised by each setVariables(), so that onCycle() can spot a cycle during which the plan
    // changed.
    int rangesGeneration = 0;
    QHash<int, int> writeIds;            // ledger tag -> write id
    QHash<int, OnceRead> onceReads;      // hostId1 -> the read
    int lastWriteId = 0;
    int lastReadId = 0;
    // Counts on across runs, so an outcome left in notified by an earlier run matches no read of a
    // later one.
    int lastOnceTag = 0;

    // Filled inside the driver's list lock: a lock of its own that nothing waits under.
    QMutex notifyMutex;
    QVector<QPair<int, int>> notified;   // (hostId1, outcome)

    // Communication thread only.
    QVector<RangeValues> seen;
    QVector<StationValues> busSeen;
    int seenGeneration = 0;
    SessionState lastPosted = SessionState::Idle;

    void post(std::function<void()> fn) { handOver.post(std::move(fn)); }

    // `mutex` held.
    void finishOnceReads(HostSession &s, const QString &failure, QVector<ReadResult> *out)
    {
        QVector<QPair<int, int>> calls;
        {
            // The lock covers the swap alone, so the driver's callback is held up no longer than
            // that.
            QMutexLocker lock(&notifyMutex);
            calls.swap(notified);
        }
        for (const auto &call : calls) {
            const auto found = onceReads.find(call.first);
            // An outcome without an entry is skipped, for example when failOnceReads() has already
            // ended that read.
            if (found == onceReads.end())
                continue;
            // Starts out as a failure with the caller's text; only NotifySuccess replaces that
            // with values from the session.
            ReadResult result = failedRead(found->id, found->range, failure);
            if (call.second == NotifySuccess) {
                result.ok = true;
                result.reason.clear();
                result.values = s.readValues(areaRangeOf(found->range));
            }
            out->append(result);
            onceReads.erase(found);
        }
    }
    // Needs mutex held. Runs after finishOnceReads(), so that reads whose outcome has already been
    // notified keep it and only the rest fail with why.
    void failOnceReads(const QString &why, QVector<ReadResult> *out)
    {
        for (const OnceRead &r : qAsConst(onceReads))
            out->append(failedRead(r.id, r.range, why));
        onceReads.clear();
    }
    // Needs mutex held, since it edits writeIds. Writes still pending in the ledger stay there for
    // a later call.
    void finishWrites(const WriteLedger &ledger, QVector<WriteResult> *out)
    {
        const QVector<WriteEntry> &entries = ledger.writes();
        for (auto it = writeIds.begin(); it != writeIds.end();) {
            const int tag = it.key();
            // Tags count from 1 and ledger entries from 0: tag 3 looks at entries.at(2).
            if (tag >= 1 && tag <= entries.size() && entries.at(tag - 1).end != WriteEnd::Pending) {
                out->append(writeResultOf(it.value(), entries.at(tag - 1)));
                // erase() returns the next valid iterator, so only the other branch steps forward.
                it = writeIds.erase(it);
            } else {
                ++it;
            }
        }
        // A QHash has no useful order. Ids rise in the order of the write() calls, so sorting
        // gives listeners that order.
        std::sort(out->begin(), out->end(), [](const WriteResult &a, const WriteResult &b) { return a.id < b.id; });
    }

    // Call it without mutex: a directly connected slot may call back into the Link, whose methods
    // take that non-recursive lock.
    void emitResults(const QVector<WriteResult> &writes, const QVector<ReadResult> &reads)
    {
        for (const WriteResult &w : writes)
            emit q->writeFinished(w);
        for (const ReadResult &r : reads)
            emit q->readFinished(r);
    }

    // Communication thread, after every exchange.
    void onExchange(HostSession &s, const ExchangeRecord &record)
    {
        QVector<WriteResult> writes;
        QVector<ReadResult> reads;
        {
            QMutexLocker lock(&mutex);
            // Good and abandoned exchanges leave the previous error text in place.
            if (record.outcome != ExchangeOutcome::Good && record.outcome != ExchangeOutcome::Abandoned)
                lastError = record.error.isEmpty() ? outcomeName(record.outcome) : record.error;
            const bool gaveUp = isGiveUpResult(record.result);
            // Outcomes already notified are settled before the purge below, so a read that
            // succeeded just before the give-up still brings its values.
            finishOnceReads(s, gaveUp ? QStringLiteral("given up: %1").arg(describeResult(record.result))
                                      : QStringLiteral("the driver could not read it"),
                            &reads);
            // A give-up empties the driver's queues of one-shot reads and writes alike.
            if (gaveUp)
                failOnceReads(QStringLiteral("purged by a give-up, not read"), &reads);
            if (!writeIds.isEmpty())
                finishWrites(s.writes(), &writes);
        }
        const SessionState now = s.state();
        const bool moved = now != lastPosted;
        lastPosted = now;
        // An exchange that finished nothing and left the state alone posts nothing, which spares
        // the owner's event loop a wake-up per frame.
        if (!writes.isEmpty() || !reads.isEmpty() || moved)
            post([this, writes, reads] {
                emitResults(writes, reads);
                // Reads the state anew in the owner thread, so it tells what holds when the
                // closure runs, not what held when it was posted.
                syncState();
            });
    }

    // Communication thread, after every completed read cycle of a bus.
    void onBusCycle(HostSession &s)
    {
        // bus is read here without mutex; that works because setBus() leaves it alone while a
        // session exists.
        QVector<StationValues> now;
        now.reserve(bus.size());
        for (const StationRange &r : bus)
            now.append({r.station, r.range, s.readStationValues(r.station, areaRangeOf(r.range))});
        const QVector<StationValues> changed = changedValues(busSeen, now);
        // The base for the next comparison, replaced even when nothing changed.
        busSeen = now;
        postCycle(changed, &Link::busValuesChanged);
    }

    // Communication thread: a completed cycle's changed values (if any) and figures, to the owner thread.
    template <typename Values>
    void postCycle(const QVector<Values> &changed, void (Link::*valuesSignal)(const QVector<Values> &))
    {
        // figures() takes mutex, so the caller must have released it. Fetching them here ties them
        // to the cycle just ended, not to the time the signal goes out.
        const Figures figures = q->figures();
        post([this, changed, figures, valuesSignal] {
            if (!changed.isEmpty())
                emit (q->*valuesSignal)(changed);
            emit q->figuresChanged(figures);
            syncState();
        });
    }

    // Communication thread, after every completed read cycle.
    void onCycle(HostSession &s)
    {
        if (!bus.isEmpty()) {
            onBusCycle(s);
            return;
        }
        QVector<Range> polled;
        int generation = 0;
        {
            // Ranges and generation are copied under one lock, so they belong together.
            QMutexLocker lock(&mutex);
            polled = ranges;
            generation = rangesGeneration;
        }
        QVector<RangeValues> changed;
        // If setVariables() raises the generation from 3 to 4 during a cycle, that cycle reports
        // no values, only its figures; the next one is compared with an empty seen.
        if (generation != seenGeneration) {
            // The cycle may have begun under the old plan: the next one is whole.
            seenGeneration = generation;
            seen.clear();
        } else {
            QVector<RangeValues> now;
            now.reserve(polled.size());
            for (const Range &r : polled)
                now.append({r, s.readValues(areaRangeOf(r))});
            changed = changedValues(seen, now);
            seen = now;
        }
        postCycle(changed, &Link::valuesChanged);
    }

    // Owner thread: the state as it is now, told once per change; a failed run is wound up.
    void syncState()
    {
        bool runFailed = false;
        {
            QMutexLocker lock(&mutex);
            runFailed = session && !closing && session->state() == SessionState::Failed;
        }
        // Called after mutex is released, because shutDown() locks it again and waits for a thread
        // that may need it.
        if (runFailed)
            shutDown(StopCause::LineFailed);
        // After a wind-up there is no session left, and the failed flag makes this Failed.
        const State now = q->state();
        if (now != reported) {
            // Set before the emit, so a slot that leads back here does not announce the same state
            // twice.
            reported = now;
            emit q->stateChanged(now);
        }
    }

    // Owner thread: stops the run, ends what is pending and unloads the driver's copy.
    void shutDown(StopCause cause)
    {
        HostSession *s = nullptr;
        {
            QMutexLocker lock(&mutex);
            s = session.get();
            // A second call finds no session, or a stop already under way, and leaves the work to
            // the first.
            if (!s || closing)
                return;
            closing = true;
        }
        // Must run without mutex: the observers on the communication thread take it, and stop()
        // waits for that thread, so holding it here would deadlock.
        s->stop(cause);   // the communication thread is gone when this returns
        QVector<WriteResult> writes;
        QVector<ReadResult> reads;
        std::unique_ptr<HostSession> ended;
        std::unique_ptr<PrivateDriver> copy;
        {
            QMutexLocker lock(&mutex);
            // Read after the stop, so the session's final state decides between failed and closed,
            // not the cause passed in.
            const bool lineFailed = s->state() == SessionState::Failed;
            const QString why = lineFailed ? QStringLiteral("not read: the line failed") : QStringLiteral("not read: the link closed");
            finishOnceReads(*s, why, &reads);
            failOnceReads(why, &reads);
            finishWrites(s->writes(), &writes);
            if (lineFailed) {
                failed = true;
                error = s->fatalError();
                lastError = error;
            }
            // The figures are copied while the session still exists; figures() and
            // stationFigures() answer from these copies afterwards.
            endFigures = figuresOf(s->stats(), runLine, lastError);
            endStations = stationFiguresOf(s->stats());
            // Moved out under mutex but destroyed after its release, so other threads see the run
            // gone at once and need not wait for the teardown.
            ended = std::move(session);
            copy = std::move(driver);
            // Cleared in the same locked section that empties session, so state() goes from
            // Closing straight to Closed or Failed.
            closing = false;
        }
        // The sink holds a pointer to this Impl, so it is released together with the run that
        // attached it.
        detachNotifySink(handle);
        ended.reset();
        copy.reset();   // after the session: nothing calls the copy any more
        // Emitted with mutex released and the session gone, so a slot asking state() already sees
        // the end of the run.
        emitResults(writes, reads);
        emit q->figuresChanged(endFigures);
    }
};

QString stateName(Link::State state)
{
    switch (state) {
    case Link::State::Closed: return QStringLiteral("closed");
    case Link::State::Opening: return QStringLiteral("opening");
    case Link::State::Attaching: return QStringLiteral("attaching");
    case Link::State::Polling: return QStringLiteral("polling");
    case Link::State::Closing: return QStringLiteral("closing");
    case Link::State::Failed: return QStringLiteral("failed");
    case Link::State::Reconnecting: return QStringLiteral("reconnecting");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new state is not handled.
    return QString();
}

Link::Link(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) { registerTypes(); }

Link::~Link()
{
    // Whoever listens may be half gone already.
    blockSignals(true);
    // Pending writes and reads are still settled, but their signals are blocked.
    close();
}

void Link::setDriverPath(const QString &path) { d->driverPath = path; }
// This and the setters below change only the stored options; open() copies them, so a running
// session keeps those it started with.
void Link::setLine(const LineConfig &line) { d->options.line = lineOptionsOf(line); }
void Link::setRs485(const Rs485Config &rs485) { d->rs485 = rs485; }
void Link::setBus(const QVector<StationRange> &ranges)
{
    // The communication thread reads it while open: it changes only between runs.
    QMutexLocker lock(&d->mutex);
    if (!d->session)
        d->bus = ranges;
}
void Link::setStation(int station) { d->options.defaultStation = station; }
void Link::setFraming(Framing framing) { d->options.sumFraming = framing == Framing::ByteSum; }
void Link::setBlockSize(int words) { d->options.blockSize = words; }
// A negative time counts as 0, which leaves the timeout to the line's speed.
void Link::setReplyTimeout(int ms) { d->options.replyTimeoutMs = std::max(ms, 0); }
void Link::setRetryLimit(int retries) { d->options.retryLimit = std::max(retries, 0); }
void Link::setInterval(int ms) { d->options.intervalMs = std::max(ms, 0); }
void Link::setReconnect(bool on) { d->options.reconnect = on; }

bool Link::open()
{
    {
        QMutexLocker lock(&d->mutex);
        if (d->session)
            return true;
        d->failed = false;
        d->error.clear();
        d->lastError.clear();
        d->endFigures = Figures();
        d->endStations.clear();
    }
    // Told by hand: there is no session yet, so syncState() would find Closed.
    d->reported = State::Opening;
    emit stateChanged(State::Opening);

    QString why;
    // why is assigned only when a bus is set; a plain link goes on with it empty.
    if (!d->bus.isEmpty() && !(why = busProblem(d->bus, d->options)).isEmpty()) {
        {
            QMutexLocker lock(&d->mutex);
            d->failed = true;
            d->error = why;
        }
        // With failed set and no session, state() answers Failed, and syncState() announces it.
        d->syncState();
        return false;
    }
    // Held locally until the run is set up, so an early return destroys it.
    auto copy = std::make_unique<PrivateDriver>();
    if (!copy->load(d->driverPath.isEmpty() ? defaultDriverPath() : d->driverPath, &why)) {
        {
            QMutexLocker lock(&d->mutex);
            d->failed = true;
            d->error = why;
        }
        d->syncState();
        return false;
    }
    SessionOptions options = d->options;
    // Kept apart from setLine(), which may come after.
    options.line.rs485.kernelMode = d->rs485.mode == Rs485Config::Mode::Kernel;
    options.line.rs485.rtsToggle = d->rs485.mode == Rs485Config::Mode::RtsToggle;
    // Delays are forced into 0 to maxDelayMs: -3 becomes 0, and a larger value becomes the limit.
    options.line.rs485.delayBeforeMs = std::clamp(d->rs485.delayBeforeMs, 0, Rs485Limits::maxDelayMs);
    options.line.rs485.delayAfterMs = std::clamp(d->rs485.delayAfterMs, 0, Rs485Limits::maxDelayMs);
    options.line.echo = d->rs485.echo;
    options.line.exactTimeout = options.replyTimeoutMs > 0;
    // A non-empty bus alone decides the mode. Its ranges are then read, and those of
    // setVariables() are not.
    options.multiStation = !d->bus.isEmpty();
    // Runs inside the driver's list lock, so it takes notifyMutex only. Waiting for mutex here
    // could deadlock with readOnce(), which calls the driver while holding it.
    options.hostHandle = attachNotifySink([impl = d.get()](int, int hostId1, int outcome) {
        QMutexLocker lock(&impl->notifyMutex);
        impl->notified.append({hostId1, outcome});
    });
    auto session = std::make_unique<HostSession>(copy->api(), options);
    // Comes before the callback registration below, which has to be the last one made.
    session->configure();
    // Ours replaces the session's counter: the one-shot reads' outcomes come this way.
    copy->api().registCallBackFuncIntf(&routeNotification, options.hostHandle);
    // The plain pointer stays valid when the unique_ptr is moved into d->session below, because
    // the object itself does not move.
    HostSession *s = session.get();
    Impl *impl = d.get();
    s->setExchangeObserver([impl, s](const ExchangeRecord &record) { impl->onExchange(*s, record); });
    s->setCycleObserver([impl, s] { impl->onCycle(*s); });
    // The end is only posted: shutDown() waits for the communication thread and so cannot run on
    // it.
    s->setEndObserver([impl] { impl->post([impl] { impl->syncState(); }); });
    {
        QMutexLocker lock(&d->mutex);
        d->handle = options.hostHandle;
        d->runLine = options.line.settings;
        d->seen.clear();
        d->busSeen.clear();
        // Equal generations let the first cycle count as whole; otherwise onCycle() would drop its
        // values as read under an old plan.
        d->seenGeneration = d->rangesGeneration;
        d->lastPosted = SessionState::Opening;
        if (options.multiStation)
            s->setBusReads(stationReadsOf(d->bus));
        else
            s->setReadList(areaRangesOf(d->ranges));
        d->driver = std::move(copy);
        // In place before start(), because the observers reach the session through d as soon as
        // cycles complete, for instance in figures().
        d->session = std::move(session);
    }
    // Called with mutex released, since the observers of the starting thread may need it.
    if (!s->start(&why)) {
        // shutDown() records an error only if the session itself ended Failed, so the flag and the
        // text from start() are set afterwards in either case.
        d->shutDown(StopCause::LineFailed);
        {
            QMutexLocker lock(&d->mutex);
            d->failed = true;
            d->error = why;
        }
        d->syncState();
        return false;
    }
    d->syncState();
    return true;
}

void Link::close()
{
    {
        QMutexLocker lock(&d->mutex);
        // A link whose run has failed has no session either, so it keeps its Failed state and its
        // error.
        if (!d->session)
            return;
    }
    // Told before shutDown(), which blocks this thread until the run has stopped.
    if (d->reported != State::Closing) {
        d->reported = State::Closing;
        emit stateChanged(State::Closing);
    }
    d->shutDown(StopCause::Signal);
    // Announces Closed, or Failed when the line had failed before the stop took hold.
    d->syncState();
}

void Link::setVariables(const QVector<Range> &ranges)
{
    QMutexLocker lock(&d->mutex);
    d->ranges = ranges;
    // Raised while closed too; open() then adopts the current number.
    ++d->rangesGeneration;
    // During a bus run the new ranges are only stored, for a later run without a bus.
    if (d->session && !d->closing && !d->session->options().multiStation)
        d->session->setReadList(areaRangesOf(ranges));
}

QVector<Range> Link::variables() const
{
    QMutexLocker lock(&d->mutex);
    return d->ranges;
}

// Station -1 means none was named: a bus refuses such a write, a plain link accepts it.
int Link::write(Area area, int start, const QVector<quint16> &values) { return write(-1, area, start, values); }

int Link::write(int station, Area area, int start, const QVector<quint16> &values)
{
    QMutexLocker lock(&d->mutex);
    // Refused writes use up an id as well, so that their result can name it.
    const int id = ++d->lastWriteId;
    QString why;
    const bool bus = d->session && d->session->options().multiStation;
    if (!d->session || d->closing) {
        why = notOpen;
    } else if (bus && station < 0) {
        why = QStringLiteral("a write on a bus names its PLC's station");
    } else if (bus && std::none_of(d->bus.cbegin(), d->bus.cend(), [&](const StationRange &r) { return r.station == station; })) {
        why = QStringLiteral("no PLC at station %1 on this bus").arg(station);
    } else if (!(why = rangeProblem({area, start, static_cast<int>(values.size())})).isEmpty()) {
    } else {
        AreaAssignment assignment;
        assignment.memType = static_cast<int>(area);
        assignment.address = start;
        assignment.values = values;
        int tag = 0;
        // Queued and entered in writeIds under one hold of mutex. onExchange() needs the same lock
        // before finishWrites(), so even a write that ends at once finds its id.
        if (d->session->queueWrite(assignment, QString(), bus ? station : -1, &tag) > 0)
            d->writeIds.insert(tag, id);
        else
            why = QStringLiteral("the driver refused the write");
    }
    if (!why.isEmpty()) {
        const WriteResult refused = refusedWrite(id, why);
        // Handed to q's thread, as the caller may be on any thread.
        d->post([impl = d.get(), refused] { emit impl->q->writeFinished(refused); });
    }
    return id;
}

int Link::readOnce(const Range &range)
{
    QMutexLocker lock(&d->mutex);
    const int id = ++d->lastReadId;
    QString why;
    if (!d->session || d->closing) {
        why = notOpen;
    } else if (d->session->options().multiStation) {
        why = QStringLiteral("a bus reads its PLCs' ranges each cycle, not once");
    } else if (!(why = rangeProblem(range)).isEmpty()) {
    } else {
        const SessionOptions &options = d->session->options();
        // The tag counts only reads that get as far as the driver: if the first of three calls
        // found the link closed, the third has id 3 but tag 2.
        const int tag = ++d->lastOnceTag;
        PlcVar request;
        request.hostId1 = tag;      // hostId0 stays 0: it is the k of the give-up codes
        request.direction = 0;
        request.framingFlag = options.sumFraming ? 1 : 0;
        request.deviceNo = options.localDevice;
        request.station = options.defaultStation;
        request.memType = static_cast<int>(range.area);
        request.text1 = rangeText(range);
        request.text2 = QString::number(range.start);
        request.count = range.count;
        // mutex is held across the call and the insert, so an outcome that arrives in between
        // waits in notified until the entry exists.
        if (d->driver->api().addListOnceReadVar(&request, 0) > 0)
            d->onceReads.insert(tag, {id, range});
        else
            why = QStringLiteral("the driver refused the read");
    }
    if (!why.isEmpty()) {
        const ReadResult failed = failedRead(id, range, why);
        d->post([impl = d.get(), failed] { emit impl->q->readFinished(failed); });
    }
    return id;
}

QVector<quint16> Link::values(const Range &range) const
{
    QMutexLocker lock(&d->mutex);
    // An empty result means closed or an invalid range; a valid range of an open link goes to the
    // session.
    if (!d->session || !rangeProblem(range).isEmpty())
        return {};
    return d->session->readValues(areaRangeOf(range));
}

QVector<quint16> Link::values(int station, const Range &range) const
{
    QMutexLocker lock(&d->mutex);
    if (!d->session || !d->session->options().multiStation || !rangeProblem(range).isEmpty())
        return {};
    return d->session->readStationValues(station, areaRangeOf(range));
}

Link::State Link::state() const
{
    QMutexLocker lock(&d->mutex);
    // Asked first, because the session still exists while it stops and would answer with its own
    // state.
    if (d->closing)
        return State::Closing;
    if (d->session)
        return linkStateOf(d->session->state());
    return d->failed ? State::Failed : State::Closed;
}

QString Link::errorString() const
{
    QMutexLocker lock(&d->mutex);
    // Outlives the run it belongs to; the next open() that starts a new run clears it.
    return d->error;
}

Figures Link::figures() const
{
    QMutexLocker lock(&d->mutex);
    // Live numbers during a run, afterwards the copy made by shutDown().
    if (d->session)
        return figuresOf(d->session->stats(), d->runLine, d->lastError);
    return d->endFigures;
}

QVector<StationFigures> Link::stationFigures() const
{
    QMutexLocker lock(&d->mutex);
    if (d->session)
        return stationFiguresOf(d->session->stats());
    return d->endStations;
}

} // namespace snpx
