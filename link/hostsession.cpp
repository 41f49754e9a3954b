#include "hostsession.h"

#include "echotakeback.h"
#include "framebytes.h"
#include "line.h"
#include "linediscipline.h"
#include "quietwait.h"
#include "replyend.h"
#include "replytimeout.h"

#include <QtCore/QThread>

#include <algorithm>

namespace {

// The driver holds one link per process, so one counter serves.
std::atomic<quint64> notificationCount{0};

void SNPX_CALL onNotify(int, int, int, int)
{
    // Runs on the communication thread with the driver's list lock held:
    // count only, call nothing back.
    ++notificationCount;
}

constexpr int idleSleepMs = 5;

bool isRunningState(SessionState s) { return s != SessionState::Idle && s != SessionState::Stopped && s != SessionState::Failed; }

// What the record keeps of the frame: the frame is the driver's and dies inside DataCom.
ExchangeRecord recordOf(const SendFrame &frame, bool sumFraming)
{
    ExchangeRecord record;
    const int sendLength = std::clamp(frame.sendLength, 0, static_cast<int>(frame.bytes.size()));
    record.sent = frame.bytes.left(sendLength);
    record.var = frame.var;
    record.attach = isAttachFrame(frame, sumFraming);
    record.replyLength = frame.replyLength;
    record.replyDataOffset = frame.replyDataOffset;
    record.replyDataLength = frame.replyDataLength;
    return record;
}

} // namespace

QString stateName(SessionState state)
{
    switch (state) {
    case SessionState::Idle: return QStringLiteral("idle");
    case SessionState::Opening: return QStringLiteral("opening");
    case SessionState::Attaching: return QStringLiteral("attaching");
    case SessionState::Polling: return QStringLiteral("polling");
    case SessionState::Reconnecting: return QStringLiteral("reconnecting");
    case SessionState::Stopping: return QStringLiteral("stopping");
    case SessionState::Stopped: return QStringLiteral("stopped");
    case SessionState::Failed: return QStringLiteral("failed");
    }
    return QString();
}

HostSession::HostSession(const DriverApi &driver, const SessionOptions &options) : api(driver), settings(options) {}

HostSession::~HostSession() { stop(); }

void HostSession::configure()
{
    link = installLinkRecord(api, linkRecord(settings));
    api.registCallBackFuncIntf(&onNotify, settings.hostHandle);
}

int HostSession::setReadList(const QVector<AreaRange> &reads)
{
    readList.assign(reads);
    const int blocks = readList.install(api);
    planBlocks = blocks;
    ++planGeneration;
    return blocks;
}

int HostSession::queueWrite(const AreaAssignment &write, const QString &name, int station, int *queuedTag)
{
    const int target = settings.multiStation ? station : -1;
    QByteArray bytes;
    const bool bits = isBitArea(write.memType);
    for (quint16 v : write.values) {
        if (bits) {
            bytes.append(static_cast<char>(v == 1 ? 1 : 0));
        } else {
            bytes.append(static_cast<char>(v & 0xFF));
            bytes.append(static_cast<char>(v >> 8));
        }
    }
    const QString text = QStringLiteral("%1%2").arg(areaName(write.memType)).arg(write.address);
    int tag = 0;
    {
        QMutexLocker lock(&mutex);
        tag = ledger.add(name.isEmpty() ? text : name,
                         writePieces(write.memType, write.values.size(), settings.blockSize), target);
    }
    if (queuedTag)
        *queuedTag = tag;
    // hostId0 stays 0: it is the k of the give-up codes.
    return api.setRegisterData(text, write.memType, QString::number(write.address),
                               target >= 0 ? target : settings.defaultStation, &bytes, write.values.size(), 0, tag);
}

QVector<quint16> HostSession::readValues(const AreaRange &range) const
{
    QVector<quint16> values;
    if (range.count <= 0)
        return values;
    QByteArray bytes;
    if (api.getRegisterData(0, range.memType, QString::number(range.address), 0, &bytes, range.count) != 1)
        return values;
    const bool bits = isBitArea(range.memType);
    for (int i = 0; i < range.count; ++i) {
        if (bits) {
            values.append(i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0);
        } else {
            const int at = 2 * i;
            const quint16 lo = at < bytes.size() ? static_cast<quint8>(bytes.at(at)) : 0;
            const quint16 hi = at + 1 < bytes.size() ? static_cast<quint8>(bytes.at(at + 1)) : 0;
            values.append(static_cast<quint16>(lo | (hi << 8)));
        }
    }
    return values;
}

