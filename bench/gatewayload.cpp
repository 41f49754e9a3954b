// One gateway under a plant's load: LINKS links of VALUES values each, every
// value changing every cycle, at BAUD against `snpx sim --config` in its own
// process, for SECONDS. --mode poll runs the same links without MQTT, as
// `snpx poll CONFIG` does; --mode gateway runs them through the gateway to a
// mosquitto on loopback with a subscriber in the same process, then stops the
// broker for as long again. Prints one line of figures: values published and
// received per second, the subscriber's latency from the values' time stamp
// (p50, p99; the stamp is taken when the gateway's thread gets the cycle's
// values), the process's CPU as a share of one core, its resident memory and
// the links' mean line use (also while the broker was stopped).
//
//   gatewayload --snpx PATH --mode poll|gateway [--links 32] [--values 100] [--baud 115200] [--seconds 5]
#include "gateway.h"
#include "linksetup.h"

#include "configparser.h"
#include "residentmemory.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Waits in a nested event loop, so timers and sockets that live on this thread go on being served.
// A plain sleep would stall them for the whole window.
void turnEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system time of all threads of this process. The simulator and the broker are child
// processes and stay out of it, while the subscriber's network thread is included.
double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Listening on port 0 lets the kernel pick an unused port. The probe closes when the function
// returns, which leaves the port for mosquitto to bind; the number is needed early because it goes
// into both configuration files.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Builds the one configuration that both the simulator and this process load. With 2 links and 3
// values it holds plc1 and plc2, each with r1 to r3 at %R1 to %R3, on the ports DIR/plc1 and
// DIR/plc2.
QByteArray plantConfig(const QString &dir, int links, int values, int baud, quint16 brokerPort)
{
    QByteArray text;
    for (int l = 1; l <= links; ++l) {
        text += QStringLiteral("[[link]]\nname = \"plc%1\"\nline = { port = \"%2/plc%1\", baud = %3 }\n").arg(l).arg(dir).arg(baud).toUtf8();
        // The address keeps its leading %R because arg() replaces just a percent sign followed by
        // a number: value 7 becomes r7 at %R7.
        for (int v = 1; v <= values; ++v)
            text += QStringLiteral("[[link.variable]]\nname = \"r%1\"\naddress = \"%R%1\"\n").arg(v).toUtf8();
        text += '\n';
    }
    text += QStringLiteral("[mqtt]\nhost = \"127.0.0.1\"\nport = %1\nclient-id = \"gatewayload\"\nprefix = \"load\"\n"
                           "status-interval-ms = 1000\nqueue-limit = 100000\n").arg(brokerPort).toUtf8();
    return text;
}

// A process until destroyed; `ready` is a line its standard output or error must show.
struct Child {
    QProcess process;
    // Waits up to 20 seconds until `ready` has appeared `count` times in the output. Returns false
    // when the time runs out or the process ends before that.
    bool start(const QString &program, const QStringList &args, const QByteArray &ready, int count = 1)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (out.count(ready) < count && waited.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            // The output is gathered and counted as a whole, so a marker split between two reads
            // is still found.
            out += process.readAll();
        }
        return out.count(ready) >= count;
    }
    void stop()
    {
        // Lets stop() be called early and again from the destructor, as happens with the broker.
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        // A process that ignores the polite request for five seconds is killed; the last wait
        // collects it before the QProcess is destroyed.
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    ~Child() { stop(); }
};

