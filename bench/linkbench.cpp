// Many links in one process: for each count of links, that many snpx::Links
// poll as many simulated PLCs (one `snpx sim` process, one paced pty each, or
// each pty behind ser2net on loopback), side by side for a fixed time. What
// it prints per count: each link's line use beside the same link polled alone,
// the process's CPU as a share of one core (user and system), its resident
// memory, and what one more link costs; then the same links beside a faulty
// neighbour (a line that never answers, one that hangs up), held to the same
// link alone. The simulators run in their own process: the CPU and memory are
// the links' alone.
//
//   linkbench --snpx PATH [--counts 1,8,32] [--seconds 5] [--baud 115200] [--interval MS] [--ser2net 8]
#include "snpx/link.h"

#include "residentmemory.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What every link polls: a screen's worth, two requests per cycle.
const QVector<snpx::Range> screen{{snpx::Area::R, 1, 20}, {snpx::Area::M, 1, 32}};

void turnEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds(double *user, double *system)
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    *user = double(use.ru_utime.tv_sec) + double(use.ru_utime.tv_usec) / 1e6;
    *system = double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) / 1e6;
    return *user + *system;
}

// `snpx sim --pty --links N`, paced at the line's speed, until destroyed.
class Simulators {
public:
    Simulators(const QString &snpx, int count, int baud)
    {
        process.start(snpx, {QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--links"), QString::number(count),
                             QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--preset"),
                             QStringLiteral("%R1=1,2,3,4,5")});
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (ptys.size() < count && waited.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            ptys.clear();
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("pty: "))
                    ptys << QString::fromLocal8Bit(line.mid(5).trimmed());
        }
    }
    ~Simulators()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    QStringList ptys;

private:
    QProcess process;
};

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// ser2net in raw TCP mode in front of each pty, on loopback ports.
class DeviceServer {
public:
    DeviceServer(const QStringList &ptys, int baud)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty() || !dir.isValid())
            return;
        QByteArray config = "%YAML 1.1\n---\n";
        for (int i = 0; i < ptys.size(); ++i) {
            ports.append(freeLoopbackPort());
            config += QStringLiteral("connection: &plc%1\n  accepter: tcp,127.0.0.1,%2\n  connector: serialdev,%3,%4n81,local\n")
                          .arg(i).arg(ports.last()).arg(ptys.at(i)).arg(baud).toUtf8();
        }
        const QString path = dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return;
        file.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), path});
        if (!process.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, ports.constLast());
            if (probe.waitForConnected(300)) {
                probe.abort();
                up = true;
                turnEvents(200);   // let it close the probe's device before a link opens it
                return;
            }
            turnEvents(100);
        }
    }
    ~DeviceServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    bool up = false;
    QVector<quint16> ports;

private:
    QTemporaryDir dir;
    QProcess process;
};

struct Run {
    int links = 0;
    QVector<snpx::Figures> figures;   // per link, at the end of the window
    double windowS = 0;
    double cpuS = 0, userS = 0, systemS = 0;
    double rssMb = 0;
    quint64 exchanges = 0;            // in the window, all links
    int failed = 0;                   // links that did not open or stopped polling
    quint64 neighbourGiveUps = 0;     // of the faulty neighbour, if one ran
};

// A faulty neighbour among the links measured: a line of its own (a pty made
// here) that never answers, or that hangs up once opened.
class FaultyLine {
public:
    enum class Fault { Silent, HungUp };
    explicit FaultyLine(Fault f) : fault(f)
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        path = QString::fromLocal8Bit(name);
        // A hung-up line is opened again at its path: a link of our own to the pty,
        // removed with it, so that the path leads nowhere rather than to the next
        // pty some other program opens under the same number.
        if (fault == Fault::HungUp) {
            const QString own = folder.filePath(QStringLiteral("ttyGONE"));
            if (!folder.isValid() || !QFile::link(path, own)) {
                path.clear();
                return;
            }
            path = own;
        }
        // What the link sends is read and dropped, so that its writes never wait.
        drain = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(drain.get(), &QSocketNotifier::activated, [this] {
            char buffer[512];
            if (::read(master, buffer, sizeof buffer) <= 0)
                drain->setEnabled(false);
        });
    }
    ~FaultyLine() { hangUp(); }
    // After the link opened: a hung-up line fails, and the link opens it again and again.
    void opened()
    {
        if (fault == Fault::HungUp)
            hangUp();
    }
    // Silent: in byte-sum framing, which has no attach, so each request is given up in turn.
    snpx::Framing framing() const { return fault == Fault::Silent ? snpx::Framing::ByteSum : snpx::Framing::Standard; }
    const char *label() const { return fault == Fault::Silent ? "+silent" : "+gone"; }
    QString path;

