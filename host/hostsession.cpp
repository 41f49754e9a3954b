/*
 * Drives one serial line through the driver on a thread of its own. run() asks the driver for a
 * frame with comCommunication(), and runExchange() sends it, collects the reply and hands that
 * back with dataCom(). Good read replies are tallied until every block of the plan has answered,
 * when completeCycle() updates the figures and wakes waitForCycle(). The figures and the outcome
 * of opening the port are shared under one mutex, while the stop request and the read plan's size
 * travel through atomics. The link record and the read items are given to the driver by address,
 * so they live as members of the session.
 */
#include "hostsession.h"

#include "framebytes.h"
#include "portline.h"

#include <QtCore/QThread>

#include <algorithm>
#include <cstdio>

namespace {

// The driver holds one link per process, so one counter serves.
std::atomic<quint64> notificationCount{0};

void SNPX_CALL onNotify(int, int, int, int)
{
    // Runs on the communication thread with the driver's list lock held:
    // count only, call nothing back.
    ++notificationCount;
}

QMutex traceMutex;

// Used when the driver has no frame and no interval is set, so that the idle loop does not spin.
constexpr int idleSleepMs = 5;

bool isGood(int code) { return code == ResultGood || code == ResultRemoteFirstGood; }

} // namespace

HostSession::HostSession(const DriverApi &driver, const SessionOptions &options)
    : api(driver), settings(options), comInfo{}
{
    // Out-of-range settings are raised to the lowest value allowed: a block size of 0 becomes 1, a
    // retry limit of -3 becomes 0.
    comInfo.blockSize = std::max(settings.blockSize, 1);
    comInfo.defaultStation = settings.defaultStation;
    comInfo.retryLimit = std::max(settings.retryLimit, 0);
    comInfo.multiStation = 0;
    comInfo.sumFraming = settings.sumFraming ? 1 : 0;
    comInfo.localDevice = settings.localDevice;
    comInfo.writeMode = 2;
    comInfo.hostHandle = settings.hostHandle;
    // A byte-sum write completes at its first good reply only while
    // cycleLimit is at most 1 (no read has set it yet on such a link).
    comInfo.cycleLimit = 1;
}

HostSession::~HostSession()
{
    // The communication thread uses this object's members, so it must have ended before they are
    // destroyed.
    stop();
    if (configured) {
        // The driver keeps the record's address: leave it one that outlives us.
        static ComInfo parked;
        parked = comInfo;
        api.setComInfo(&parked);
    }
}

void HostSession::configure()
{
    configured = true;
    api.setComInfo(&comInfo);
    api.registCallBackFuncIntf(&onNotify, settings.hostHandle);
}

// Replaces the read plan and returns its number of blocks. The driver receives pointers into
// `items`, which is why the list is a member and not a local.
int HostSession::setReadList(const QVector<AreaRange> &reads)
{
    items.clear();
    items.reserve(reads.size());
    for (const AreaRange &r : reads) {
        ReadItem item;
        item.memType = static_cast<quint8>(r.memType);
        item.addressText = QString::number(r.address);
        item.text1 = QStringLiteral("%1%2:%3").arg(areaName(r.memType)).arg(r.address).arg(r.count);
        item.count = r.count;
        items.append(item);
    }
    // Pointers are taken only once all items are in place, since an append that reallocates would
    // leave earlier ones dangling.
    itemPointers.clear();
    for (ReadItem &item : items)
        itemPointers.append(&item);
    const int blocks = api.reCreatReadVarList(&itemPointers);
    // The block count is stored before the generation, so a communication thread that sees the new
    // generation also sees the new count.
    planBlocks = blocks;
    ++planGeneration;
    return blocks;
}

// Packs the values as the driver call takes them: one byte per value in a bit area, two bytes with
// the low one first elsewhere. The word 0x1234 becomes 34 12. In a bit area a value other than 1
// is written as 0.
int HostSession::queueWrite(const AreaAssignment &write)
{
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
    return api.setRegisterData(text, write.memType, QString::number(write.address), settings.defaultStation,
                               &bytes, write.values.size(), 0, 0);
}

// The reverse of the packing in queueWrite(). The result is empty when the count is not positive
// or the driver does not answer 1; otherwise it has exactly `count` values, with missing bytes
// read as 0. Two words from the bytes 34 12 give 0x1234 and 0.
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