void HostSession::setExchangeObserver(ExchangeObserver fn) { observer = std::move(fn); }
void HostSession::setCycleObserver(RunObserver fn) { cycleObserver = std::move(fn); }
void HostSession::setEndObserver(RunObserver fn) { endObserver = std::move(fn); }

bool HostSession::start(QString *error)
{
    if (thread) {
        *error = QStringLiteral("session already started");
        return false;
    }
    {
        QMutexLocker lock(&mutex);
        current = SessionState::Opening;
        fatal.clear();
    }
    thread.reset(QThread::create([this] { run(); }));
    thread->start();
    QMutexLocker lock(&mutex);
    while (current == SessionState::Opening)
        changed.wait(&mutex);
    if (current == SessionState::Failed) {
        *error = fatal;
        lock.unlock();
        thread->wait();
        thread.reset();
        return false;
    }
    return true;
}

void HostSession::stop(StopCause cause)
{
    {
        QMutexLocker lock(&mutex);
        enterStateLocked(SessionState::Stopping);
        if (activeLine)
            activeLine->interrupt();
    }
    if (thread) {
        thread->wait();
        thread.reset();
    }
    QMutexLocker lock(&mutex);
    ledger.stop(current == SessionState::Failed ? StopCause::LineFailed : cause);
}

WriteLedger HostSession::writes() const
{
    QMutexLocker lock(&mutex);
    return ledger;
}

bool HostSession::linkUp() const
{
    QMutexLocker lock(&mutex);
    return upAtEnd;
}

SessionState HostSession::state() const
{
    QMutexLocker lock(&mutex);
    return current;
}

bool HostSession::isRunning() const { return isRunningState(state()); }

QString HostSession::fatalError() const
{
    QMutexLocker lock(&mutex);
    return fatal;
}

quint64 HostSession::waitForCycle(quint64 seen, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    QMutexLocker lock(&mutex);
    while (figures.readCycles <= seen && isRunningState(current)) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            break;
        changed.wait(&mutex, static_cast<unsigned long>(left));
    }
    return figures.readCycles;
}

bool HostSession::waitUntilStopped(int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    QMutexLocker lock(&mutex);
    while (isRunningState(current)) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            return false;
        changed.wait(&mutex, static_cast<unsigned long>(left));
    }
    return true;
}

SessionStats HostSession::stats() const
{
    QMutexLocker lock(&mutex);
    SessionStats copy = figures;
    copy.notifications = notificationCount;
    if (clock.isValid() && isRunningState(current))
        copy.elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return copy;
}

void HostSession::enterStateLocked(SessionState next)
{
    if (current == SessionState::Stopping && next != SessionState::Stopped && next != SessionState::Failed)
        return;
    if (!isRunningState(current) && next == SessionState::Stopping)
        return;   // nothing runs that could stop
    if (next == current)
        return;   // every exchange re-enters its state: nobody waits for that
    current = next;
    changed.wakeAll();
}

void HostSession::enterState(SessionState next)
{
    QMutexLocker lock(&mutex);
    enterStateLocked(next);
}

void HostSession::fail(const QString &why)
{
    QMutexLocker lock(&mutex);
    fatal = why;
    enterStateLocked(SessionState::Failed);
}

bool HostSession::stopWanted() const
{
    QMutexLocker lock(&mutex);
    return current == SessionState::Stopping;
}

bool HostSession::pause(int ms)
{
    QMutexLocker lock(&mutex);
    if (ms > 0 && current != SessionState::Stopping)
        changed.wait(&mutex, static_cast<unsigned long>(ms));
    return current != SessionState::Stopping;
}

