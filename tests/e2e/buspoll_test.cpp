// Several PLCs on one simulated bus over a pty, polled by the tool: each
// station's values are its own, a write reaches only its station, and a dead
// PLC costs the others nothing but its own timeouts.
#include "reportlog.h"
#include "reportmodel.h"
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <csignal>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// PLCs answering byte-sum requests for their own stations on one pty; %R1 and
// %R2 of station s hold 100 s and 100 s + 1, and bit s of %M is set.
struct SimBus {
    // The list needs at least one station, since the first one starts the server and the others
    // are added to it. Station 5, for example, gets 500 and 501 in its first two words and bit 4
    // of %M. Station numbers have to stay at or below 655 for the values to fit a word.
    explicit SimBus(std::initializer_list<int> stations)
    {
        for (int station : stations) {
            SimOptions o;
            o.sumFraming = true;
            o.station = station;
            plcs.push_back(std::make_unique<PlcSimulator>(o));
            plcs.back()->memory().setWord(MemR, 0, quint16(100 * station));
            plcs.back()->memory().setWord(MemR, 1, quint16(100 * station + 1));
            plcs.back()->memory().setBit(MemM, station - 1, true);
        }
        // The server gets plain pointers, so the simulators have to outlive it.
        server = std::make_unique<SimServer>(plcs.front().get());
        for (std::size_t i = 1; i < plcs.size(); ++i)
            server->addStation(plcs[i].get());
        QString error;
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server->openPty(&slave, &error)) << error.toStdString();
        server->setPacing(LineSettings());
        EXPECT_TRUE(server->start(&error)) << error.toStdString();
    }
    ~SimBus() { server->stop(); }
    // Declared before the server and therefore destroyed after it, which keeps its pointers valid
    // to the end.
    std::vector<std::unique_ptr<PlcSimulator>> plcs;
    std::unique_ptr<SimServer> server;
    // The path of the pty end that the tool opens as its port.
    QString slave;
};

struct StationLine {
    bool stale = false;
    // The key is the variable as given on the command line, count included, such as "%R1:2". A
    // variable without values maps to an empty vector.
    QMap<QString, QVector<int>> values;   // by variable
};

// The tool's JSON lines, by station, in order.
std::map<int, std::vector<StationLine>> stationLines(const QByteArray &out)
{
    std::map<int, std::vector<StationLine>> byStation;
    for (const QByteArray &line : lines(out)) {
        // A line that is not a JSON object gives an empty object here, so it is skipped just like
        // an object without a station.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.contains(QStringLiteral("station")))
            continue;
        StationLine got;
        got.stale = o.value(QStringLiteral("stale")).toBool();
        for (const QJsonValue &read : o.value(QStringLiteral("reads")).toArray()) {
            QVector<int> values;
            for (const QJsonValue &v : read.toObject().value(QStringLiteral("values")).toArray())
                values.append(v.toInt());
            got.values.insert(read.toObject().value(QStringLiteral("var")).toString(), values);
        }
        // Lines are appended as they come, so front() is a station's first cycle and back() its
        // last.
        byStation[o.value(QStringLiteral("station")).toInt()].push_back(got);
    }
    return byStation;
}

// "station 3    8 exchanges, 0 good, 4 retries, 4 give-ups, 0 of 3 cycles answered": the numbers.
QVector<int> stationFigures(const QByteArray &out, int station)
{
    // The spaces after the station number may vary, as the figures are aligned in columns. The
    // result is indexed from 0: exchanges, good, retries, give-ups, cycles answered, cycles run.
    // The sample line above gives 8, 0, 4, 4, 0, 3.
    const QRegularExpression pattern(QStringLiteral("station %1 +(\\d+) exchanges, (\\d+) good, (\\d+) retries, (\\d+) "
                                                    "give-ups, (\\d+) of (\\d+) cycles answered").arg(station));
    const QRegularExpressionMatch m = pattern.match(QString::fromLocal8Bit(out));
    QVector<int> numbers;
    // Without a match the result stays empty, and value() on it then returns 0. A check that
    // expects 0 therefore needs another beside it that fails when the line is absent.
    for (int i = 1; m.hasMatch() && i <= 6; ++i)
        numbers.append(m.captured(i).toInt());
    return numbers;
}

} // namespace