bool HostSession::start(QString *error)
{
    // The thread object stays after the cycle has ended by itself, so stop() must be called before
    // another start.
    if (thread) {
        *error = QStringLiteral("session already started");
        return false;
    }
    stopRequested = false;
    {
        QMutexLocker lock(&mutex);
        openDone = false;
        fatal.clear();
    }
    // Set before the thread starts, because run() clears it when the port does not open and a
    // later store here would undo that.
    running = true;
    thread.reset(QThread::create([this] { run(); }));
    thread->start();
    QMutexLocker lock(&mutex);
    // The loop covers both a thread that finished opening before this wait began and a wake-up
    // without cause.
    while (!openDone)
        changed.wait(&mutex);
    if (!openOk) {
        *error = openError;
        lock.unlock();
        thread->wait();
        thread.reset();
        return false;
    }
    return true;
}

void HostSession::stop()
{
    // The flag is set before the mutex is taken. pause() tests it under that mutex, so it either
    // sees the request or is already waiting when the wake comes.
    stopRequested = true;
    {
        QMutexLocker lock(&mutex);
        changed.wakeAll();
    }
    if (thread) {
        thread->wait();
        thread.reset();
    }
}

bool HostSession::isRunning() const { return running; }

QString HostSession::fatalError() const
{
    QMutexLocker lock(&mutex);
    return fatal;
}

// The condition also signals other events, so each wake rechecks the count and waits only for what
// is left: woken after 150 of 200 ms, it waits 50 more. The count returned may be more than one
// above `seen`.
quint64 HostSession::waitForCycle(quint64 seen, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    QMutexLocker lock(&mutex);
    while (figures.readCycles <= seen && running) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            break;
        changed.wait(&mutex, static_cast<unsigned long>(left));
    }
    return figures.readCycles;
}

SessionStats HostSession::stats() const
{
    QMutexLocker lock(&mutex);
    SessionStats copy = figures;
    // This counter belongs to the process and not to the session, so it includes notifications
    // from earlier sessions.
    copy.notifications = notificationCount;
    // While the cycle runs the time comes from the clock; afterwards the value that run() stored
    // at its end stands.
    if (clock.isValid() && running)
        copy.elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return copy;
}

bool HostSession::pause(int ms)
{
    QMutexLocker lock(&mutex);
    if (ms > 0 && !stopRequested)
        changed.wait(&mutex, static_cast<unsigned long>(ms));
    return !stopRequested;
}

void HostSession::run()
{
    PortLine line(settings.line);
    QString error;
    const bool ok = line.open(&error);
    {
        QMutexLocker lock(&mutex);
        clock.start();
        openOk = ok;
        openError = error;
        openDone = true;
        changed.wakeAll();
    }
    if (!ok) {
        running = false;
        return;
    }
    cycleStartMs = 0;
    cycleStartBytes = 0;
    while (!stopRequested) {
        // Answers to an earlier plan must not count towards the new one. The initial -1 makes the
        // first pass clear the set too.
        if (seenGeneration != planGeneration) {
            seenGeneration = planGeneration;
            blocksAnswered.clear();
        }
        SendFrame *frame = api.comCommunication();
        if (!frame) {
            // Nothing to send. Without a read plan an idle poll is what
            // marks the end of a round of queued work.
            if (planBlocks == 0)
                completeCycle();
            if (!pause(settings.intervalMs > 0 ? settings.intervalMs : idleSleepMs))
                break;
            continue;
        }
        runExchange(line, frame);
        const QString lineError = line.fatalError();
        if (!lineError.isEmpty()) {
            QMutexLocker lock(&mutex);
            fatal = lineError;
            break;
        }
    }
    line.close();
    // `running` is cleared under the mutex, so waitForCycle() cannot test it and then miss this
    // last wake.
    QMutexLocker lock(&mutex);
    figures.elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    running = false;
    changed.wakeAll();
}

