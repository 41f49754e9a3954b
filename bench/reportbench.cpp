// How long `snpx report` takes over a big run: an hour of a 115200-baud line, about 100,000
// exchanges, one fault in twenty, as a poll log and as a capture. Prints the time of each
// stage and the page's size; with a path, also writes the log's page there (for the page's
// own figures, bench/reportpage.mjs).
//   reportbench [--exchanges N] [PAGE.html]
#include "exchangejson.h"
#include "capturefile.h"
#include "reportcapture.h"
#include "reporthtml.h"
#include "reportlog.h"
#include "simwire.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

// At 24 bytes, the request takes 24 * charMs, about 2.29 ms, on the simulated line.
const QByteArray readRequest = QByteArray::fromHex("1B58000000000000000001080000040000001700000000D1");
// Eleven bits to a character: start, eight data, parity and stop, about 0.0955 ms each. The
// settings in the first log line that makeRun() writes describe the same line, so change the two
// together.
constexpr double charMs = 11 * 1000.0 / 115200;
constexpr double turnaroundMs = 15;
constexpr double gapMs = 17;
constexpr double timeoutMs = 100;

// Packs four consecutive 16-bit values, low byte first, so that replies differ from one exchange
// to the next. For n = 255 the first two words are FF 00 and 00 01. The masks make the values wrap
// after 65535.
QByteArray replyFor(int n)
{
    QByteArray data(8, '\0');
    for (int w = 0; w < 4; ++w) {
        data[2 * w] = static_cast<char>((n + w) & 0xFF);
        data[2 * w + 1] = static_cast<char>(((n + w) >> 8) & 0xFF);
    }
    return SimWire::dataReply(data);
}

struct Run {
    QByteArray log;
    QByteArray capture;
};