private:
    void hangUp()
    {
        if (fault == Fault::HungUp && !path.isEmpty())
            QFile::remove(path);
        drain.reset();
        for (int *fd : {&master, &slave}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    Fault fault;
    QTemporaryDir folder;
    int master = -1;
    int slave = -1;
    std::unique_ptr<QSocketNotifier> drain;
};

// Opens a link per line, lets them settle, and measures a window of `seconds`.
// With `neighbour`, one more link on that faulty line runs beside them (set to
// reconnect), in the process's CPU and memory but not in the links' figures.
Run measure(const QVector<snpx::LineConfig> &lines, double seconds, int intervalMs, FaultyLine *neighbour = nullptr)
{
    Run run;
    run.links = lines.size();
    std::vector<std::unique_ptr<snpx::Link>> links;
    for (const snpx::LineConfig &line : lines) {
        auto link = std::make_unique<snpx::Link>();
        link->setLine(line);
        link->setVariables(screen);
        link->setInterval(intervalMs);
        if (!link->open()) {
            std::fprintf(stderr, "linkbench: %s\n", qPrintable(link->errorString()));
            ++run.failed;
        }
        links.push_back(std::move(link));
    }
    snpx::Link faulty;
    if (neighbour) {
        snpx::LineConfig line = lines.value(0);
        line.device = neighbour->path;
        faulty.setLine(line);
        faulty.setVariables(screen);
        faulty.setInterval(intervalMs);
        faulty.setFraming(neighbour->framing());
        // Short waits and no retries: as many give-ups as the line allows.
        faulty.setReplyTimeout(50);
        faulty.setRetryLimit(0);
        faulty.setReconnect(true);
        if (!faulty.open())
            std::fprintf(stderr, "linkbench: the faulty neighbour: %s\n", qPrintable(faulty.errorString()));
        neighbour->opened();
    }
    turnEvents(1000);   // attached and polling
    QVector<quint64> before;
    for (const auto &link : links)
        before.append(link->figures().exchanges);
    double u0 = 0, s0 = 0;
    const double cpu0 = cpuSeconds(&u0, &s0);
    QElapsedTimer window;
    window.start();
    turnEvents(int(seconds * 1000));
    double u1 = 0, s1 = 0;
    const double cpu1 = cpuSeconds(&u1, &s1);
    run.windowS = double(window.nsecsElapsed()) / 1e9;
    run.rssMb = residentMb();
    for (size_t i = 0; i < links.size(); ++i) {
        const snpx::Figures f = links[i]->figures();
        run.figures.append(f);
        run.exchanges += f.exchanges - before.at(int(i));
        if (links[i]->state() != snpx::Link::State::Polling)
            ++run.failed;
    }
    run.cpuS = cpu1 - cpu0;
    run.userS = u1 - u0;
    run.systemS = s1 - s0;
    if (neighbour)
        run.neighbourGiveUps = faulty.figures().giveUps;
    for (auto &link : links)
        link->close();
    faulty.close();
    return run;
}

QVector<snpx::LineConfig> ptyLines(const QStringList &ptys, int baud)
{
    QVector<snpx::LineConfig> out;
    for (const QString &pty : ptys) {
        snpx::LineConfig line;
        line.device = pty;
        line.baud = baud;
        out.append(line);
    }
    return out;
}

void printRun(const char *label, const Run &run, double aloneUse)
{
    double lo = 1, hi = 0, sum = 0, worst = 0, cycles = 0;
    for (const snpx::Figures &f : run.figures) {
        lo = std::min(lo, f.lineUse);
        hi = std::max(hi, f.lineUse);
        sum += f.lineUse;
        worst = std::max(worst, std::abs(f.lineUse - aloneUse));
        cycles += f.elapsedMs > 0 ? double(f.readCycles) * 1000.0 / f.elapsedMs : 0;
    }
    const double n = std::max(1, run.links);
    const double share = 100.0 * run.cpuS / run.windowS;
    std::printf("%-8s %5d  %5.1f %%  %5.1f / %5.1f / %5.1f %%  %5.2f  %7.1f  %6.2f %%  %6.3f %%  %4.0f/%-4.0f  %6.1f  %7.0f  %6.1f  %d\n",
                label, run.links, 100 * aloneUse, 100 * lo, 100 * sum / n, 100 * hi, 100 * worst, cycles / n, share,
                share / n, 100 * run.userS / std::max(run.cpuS, 1e-9), 100 * run.systemS / std::max(run.cpuS, 1e-9),
                run.rssMb, double(run.exchanges) / run.windowS, run.exchanges ? 1e6 * run.cpuS / double(run.exchanges) : 0,
                run.failed);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("snpx"), QStringLiteral("The snpx tool (its simulator)."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("counts"), QStringLiteral("Counts of links (default 1,8,32)."), QStringLiteral("list"),
                      QStringLiteral("1,8,32")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Measured window per count (default 5)."), QStringLiteral("s"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("baud"), QStringLiteral("Line speed (default 115200)."), QStringLiteral("n"),
                      QStringLiteral("115200")});
    parser.addOption({QStringLiteral("interval"), QStringLiteral("Period of each link's read cycle (default 0: back to back)."),
                      QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("ser2net"), QStringLiteral("Also this many links through ser2net (0: none)."),
                      QStringLiteral("n"), QStringLiteral("0")});
    parser.process(app);
    const QString snpx = parser.value(QStringLiteral("snpx"));
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const int baud = parser.value(QStringLiteral("baud")).toInt();
    const int intervalMs = parser.value(QStringLiteral("interval")).toInt();
    if (snpx.isEmpty() || seconds <= 0 || baud <= 0) {
        std::fprintf(stderr, "linkbench: --snpx PATH is needed; --seconds and --baud above 0\n");
        return 2;
    }
    QVector<int> counts;
    for (const QString &c : parser.value(QStringLiteral("counts")).split(QLatin1Char(',')))
        counts.append(c.toInt());
    std::sort(counts.begin(), counts.end());

    const double idleRss = residentMb();
    std::printf("%d baud, %.0f s per count, each link polling %%R1:20 and %%M1:32 %s; "
                "the process without links: %.1f MB resident\n",
                baud, seconds,
                intervalMs > 0 ? qPrintable(QStringLiteral("every %1 ms").arg(intervalMs)) : "back to back", idleRss);
    std::printf("%-8s %5s  %7s  %-23s  %5s  %7s  %8s  %8s  %-9s  %6s  %7s  %6s  %s\n", "line", "links", "alone",
                "use min / mean / max", "worst", "cyc/s", "cpu/core", "per link", "user/sys", "rss MB", "exch/s",
                "us/exch", "failed");

    // The same link polled alone, the figure each link of a plant is held to.
    double aloneUse = 0;
    {
        Simulators one(snpx, 1, baud);
        if (one.ptys.size() != 1) {
            std::fprintf(stderr, "linkbench: the simulator did not start\n");
            return 1;
        }
        const Run alone = measure(ptyLines(one.ptys, baud), seconds, intervalMs);
        aloneUse = alone.figures.value(0).lineUse;
    }
    QVector<Run> runs;
    for (const int count : counts) {
        Simulators plcs(snpx, count, baud);
        if (plcs.ptys.size() != count) {
            std::fprintf(stderr, "linkbench: the simulator did not serve %d PLCs\n", count);
            return 1;
        }
        const Run run = measure(ptyLines(plcs.ptys, baud), seconds, intervalMs);
        printRun("pty", run, aloneUse);
        runs.append(run);
    }
    if (runs.size() >= 2) {
        const Run &a = runs.constFirst();
        const Run &b = runs.constLast();
        const double more = double(b.links - a.links);
        std::printf("one more link (%d to %d links): %.3f %% of a core, %.2f MB resident\n", a.links, b.links,
                    100.0 * (b.cpuS / b.windowS - a.cpuS / a.windowS) / more, (b.rssMb - a.rssMb) / more);
    }

    // Beside a faulty neighbour: the links of the largest count up to 8, one more link
    // beside them on a line that never answers (its requests given up one after
    // another), then on one that hangs up once opened (opened again and again).
    int besideCount = 0;
    for (const int count : counts)
        if (count <= 8)
            besideCount = count;
    for (const FaultyLine::Fault fault : {FaultyLine::Fault::Silent, FaultyLine::Fault::HungUp}) {
        if (besideCount <= 0)
            break;
        Simulators plcs(snpx, besideCount, baud);
        FaultyLine neighbour(fault);
        if (plcs.ptys.size() != besideCount || neighbour.path.isEmpty()) {
            std::fprintf(stderr, "linkbench: the simulator or the faulty line did not start\n");
            return 1;
        }
        const Run run = measure(ptyLines(plcs.ptys, baud), seconds, intervalMs, &neighbour);
        printRun(neighbour.label(), run, aloneUse);
        if (fault == FaultyLine::Fault::Silent)
            std::printf("  (the silent neighbour gave up %llu requests in the run)\n",
                        static_cast<unsigned long long>(run.neighbourGiveUps));
    }

    // Through ser2net, held to one link through ser2net alone: the server's own relay is in both.
    const int throughServer = parser.value(QStringLiteral("ser2net")).toInt();
    double serverAloneUse = 0;
    for (const int count : {1, throughServer}) {
        if (throughServer <= 0)
            break;
        Simulators plcs(snpx, count, baud);
        DeviceServer server(plcs.ptys, baud);
        if (plcs.ptys.size() != count || !server.up) {
            std::printf("ser2net: not run (%s)\n", server.up ? "the simulator did not start" : "ser2net did not come up");
            return 0;
        }
        QVector<snpx::LineConfig> lines;
        for (const quint16 port : server.ports) {
            snpx::LineConfig line;
            line.kind = snpx::LineConfig::Kind::RawTcp;
            line.host = QStringLiteral("127.0.0.1");
            line.port = port;
            line.baud = baud;
            lines.append(line);
        }
        const Run run = measure(lines, seconds, intervalMs);
        if (count == 1)
            serverAloneUse = run.figures.value(0).lineUse;
        printRun("ser2net", run, serverAloneUse);
    }
    return 0;
}