// A subscriber on its own network thread: how many values came, and each one's delay.
class Subscriber {
public:
    explicit Subscriber(quint16 port)
    {
        mosquitto_lib_init();
        mosq = mosquitto_new("gatewayload-subscriber", true, this);
        mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_message_v5_callback_set(mosq, &Subscriber::message);
        // Subscribes once the broker has accepted the connection, since a subscribe without a
        // connection fails. It also runs after a reconnect, which restores the subscription. The
        // filter takes topics exactly two levels below the configured prefix "load".
        mosquitto_connect_v5_callback_set(mosq, [](mosquitto *m, void *, int rc, int, const mosquitto_property *) {
            if (rc == 0)
                mosquitto_subscribe_v5(m, nullptr, "load/+/+", 0, 0, nullptr);
        });
        // The connection is made by the network thread that the next call starts, so the
        // constructor returns before the subscriber is connected. The callbacks are set first so
        // that none of its events is missed.
        mosquitto_connect_async(mosq, "127.0.0.1", port, 30);
        mosquitto_loop_start(mosq);
    }
    ~Subscriber()
    {
        // The disconnect must come first: without force, mosquitto_loop_stop waits for the network
        // thread, and that thread ends after a disconnect. The handle is freed when nothing uses
        // it any more.
        mosquitto_disconnect(mosq);
        mosquitto_loop_stop(mosq, false);
        mosquitto_destroy(mosq);
    }
    // Forgets what arrived during the warm-up, so that the counter and the delays cover the same
    // messages.
    void reset()
    {
        QMutexLocker locked(&lock);
        delays.clear();
        count = 0;
    }
    quint64 received()
    {
        QMutexLocker locked(&lock);
        return count;
    }
    std::vector<double> takeDelays()
    {
        QMutexLocker locked(&lock);
        return delays;
    }

private:
    // Runs on mosquitto's network thread while the main thread reads the results, hence the lock
    // around the shared count and delays.
    static void message(mosquitto *, void *self, const mosquitto_message *m, const mosquitto_property *)
    {
        // Taken before the JSON is parsed, so that the parsing does not add to this message's
        // latency.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        auto *s = static_cast<Subscriber *>(self);
        if (m->retain)
            return;   // kept from before the measurement
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray(static_cast<const char *>(m->payload), m->payloadlen)).object();
        QMutexLocker locked(&s->lock);
        ++s->count;
        // Both times are milliseconds since the epoch from this machine's clock: a stamp of
        // 1000200 seen at 1000250 gives a delay of 50 ms.
        s->delays.push_back(double(now) - o.value(QStringLiteral("ts")).toDouble());
    }
    mosquitto *mosq = nullptr;
    QMutex lock;
    quint64 count = 0;
    std::vector<double> delays;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("snpx"), QStringLiteral("The snpx tool (its simulator)."), QStringLiteral("path")},
                       {QStringLiteral("mode"), QStringLiteral("poll or gateway."), QStringLiteral("mode")},
                       {QStringLiteral("links"), QStringLiteral("Links."), QStringLiteral("n"), QStringLiteral("32")},
                       {QStringLiteral("values"), QStringLiteral("Values per link."), QStringLiteral("n"), QStringLiteral("100")},
                       {QStringLiteral("baud"), QStringLiteral("Line speed."), QStringLiteral("n"), QStringLiteral("115200")},
                       {QStringLiteral("seconds"), QStringLiteral("Measured time."), QStringLiteral("n"), QStringLiteral("5")}});
    parser.process(app);
    const QString mode = parser.value(QStringLiteral("mode"));
    const int links = parser.value(QStringLiteral("links")).toInt();
    const int values = parser.value(QStringLiteral("values")).toInt();
    const int baud = parser.value(QStringLiteral("baud")).toInt();
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    QTemporaryDir dir;
    // toInt() turns a missing number or other text into 0, so such a --links or --values ends here
    // too. Wrong usage exits with 2, later failures with 1.
    if ((mode != QLatin1String("poll") && mode != QLatin1String("gateway")) || links < 1 || values < 1 || !dir.isValid()) {
        std::fprintf(stderr, "gatewayload: --snpx PATH --mode poll|gateway [--links N] [--values N] [--baud N] [--seconds N]\n");
        return 2;
    }
    // Chosen in poll mode as well, because the configuration has its [mqtt] section in both modes;
    // no broker is started there.
    const quint16 brokerPort = freeLoopbackPort();
    const QString configPath = dir.filePath(QStringLiteral("plant.toml"));
    {
        QFile file(configPath);
        const QByteArray text = plantConfig(dir.path(), links, values, baud, brokerPort);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    PlantConfig config;
    QVector<ConfigError> errors;
    if (!loadPlantConfig(configPath, &config, &errors)) {
        std::fprintf(stderr, "gatewayload: %s\n", qPrintable(formatConfigErrors(configPath, errors).join(QLatin1Char('\n'))));
        return 1;
    }
    // Every value counts up every 20 ms: each cycle finds all of them changed.
    Child sim;
    // Waits for one "pty: " line per link, so the run goes on when the simulator has announced as
    // many ports as there are links. With 100 values the ramp argument reads %R1:100, which covers
    // the registers the configuration names.
    if (!sim.start(parser.value(QStringLiteral("snpx")),
                   {QStringLiteral("sim"), QStringLiteral("--config"), configPath, QStringLiteral("--ramp"),
                    QStringLiteral("%R1:%1").arg(values), QStringLiteral("--ramp-interval"), QStringLiteral("20")},
                   "pty: ", links)) {
        std::fprintf(stderr, "gatewayload: the simulator did not start\n");
        return 1;
    }

    // Samples the figures on both sides of a window of `seconds` and works on the differences, so
    // it can be called again for the broker's outage. The CPU share is CPU time over wall time:
    // 0.5 s used in 5 s is 0.1, and several busy threads can bring it above 1.
    const auto measure = [&](const std::function<QVector<LinkFigures>()> &figures, double *cpuShare, double *lineUse) {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QVector<LinkFigures> before = figures();
        turnEvents(seconds * 1000);
        const QVector<LinkFigures> after = figures();
        *cpuShare = (cpuSeconds() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
        // The share of the window each line carried bytes, from its own figures.
        double sum = 0;
        for (int i = 0; i < after.size() && i < before.size(); ++i) {
            const snpx::Figures &a = after.at(i).figures;
            const snpx::Figures &b = before.at(i).figures;
            // lineUse is taken as the average over elapsedMs, so the product of the two is the
            // busy time so far. A use of 0.5 at 2000 ms and 0.6 at 7000 ms gives (4200 - 1000) /
            // 5000 = 0.64 for the window alone.
            const double span = a.elapsedMs - b.elapsedMs;
            sum += span > 0 ? (a.lineUse * a.elapsedMs - b.lineUse * b.elapsedMs) / span : 0;
        }
        *lineUse = after.isEmpty() ? 0 : sum / after.size();
    };
    // Passes before the first sample, which keeps the opening of the links and their first
    // exchanges out of the figures.
    const int warmUpMs = 2000;

    if (mode == QLatin1String("poll")) {
        // Held by pointer, so that a link keeps its address while the vector grows.
        std::vector<std::unique_ptr<snpx::Link>> polled;
        for (const LinkConfig &c : config.links) {
            polled.push_back(std::make_unique<snpx::Link>());
            setUpLink(polled.back().get(), c, QString());
            polled.back()->open();
        }
        // Wraps the bare links' figures in the type the gateway reports, so that measure() serves
        // both modes.
        const auto figures = [&] {
            QVector<LinkFigures> out;
            for (const auto &l : polled) {
                LinkFigures f;
                f.figures = l->figures();
                out.append(f);
            }
            return out;
        };
        turnEvents(warmUpMs);
        double cpu = 0, use = 0;
        measure(figures, &cpu, &use);
        std::printf("poll     %2d links x %3d values at %6d: cpu/core %5.1f %%  rss %6.1f MB  line use %5.1f %%\n", links,
                    values, baud, cpu * 100, residentMb(), use * 100);
        return 0;
    }

    const QString brokerConfig = dir.filePath(QStringLiteral("mosquitto.conf"));
    {
        QFile file(brokerConfig);
        const QByteArray text = QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                                               "max_queued_messages 100000\n").arg(brokerPort).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    Child broker;
    // The broker is taken as started when its log mentions the listen socket; the clients are
    // created after that.
    if (!broker.start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), brokerConfig, QStringLiteral("-v")},
                      "listen socket")) {
        std::fprintf(stderr, "gatewayload: mosquitto did not start\n");
        return 1;
    }
    // Declared after the broker and therefore destroyed before it, as is the gateway below: on
    // each return the clients go first.
    Subscriber subscriber(brokerPort);
    Gateway gateway(config, GatewayOptions(), {});
    QString error;
    if (!gateway.start(&error)) {
        std::fprintf(stderr, "gatewayload: %s\n", qPrintable(error));
        return 1;
    }
    const auto figures = [&] { return gateway.linkFigures(); };
    turnEvents(warmUpMs);
    subscriber.reset();
    // The published counter runs from the gateway's start, so its value here is subtracted later.
    // It is read right after the subscriber's reset to make both rates cover the same window.
    const quint64 publishedBefore = gateway.brokerFigures().published;
    double cpu = 0, use = 0;
    measure(figures, &cpu, &use);
    const double published = double(gateway.brokerFigures().published - publishedBefore) / seconds;
    const double received = double(subscriber.received()) / seconds;
    // Delays and memory are read while the broker still runs, so the outage that follows leaves no
    // mark on them.
    const std::vector<double> delays = subscriber.takeDelays();
    const double rss = residentMb();

    broker.stop();
    // Gives the gateway half a second to notice the lost broker, so that the second window shows
    // polling during the outage and not the moment of the break.
    turnEvents(500);
    double cpuDown = 0, useDown = 0;
    measure(figures, &cpuDown, &useDown);
    std::printf("gateway  %2d links x %3d values at %6d: cpu/core %5.1f %%  rss %6.1f MB  line use %5.1f %%  "
                "published %7.0f/s  received %7.0f/s  latency p50 %.0f ms p99 %.0f ms  broker stopped: line use %5.1f %%, "
                "replaced %llu\n",
                links, values, baud, cpu * 100, rss, use * 100, published, received, percentile(delays, 0.5),
                percentile(delays, 0.99), useDown * 100, static_cast<unsigned long long>(gateway.brokerFigures().replaced));
    gateway.stop(QStringLiteral("done"), 200);
    return 0;
}
