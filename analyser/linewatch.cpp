#include "linewatch.h"

#include "replyend.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

using FrameDecode::Stream;

namespace {

// How long a read waits on the side that is due to speak. The other side is looked at in
// between without waiting, so bytes from either pass within about this much.
constexpr int waitMs = 1;
// A forwarded chunk may take its own time on a slow line; on top of that, this much.
constexpr int forwardBudgetMs = 1000;
constexpr qint64 usPerSecond = 1000000;
// Bytes waiting to be shown while the output is held up (a paused pager, a slow terminal).
// Past this they are dropped from the view, never from the line.
constexpr qint64 maxQueuedBytes = 64LL * 1024 * 1024;
constexpr auto analysisPoll = std::chrono::milliseconds(2);

void report(const QString &command, const QString &message)
{
    std::fprintf(stderr, "snpx %s: %s\n", command.toLocal8Bit().constData(), message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Decodes and prints on its own thread, so that the bytes on the line never wait for the
// output. Chunks come in order with their times; the watermark is the time up to which the
// lines have been read, so that silences are judged on the line's time, not the printer's.
class AnalysisFeed {
public:
    AnalysisFeed(FrameAnalysis *analysis, qint64 silenceUs) : analysis(analysis), silence(silenceUs)
    {
        worker = std::thread([this] { run(); });
    }
    ~AnalysisFeed() { finish(); }

    void push(Stream stream, const QByteArray &bytes, qint64 timeUs)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queuedBytes + bytes.size() > maxQueuedBytes) {
            droppedBytes += bytes.size();
            return;
        }
        queuedBytes += bytes.size();
        queue.push_back(Chunk{stream, bytes, timeUs});
        wake.notify_one();
    }
    void advance(qint64 timeUs)
    {
        std::lock_guard<std::mutex> lock(mutex);
        watermarkUs = timeUs;
    }
    // Shows what is left and the figures; returns the bytes the view had to drop.
    // captureWritten() tells afterwards whether the capture file took every frame.
    qint64 finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            wake.notify_one();
        }
        if (worker.joinable())
            worker.join();
        return droppedBytes;
    }
    bool captureWritten() const { return written; }

private:
    struct Chunk { Stream stream; QByteArray bytes; qint64 timeUs; };

    void run()
    {
        for (;;) {
            std::deque<Chunk> batch;
            qint64 watermark = 0;
            bool finished = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait_for(lock, analysisPoll, [this] { return done || !queue.empty(); });
                batch.swap(queue);
                queuedBytes = 0;
                watermark = watermarkUs;
                finished = done;
            }
            for (const Chunk &c : batch)
                analysis->feed(c.stream, c.bytes, c.timeUs);
            if (finished) {
                written = analysis->finish();
                return;
            }
            analysis->idle(watermark, silence);
        }
    }

    FrameAnalysis *analysis;
    qint64 silence;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Chunk> queue;
    qint64 queuedBytes = 0;
    qint64 droppedBytes = 0;
    qint64 watermarkUs = 0;
    bool done = false;
    bool written = true;       // worker thread until joined
    std::thread worker;
};

} // namespace

qint64 silenceUs(const LineSettings &line) { return endOfReplyGapUs(line); }

int watchLines(const WatchPlan &plan, FrameAnalysis *analysis, const QString &command)
{
    QElapsedTimer clock;
    clock.start();
    const auto nowUs = [&clock] { return clock.nsecsElapsed() / 1000; };
    const qint64 endUs = plan.seconds > 0 ? plan.seconds * usPerSecond : -1;
    bool plcDue = false;   // after a request, the PLC is due to speak
    int status = 0;
    AnalysisFeed feed(analysis, plan.silenceUs);

    // Passes one side's bytes on at once, and only then hands them to the analysis.
    const auto pass = [&](Line *from, const QByteArray &bytes, qint64 at) {
        if (bytes.isEmpty())
            return true;
        const bool fromPanel = from == plan.panel;
        Line *to = plan.panel == nullptr ? nullptr : fromPanel ? plan.plc : plan.panel;
        LineError error;
        if (to && !to->transmit(bytes, forwardBudgetMs, &error)) {
            report(command, QStringLiteral("cannot pass bytes to the %1: %2").arg(fromPanel ? QStringLiteral("PLC") : QStringLiteral("panel"), error.text));
            return false;
        }
        const Stream stream = plan.panel == nullptr ? Stream::Both : fromPanel ? Stream::Requests : Stream::Replies;
        feed.push(stream, bytes, at);
        plcDue = plan.panel != nullptr && fromPanel;
        return true;
    };

    while (!plan.stopRequested() && (endUs < 0 || nowUs() < endUs)) {
        Line *due = plan.panel == nullptr || plcDue ? plan.plc : plan.panel;
        Line *other = plan.panel == nullptr ? nullptr : due == plan.plc ? plan.panel : plan.plc;
        const qint64 before = nowUs();
        const QByteArray first = due->receive(waitMs);
        if (!pass(due, first, nowUs())) {
            status = 1;
            break;
        }
        if (other && !pass(other, other->receive(0), nowUs())) {
            status = 1;
            break;
        }
        // Everything that came before this read has been read.
        feed.advance(before);
        for (Line *line : {plan.panel, plan.plc}) {
            const LineError failure = line ? line->fatalError() : LineError();
            if (failure.failed()) {
                report(command, failure.text);
                status = 1;
            }
        }
        if (status != 0)
            break;
    }
    const qint64 dropped = feed.finish();
    if (dropped > 0)
        report(command, QStringLiteral("the output fell behind: %1 bytes of the line were passed on but not shown").arg(dropped));
    // The write error itself was reported when it happened.
    return feed.captureWritten() ? status : 1;
}