TEST(BusPoll, ThreeStationsEachGetTheirOwnValues)
{
    SimBus bus{1, 2, 5};
    // Each --read and --write belongs to the --station before it, so the write of 77 is for
    // station 2 alone.
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), bus.slave, QStringLiteral("--sum-framing"),
                                 QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--station"), QStringLiteral("2"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--write"), QStringLiteral("%R9=77"),
                                 QStringLiteral("--station"), QStringLiteral("5"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--read"), QStringLiteral("%M1:8"),
                                 QStringLiteral("--cycles"), QStringLiteral("3"), QStringLiteral("--json")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const auto byStation = stationLines(run.out);
    ASSERT_EQ(byStation.size(), 3u) << run.out.constData();
    for (const auto &entry : byStation) {
        const int s = entry.first;
        // One line per station and cycle, hence three for each station.
        ASSERT_EQ(entry.second.size(), 3u) << "station " << s;
        for (const StationLine &line : entry.second) {
            EXPECT_FALSE(line.stale) << "station " << s;
            EXPECT_EQ(line.values.value(QStringLiteral("%R1:2")), (QVector<int>{100 * s, 100 * s + 1})) << "station " << s;
        }
    }
    // Station 5 has bit 4 set, which is the fifth of the eight values read from %M1 on.
    EXPECT_EQ(byStation.at(5).back().values.value(QStringLiteral("%M1:8")), (QVector<int>{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(run.err.contains("write %R9=77: delivered")) << run.err.constData();
    // %R9 is word 8, and plcs[1] is station 2, the second in the list. The other two still hold 0,
    // which shows that the write was not taken by every PLC that heard it.
    EXPECT_EQ(bus.plcs[1]->memory().word(MemR, 8), 77);
    EXPECT_EQ(bus.plcs[0]->memory().word(MemR, 8), 0);
    EXPECT_EQ(bus.plcs[2]->memory().word(MemR, 8), 0);
    for (const auto &plc : bus.plcs) {
        // Each PLC has to have seen requests meant for others, or the stations were not sharing a
        // line at all. Such requests must not be counted as bad ones.
        EXPECT_GT(plc->stats().otherStations, 0u);
        EXPECT_EQ(plc->stats().badRequests, 0u);
    }
    // Figure 4 is the number of cycles answered, all three of them.
    for (int s : {1, 2, 5})
        EXPECT_EQ(stationFigures(run.err, s).value(4), 3) << "station " << s << ": " << run.err.constData();
}

TEST(BusPoll, ADeadPlcCostsTheOthersOnlyItsOwnTimeouts)
{
    SimBus bus{1, 2};
    // These two values go into the command line and into the expected figures below, so both stay
    // in step when one is changed.
    const int retries = 1;
    const int cycles = 3;
    // Station 3 is listed but not there. Its write goes first: its give-up must not purge station 1's.
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), bus.slave, QStringLiteral("--sum-framing"),
                                 QStringLiteral("--retries"), QString::number(retries), QStringLiteral("--timeout"),
                                 QStringLiteral("100"), QStringLiteral("--late-reply-window"), QStringLiteral("100"),
                                 QStringLiteral("--station"), QStringLiteral("3"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--read"), QStringLiteral("%M1:8"), QStringLiteral("--write"), QStringLiteral("%R9=9"),
                                 QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--write"), QStringLiteral("%R9=5"),
                                 QStringLiteral("--station"), QStringLiteral("2"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                 QStringLiteral("--cycles"), QString::number(cycles), QStringLiteral("--json"),
                                 QStringLiteral("--trace")});
    ASSERT_TRUE(run.finished);
    // One silent station is enough for exit code 1, even though the other two answered everything.
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    const auto byStation = stationLines(run.out);
    for (int s : {1, 2}) {
        ASSERT_EQ(byStation.count(s), 1u) << run.out.constData();
        // The live stations still report every cycle, so the dead one costs time but no data.
        ASSERT_EQ(byStation.at(s).size(), size_t(cycles));
        for (const StationLine &line : byStation.at(s)) {
            EXPECT_FALSE(line.stale) << "station " << s;
            EXPECT_EQ(line.values.value(QStringLiteral("%R1:2")), (QVector<int>{100 * s, 100 * s + 1}));
        }
        EXPECT_EQ(stationFigures(run.err, s).value(4), cycles) << "station " << s << ": " << run.err.constData();
        // The check above already fails if the station's line is missing, so a 0 here really means
        // no give-ups.
        EXPECT_EQ(stationFigures(run.err, s).value(3), 0);
    }
    // A station that never answers still gets its lines, marked stale and without values, rather
    // than being left out.
    ASSERT_EQ(byStation.count(3), 1u);
    for (const StationLine &line : byStation.at(3)) {
        EXPECT_TRUE(line.stale);
        EXPECT_TRUE(line.values.value(QStringLiteral("%R1:2")).isEmpty());
    }
    // Each give-up purges the dead station's other requests: per cycle (and for its write)
    // it costs one request's tries, whatever it has queued.
    const QVector<int> dead = stationFigures(run.err, 3);
    // Fatal, because at() below must not be called with an index the vector does not have.
    ASSERT_EQ(dead.size(), 6) << run.err.constData();
    // One request is given up for the write and one in each of the three cycles, with two tries
    // each: (1 + 1) * (3 + 1) = 8. If the second read of a cycle were not purged, it would be 2 *
    // (1 + 2 * 3) = 14.
    EXPECT_EQ(dead.at(0), (retries + 1) * (cycles + 1));
    EXPECT_EQ(dead.at(1), 0);
    // Four give-ups: the write and one read per cycle.
    EXPECT_EQ(dead.at(3), cycles + 1);
    EXPECT_EQ(dead.at(4), 0);
    EXPECT_TRUE(run.err.contains("write %R9=5: delivered")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("write %R9=9: given up")) << run.err.constData();
    // Both statements are true of this run, so either one is accepted as the reason given.
    EXPECT_TRUE(run.err.contains("no good reply came from station 3") || run.err.contains("not every write was delivered"));
    // Station 1's write was queued when station 3's was given up, and it still arrived. Station 2
    // was sent no write and keeps 0.
    EXPECT_EQ(bus.plcs[0]->memory().word(MemR, 8), 5);
    EXPECT_EQ(bus.plcs[1]->memory().word(MemR, 8), 0);
    // The trace names the station of every frame.
    EXPECT_TRUE(run.err.contains("station 3 sum read %R1:2")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("station 2 reply read %R1:2")) << run.err.constData();
}

TEST(BusPoll, RefusedBeforeAnythingIsSent)
{
    struct Case { const char *name; QStringList args; const char *says; };
    // The first case lacks --sum-framing and fails for that reason. In the second, /dev/null can
    // be opened, so the refusal comes from combining --csv with stations and not from a missing
    // file.
    const Case cases[] = {
        {"two SNP-X stations", toolArgs({"--station", "1", "--read", "%R1", "--station", "2", "--read", "%R1"}),
         "an SNP-X line keeps one PLC, not stations 1 and 2"},
        {"a file of variables on a bus", toolArgs({"--sum-framing", "--csv", "/dev/null", "--station", "1", "--read",
                                                   "%R1", "--station", "2", "--read", "%R1"}),
         "--csv names no station"},
        {"a read before the first station", toolArgs({"--sum-framing", "--read", "%R1", "--station", "1", "--station", "2"}),
         "comes before any --station"},
    };
    for (const Case &c : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("poll")} + c.args);
        ASSERT_TRUE(run.finished) << c.name;
        // Exit code 2 marks a refused command line, as opposed to 1 for a run in which a station
        // did not answer.
        EXPECT_EQ(run.exitCode, 2) << c.name;
        // All the cases share one exit code, so only the message shows that each was refused for
        // its own reason.
        EXPECT_TRUE(run.err.contains(c.says)) << c.name << ": " << run.err.constData();
    }
}