// The capture as the analyser writes it, through a file.
QByteArray captureOf(const QVector<WatchedFrame> &frames)
{
    // The directory and its file are deleted when this goes out of scope, by which time readAll()
    // has copied the bytes into the result.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.pcap"));
    CaptureWriter writer;
    QString error;
    if (!writer.open(path, 1700000000LL * 1000000, &error))
        return QByteArray();
    for (const WatchedFrame &w : frames)
        writer.write(w);
    // The writer is closed before the file is opened for reading, so the read comes after every
    // write.
    writer.close();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the log and the capture from the same simulated exchanges, so both reports are timed on
// the same traffic. The variable t carries the line's clock in ms from one exchange to the next;
// nothing here waits in real time.
Run makeRun(int exchanges)
{
    Run run;
    QVector<WatchedFrame> frames;
    run.log = "{\"line\":{\"baud\":115200,\"dataBits\":8,\"parity\":\"O\",\"stopBits\":1},\"log\":\"snpx poll\",\"time\":\"2026-01-01T00:00:00.000Z\"}\n";
    double t = 0;
    for (int i = 0; i < exchanges; ++i) {
        ExchangeRecord r;
        r.sent = readRequest;
        r.replyLength = 17;
        r.sendStartMs = t;
        r.sendEndMs = t + r.sent.size() * charMs;
        // Exchanges 7, 27, 47 and so on fail, which makes 5,000 of 100,000. A run of seven or
        // fewer has no fault.
        const bool fault = i % 20 == 7;
        if (!fault) {
            r.received = replyFor(i);
            r.replyStartMs = r.sendEndMs + turnaroundMs;
            r.replyEndMs = r.replyStartMs + r.received.size() * charMs;
            r.outcome = ExchangeOutcome::Good;
            r.result = 1;
        } else {
            // A fault has no received bytes and no reply start. Its end is the moment the timeout
            // runs out, so the next request starts 117 ms after this one has left the line,
            // timeout plus gap.
            r.replyEndMs = r.sendEndMs + timeoutMs;
            r.outcome = ExchangeOutcome::NoReply;
            r.result = 0;
        }
        // Compact JSON has no line breaks, which keeps the log at one object per line.
        run.log += QJsonDocument(QJsonObject{{QStringLiteral("exchange"), exchangeJson(r)}}).toJson(QJsonDocument::Compact) + '\n';
        // Only a good exchange is followed by a cycle line. Its first value is i cut to 16 bits,
        // the same number replyFor() puts in the reply's first word.
        if (!fault)
            run.log += "{\"cycle\":" + QByteArray::number(i) + ",\"cycleMs\":12.3,\"reads\":[{\"address\":1,\"area\":\"%R\",\"values\":["
                       + QByteArray::number(i & 0xFFFF) + ",1,2,3],\"var\":\"%R1:4\"}],\"time\":\"\"}\n";
        WatchedFrame w;
        w.sender = Sender::Panel;
        w.frame.bytes = r.sent;
        // Frame times are whole microseconds, cut off rather than rounded: the first reply starts
        // at 17.2917 ms and is stored as 17291.
        w.startUs = static_cast<qint64>(r.sendStartMs * 1000);
        frames.append(w);
        // append() has stored a copy, so w can be refilled for the reply. A fault leaves a panel
        // frame with no Plc frame after it.
        if (!fault) {
            w.sender = Sender::Plc;
            w.frame.bytes = r.received;
            w.startUs = static_cast<qint64>(r.replyStartMs * 1000);
            frames.append(w);
        }
        t = r.replyEndMs + gapMs;
    }
    run.capture = captureOf(frames);
    return run;
}

// The caller restarts the clock to obtain readMs, so it is already running from zero here. Each
// restart() returns the time since the last one and begins the next stage.
void report(const char *what, const ReportSource &source, QElapsedTimer *clock, qint64 readMs, const QString &page)
{
    const ReportModel model = buildReportModel(source);
    const qint64 modelMs = clock->restart();
    const QByteArray html = reportHtml(model);
    const qint64 htmlMs = clock->restart();
    std::printf("%-8s %7d exchanges, %5d faults over %.0f s: read %4lld ms, model %4lld ms, page %4lld ms, total %5lld ms; page %.1f MB\n",
                what, static_cast<int>(model.exchanges.size()), model.faults, model.spanUs / 1e6,
                static_cast<long long>(readMs), static_cast<long long>(modelMs), static_cast<long long>(htmlMs),
                static_cast<long long>(readMs + modelMs + htmlMs), html.size() / 1e6);
    // The page is written after the figures are printed, so the disk time is not in this row's
    // total. A failed write is reported on stderr but does not change the exit status.
    if (!page.isEmpty()) {
        QFile out(page);
        if (!out.open(QIODevice::WriteOnly) || out.write(html) != html.size())
            std::fprintf(stderr, "reportbench: cannot write %s\n", page.toLocal8Bit().constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int exchanges = 100000;
    // The option is recognised only as the first argument, and what remains starts with the page
    // path: "--exchanges 5000 out.html" gives 5000 and out.html. Text that is not a number becomes
    // 0 and yields a run without exchanges.
    if (args.size() >= 2 && args.at(0) == QLatin1String("--exchanges")) {
        exchanges = args.at(1).toInt();
        args = args.mid(2);
    }
    const QString page = args.value(0);
    const Run run = makeRun(exchanges);
    std::printf("log %.1f MB, capture %.1f MB\n", run.log.size() / 1e6, run.capture.size() / 1e6);

    // Started only after makeRun(), so building the test data is not counted as reading.
    QElapsedTimer clock;
    clock.start();
    ReportSource fromLog;
    QString error;
    if (!readPollLog(run.log, &fromLog, &error)) {
        std::fprintf(stderr, "reportbench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    report("log", fromLog, &clock, clock.restart(), page);

    QVector<CaptureRecord> frames;
    QStringList skipped;
    if (!readReportCapture(run.capture, &frames, &skipped, &error)) {
        std::fprintf(stderr, "reportbench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The log states its baud rate in its first line; for the capture the caller has to supply the
    // line settings.
    LineSettings line;
    line.baud = 115200;
    const ReportSource fromCapture = reportFromCapture(frames, line);
    // The empty path keeps this second report from overwriting the page written for the log.
    report("capture", fromCapture, &clock, clock.restart(), QString());
    return 0;
}