double HostSession::nowMs() const { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

void HostSession::run()
{
    const std::unique_ptr<Line> line = makeLine(settings.line);
    if (!openLine(*line))
        return;
    while (!stopWanted() && serveNext(*line)) {
    }
    QMutexLocker lock(&mutex);
    activeLine = nullptr;
    line->close();
    figures.elapsedMs = nowMs();
    const bool attached = settings.sumFraming || (link && link->needAttach == 0);
    upAtEnd = current != SessionState::Failed && attached && figures.goodReplies > 0 && !figures.lineDown;
    if (current != SessionState::Failed)
        current = SessionState::Stopped;
    changed.wakeAll();
    lock.unlock();
    if (endObserver)
        endObserver();
}

bool HostSession::openLine(Line &line)
{
    LineError error;
    const bool ok = line.open(&error);
    QMutexLocker lock(&mutex);
    clock.start();
    cycleStartMs = 0;
    cycleStartBytes = 0;
    if (!ok) {
        fatal = error.text;
        enterStateLocked(SessionState::Failed);
        return false;
    }
    activeLine = &line;
    // A run that follows a stopped one must not read that run's replies.
    quietDueMs = lateReplyWindowMs(settings, longestReplyTimeoutMs(settings));
    restartCycleClock = true;
    if (current == SessionState::Stopping)
        line.interrupt();   // stop() came while the line opened
    // A byte-sum link is never attached.
    enterStateLocked(settings.sumFraming ? SessionState::Polling : SessionState::Attaching);
    return true;
}

bool HostSession::serveNext(Line &line)
{
    if (seenGeneration != planGeneration) {
        seenGeneration = planGeneration;
        blocksAnswered.clear();
    }
    SendFrame *frame = api.comCommunication();
    if (!frame && settings.multiStation && planBlocks > 0)
        return serveBusIdle();
    if (!frame) {
        {
            // Without a read plan the run is done once the writes are.
            QMutexLocker lock(&mutex);
            stopWhenDoneLocked();
        }
        return pause(settings.intervalMs > 0 ? settings.intervalMs : idleSleepMs);
    }
    if (attemptsSpent(isAttachFrame(*frame, settings.sumFraming)))
        return false;
    const ExchangeRecord record = exchange(line, frame);
    observe(record);
    const LineError lineError = line.fatalError();
    if (lineError.failed()) {
        if (settings.reconnect)
            return reopenLine(line, lineError.text);
        fail(lineError.text);
        return false;
    }
    return true;
}

ExchangeRecord HostSession::exchange(Line &line, SendFrame *frame)
{
    ExchangeRecord record = recordOf(*frame, settings.sumFraming);
    enterState(record.attach ? SessionState::Attaching : SessionState::Polling);
    const int timeoutMs = replyTimeoutMs(settings, record.sent.size(), record.replyLength);
    quietenLine(line, timeoutMs, &record);
    record.sendStartMs = nowMs();
    LineError sendError = line.fatalError();
    bool sent = !sendError.failed();
    if (sent)
        sent = line.transmit(record.sent, timeoutMs, &sendError);
    record.error = sendError.text;
    record.sendEndMs = nowMs();
    if (sent && takeReply(line, timeoutMs, &record)) {
        if (!settings.line.unpaced)
            checkReplyTiming(line, &record);
        if (record.replyLength >= 0)
            record.extra = std::max(0, record.received.size() - record.replyLength);
    }
    record.replyEndMs = nowMs();
    if (line.interrupted()) {
        // Cut short by stop(): the reply is not whole, so the driver does not judge it.
        record.outcome = ExchangeOutcome::Abandoned;
        return record;
    }
    // Nothing came back from a frame that did not go out: the driver counts it as such.
    const PlcVar *outcome = api.dataCom(&record.received, record.received.size());
    record.result = outcome ? outcome->result : -1;
    record.outcome = judgeExchange(sent, record.received, record.replyLength, record.result, !record.echoFault.isEmpty());
    // The driver counts the good replies of a request up to its frame count.
    record.completed = isGoodResult(record.result) && link && link->cycleCount >= link->cycleLimit;
    if (wantsQuietAfter(record))
        quietDueMs = lateReplyWindowMs(settings, timeoutMs);
    return record;
}

bool HostSession::takeReply(Line &line, int timeoutMs, ExchangeRecord *record)
{
    int firstByteMs = -1;
    if (!settings.line.echo) {
        record->received = line.collect(record->replyLength, timeoutMs, &firstByteMs);
        record->replyStartMs = firstByteMs < 0 ? -1 : record->sendEndMs + firstByteMs;
        return true;
    }
    // The echo is the request itself on the wire: its time is the request's, and
    // the reply (the turnaround's end) is what comes after it.
    const EchoedReply echoed = collectAfterEcho(line, record->sent, record->replyLength, timeoutMs);
    record->echo = echoed.echo;
    record->echoFault = echoFault(record->sent, echoed.echo);
    record->received = echoed.reply;
    record->replyStartMs = echoed.firstByteMs < 0 ? -1 : record->sendEndMs + echoed.firstByteMs;
    return record->echoFault.isEmpty();
}

void HostSession::quietenLine(Line &line, int timeoutMs, ExchangeRecord *record)
{
    record->discarded = line.discardInput();
    // Bytes while no request was out: a late reply, and more of it may be on its way.
    if (record->discarded > 0 && quietDueMs <= 0)
        quietDueMs = lateReplyWindowMs(settings, timeoutMs);
    if (quietDueMs <= 0)
        return;
    const QuietWait quiet = waitForQuiet(line, quietDueMs, quietLimitMs(quietDueMs));
    quietDueMs = 0;
    record->quietWaitMs = quiet.waitedMs;
    record->babbling = !quiet.quiet && !line.interrupted() && !line.fatalError().failed();
    record->discarded += quiet.bytes;
    record->discardedBytes = quiet.kept;
    if (restartCycleClock) {
        // Emptying the line at the start is no part of the first cycle.
        restartCycleClock = false;
        QMutexLocker lock(&mutex);
        cycleStartMs = nowMs();
    }
}

void HostSession::checkReplyTiming(Line &line, ExchangeRecord *record)
{
    const double wireMs = settings.line.settings.transferMs(static_cast<quint64>(record->sent.size()));
    if (beganBeforeRequestLeft(record->sendStartMs, record->replyStartMs, wireMs)) {
        // It answers something else: the driver sees no reply, and the line goes quiet first.
        record->early = record->received;
        record->received.clear();
        return;
    }
    const int expected = record->replyLength;
    if (expected < 0 || record->received.size() != expected)
        return;
    // A reply is whole only once the line stays quiet for a gap after it: what follows
    // may be the real reply behind a late one, so the driver gets it all, as a wrong length.
    const QByteArray more = line.receive(line.endOfReplyGapMs());
    record->received.append(more.left(replySizeCap(expected) - record->received.size()));
}

void HostSession::observe(const ExchangeRecord &record)
{
    {
        QMutexLocker lock(&mutex);
        countExchange(&figures, record);
        ledger.note(record);
        // Waiters wait for a cycle or a state, and both wake on their own.
        stopWhenDoneLocked();
    }
    noteCycleProgress(record);
    if (observer)
        observer(record);
}

void HostSession::noteCycleProgress(const ExchangeRecord &record)
{
    if (settings.multiStation) {
        noteStationReply(record);
        return;
    }
    const int blocks = planBlocks;
    if (blocks <= 0 || record.attach || record.outcome != ExchangeOutcome::Good || record.var.direction != DirectionRead)
        return;
    blocksAnswered.insert({record.var.memType, record.var.address, record.var.count});
    if (blocksAnswered.size() < blocks)
        return;
    blocksAnswered.clear();
    endCycle();
}

void HostSession::endCycle()
{
    const double startedMs = cycleStartMs;
    completeCycle();
    if (cycleObserver)
        cycleObserver();
    // --interval is the period of a cycle: wait out what the cycle left of it.
    const int rest = settings.intervalMs - static_cast<int>(nowMs() - startedMs);
    if (settings.intervalMs > 0 && rest > 0 && pause(rest)) {
        // The pause is the host's choice, not time spent on the link.
        QMutexLocker lock(&mutex);
        cycleStartMs = nowMs();
    }
}

bool HostSession::attemptsSpent(bool attachDue)
{
    if (settings.attemptLimit <= 0)
        return false;
    QMutexLocker lock(&mutex);
    // An attach starts an attempt: the limit is reached when one more would go out; a byte-sum
    // link has no attach, and its attempt ends with the give-up.
    const quint64 spent = settings.sumFraming ? figures.giveUpsWithoutData : attachDue ? figures.attachesWithoutData : 0;
    if (spent < quint64(settings.attemptLimit))
        return false;
    fatal = QStringLiteral("no good reply in %1 attempts (%2); --attempts sets how many")
                .arg(settings.attemptLimit)
                .arg(settings.sumFraming ? QStringLiteral("requests given up") : QStringLiteral("attaches"));
    enterStateLocked(SessionState::Failed);
    return true;
}

void HostSession::completeCycle()
{
    QMutexLocker lock(&mutex);
    const double now = nowMs();
    const quint64 bytes = figures.bytesSent + figures.bytesReceived;
    figures.lastCycleMs = now - cycleStartMs;
    figures.lastCycleLineMs = settings.line.settings.transferMs(bytes - cycleStartBytes);
    figures.cycleMsTotal += figures.lastCycleMs;
    figures.cycleLineMsTotal += figures.lastCycleLineMs;
    if (!settings.line.unpaced && figures.lastCycleMs < figures.lastCycleLineMs)
        ++figures.fastCycles;
    for (auto it = figures.stations.begin(); it != figures.stations.end(); ++it) {
        it->answeredLastCycle = !busGaveUp.contains(it.key());
        it->cyclesAnswered += it->answeredLastCycle ? 1 : 0;
    }
    ++figures.readCycles;
    stopWhenDoneLocked();
    cycleStartMs = now;
    cycleStartBytes = bytes;
    changed.wakeAll();
}

void HostSession::stopWhenDoneLocked()
{
    if (settings.maxCycles == 0 || !ledger.allEnded())
        return;
    if (planBlocks == 0 || figures.readCycles >= settings.maxCycles)
        enterStateLocked(SessionState::Stopping);
}