TEST(BusPoll, TheSimulatorCommandServesABus)
{
    // The preset is given once, after both stations, and has to reach both: each of them is
    // expected to return 42 below.
    BackgroundTool sim({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--sum-framing"),
                        QStringLiteral("--station"), QStringLiteral("4"), QStringLiteral("--station"), QStringLiteral("9"),
                        QStringLiteral("--preset"), QStringLiteral("%R1=42"), QStringLiteral("--stats")});
    // The pty gets its name only when the simulator is running, so the poll has to wait for it.
    QString slave = waitForPty(sim);
    ASSERT_FALSE(slave.isEmpty());
    const ToolRun poll = runTool({QStringLiteral("poll"), QStringLiteral("--port"), slave, QStringLiteral("--sum-framing"),
                                  QStringLiteral("--station"), QStringLiteral("4"), QStringLiteral("--read"), QStringLiteral("%R1"),
                                  QStringLiteral("--station"), QStringLiteral("9"), QStringLiteral("--read"), QStringLiteral("%R1"),
                                  QStringLiteral("--once"), QStringLiteral("--json")});
    ASSERT_TRUE(poll.finished);
    EXPECT_EQ(poll.exitCode, 0) << poll.err.constData();
    const auto byStation = stationLines(poll.out);
    for (int s : {4, 9}) {
        ASSERT_EQ(byStation.count(s), 1u) << poll.out.constData();
        // --once polls a single cycle, so the first line of a station is the one to look at.
        EXPECT_EQ(byStation.at(s).front().values.value(QStringLiteral("%R1")), QVector<int>{42});
    }
    qint64 stopMs = 0;
    // The figures per station are looked for in the output of the stopped process, so the
    // simulator has to be ended before they can be checked.
    const ToolRun end = sim.stop(SIGINT, &stopMs);
    EXPECT_TRUE(end.out.contains("station 4: requests")) << end.out.constData();
    EXPECT_TRUE(end.out.contains("station 9: requests")) << end.out.constData();

    // Two PLCs that would both answer every SNP-X request are refused.
    const ToolRun refused = runTool({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--station"),
                                     QStringLiteral("1"), QStringLiteral("--station"), QStringLiteral("2")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("an SNP-X line keeps one PLC")) << refused.err.constData();
}

TEST(BusPoll, TheJsonLogKeepsEachStationsValuesAndCountsACycleOnce)
{
    SimBus bus{1, 2};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The log lies in the temporary directory and is removed with it when the test ends.
    const QString path = dir.filePath(QStringLiteral("bus.json"));
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), bus.slave, QStringLiteral("--sum-framing"),
                                 QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--read"), QStringLiteral("%R1"),
                                 QStringLiteral("--station"), QStringLiteral("2"), QStringLiteral("--read"), QStringLiteral("%R1"),
                                 QStringLiteral("--cycles"), QStringLiteral("2"), QStringLiteral("--log"), path,
                                 QStringLiteral("--log-format"), QStringLiteral("json")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The log has the same line format as the --json output, so the same parser reads it. The size
    // is the number of stations, not of lines.
    EXPECT_EQ(stationLines(log).size(), 2u) << log.constData();

    // The report reads it as one link whose stations are series of their own.
    ReportSource source;
    QString error;
    ASSERT_TRUE(readPollLog(log, &source, &error)) << error.toStdString();
    ASSERT_EQ(source.series.size(), 2);
    EXPECT_EQ(source.series.at(0).name, QStringLiteral("station 1 %R1"));
    // One value per cycle, and the simulated word does not change, so 100 appears twice.
    EXPECT_EQ(source.series.at(0).values, (QVector<int>{100, 100}));
    EXPECT_EQ(source.series.at(1).name, QStringLiteral("station 2 %R1"));
    EXPECT_EQ(source.series.at(1).values, (QVector<int>{200, 200}));
    // Two cycles on two stations count as two and not as four, because the stations of one cycle
    // belong together.
    EXPECT_EQ(source.cycles.size(), 2);
}