void HostSession::runExchange(PortLine &line, SendFrame *frame)
{
    // The frame is the driver's and dies inside DataCom: take what is needed first.
    ExchangeRecord record;
    // The length is kept within the buffer: 12 announced with 10 bytes present sends 10.
    const int sendLength = std::clamp(frame->sendLength, 0, static_cast<int>(frame->bytes.size()));
    record.sent = frame->bytes.left(sendLength);
    record.var = frame->var;
    record.attach = isAttachFrame(*frame, settings.sumFraming);
    const int replyLength = frame->replyLength;

    // Leftovers of an earlier, late reply would otherwise be taken for the start of this one.
    const int discarded = line.discardInput();
    const double sendMs = lineTimeMs(static_cast<quint64>(sendLength), settings.line);
    QString error;
    traceLine('>', record.sent, QString());
    // The time allowed for sending grows with the frame: a 500 ms reply timeout and 20.8 ms on the
    // line give 620 ms. When sending fails, `received` stays empty and dataCom() is still called,
    // so the driver learns of the failed exchange.
    if (line.transmit(record.sent, settings.replyTimeoutMs + static_cast<int>(sendMs) + 100, &error))
        record.received = line.collect(replyLength, settings.replyTimeoutMs);

    PlcVar *outcome = api.dataCom(&record.received, record.received.size());
    record.result = outcome ? outcome->result : -1;
    traceLine('<', record.received, QStringLiteral("result %1 %2").arg(record.result).arg(describeResult(record.result)));

    {
        QMutexLocker lock(&mutex);
        ++figures.exchanges;
        figures.bytesSent += static_cast<quint64>(record.sent.size());
        figures.bytesReceived += static_cast<quint64>(record.received.size());
        figures.bytesDiscarded += static_cast<quint64>(discarded);
        if (record.attach)
            ++figures.attachAttempts;
        if (isGood(record.result)) {
            ++figures.goodReplies;
            if (record.attach)
                ++figures.attaches;
        } else if (record.result == ResultRetrying) {
            ++figures.retries;
        } else {
            ++figures.failures[record.result];
        }
    }
    // Must come after the locked block above, since completeCycle() takes the same non-recursive
    // mutex.
    noteCycleProgress(record);
    // Called without the mutex held, so an observer may call stats(). For the exchange that ends a
    // cycle it runs after the interval's pause.
    if (observer)
        observer(record);
}

// A cycle is complete when as many different blocks as the plan has have given good replies. The
// set ignores repeats: with three blocks, good replies for A, B, A and C complete the cycle at C.
// Attaches, failures and frames with a direction other than 0 do not count.
void HostSession::noteCycleProgress(const ExchangeRecord &record)
{
    const int blocks = planBlocks;
    if (blocks <= 0 || record.attach || !isGood(record.result) || record.var.direction != 0)
        return;
    blocksAnswered.insert(QStringLiteral("%1/%2/%3").arg(record.var.memType).arg(record.var.address).arg(record.var.count));
    if (blocksAnswered.size() < blocks)
        return;
    blocksAnswered.clear();
    completeCycle();
    if (settings.intervalMs > 0 && pause(settings.intervalMs)) {
        // The pause is the host's choice, not time spent on the link.
        QMutexLocker lock(&mutex);
        cycleStartMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
}

// Figures for a cycle are differences from the marks set at the previous one: 1200 bytes then and
// 1500 now give the line time of 300 bytes.
void HostSession::completeCycle()
{
    QMutexLocker lock(&mutex);
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const quint64 bytes = figures.bytesSent + figures.bytesReceived;
    figures.lastCycleMs = now - cycleStartMs;
    figures.lastCycleLineMs = lineTimeMs(bytes - cycleStartBytes, settings.line);
    figures.cycleMsTotal += figures.lastCycleMs;
    figures.cycleLineMsTotal += figures.lastCycleLineMs;
    ++figures.readCycles;
    // A limit of 0 means none. Once the limit is reached, the pause that would follow returns at
    // once and run() leaves its loop.
    if (settings.maxCycles > 0 && figures.readCycles >= settings.maxCycles)
        stopRequested = true;
    cycleStartMs = now;
    cycleStartBytes = bytes;
    changed.wakeAll();
}

void HostSession::traceLine(char direction, const QByteArray &bytes, const QString &note)
{
    if (!settings.trace)
        return;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    QString text = QStringLiteral("%1 %2 %3").arg(seconds, 10, 'f', 4).arg(QLatin1Char(direction))
                       .arg(bytes.isEmpty() ? QStringLiteral("(nothing)") : hexBytes(bytes));
    if (!note.isEmpty())
        text += QStringLiteral("  [%1]").arg(note);
    QMutexLocker lock(&traceMutex);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
