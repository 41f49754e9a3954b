// `snpx poll CONFIG` on a bus of byte-sum PLCs that `snpx sim --config` serves
// on one pty behind an adapter that hears itself: each PLC read and written at
// its own station, a dead one on the bus costing the others only its own
// timeouts and named at the end; the RS-485 mode refused on a pty; and the
// config's refusals, before any line is opened.
#include "toolrun.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A bus at `port` with a PLC at each of `stations`, each with a word at %R1 and a setpoint at %R5.
QByteArray busFile(const QString &port, const QVector<int> &stations)
{
    QString text = QStringLiteral("[[link]]\nname = \"bus\"\nframing = \"byte-sum\"\ntimeout-ms = 500\nretries = 2\n"
                                  "line = { port = \"%1\", baud = 115200, echo = true }\n").arg(port);
    for (int s : stations)
        text += QStringLiteral("[[link.plc]]\nstation = %1\n"
                               "[[link.plc.variable]]\nname = \"word%1\"\naddress = \"%R1\"\n"
                               "[[link.plc.variable]]\nname = \"set%1\"\naddress = \"%R5\"\n").arg(s);
    return text.toUtf8();
}

// "station N: requests ..., writes W, ..." of the simulator's --stats for its one line.
int stationStat(const QByteArray &stats, int station, const char *name)
{
    const QRegularExpression re(QStringLiteral("^station %1: .*\\b%2 (\\d+)").arg(station).arg(QLatin1String(name)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(stats));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PlantBus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(writeFile(path, text));
        return path;
    }
    QString port() const { return dir.filePath(QStringLiteral("bus")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PlantBus, EachPlcOfTheBusGetsOnlyItsOwnValuesAndADeadOneCostsOnlyItsTimeouts)
{
    // The simulator serves three PLCs; the poll looks for a fourth at station 9 too.
    BackgroundTool sim({QStringLiteral("sim"), QStringLiteral("--config"), file("sim.toml", busFile(port(), {1, 2, 3})),
                        QStringLiteral("--stats"), QStringLiteral("--preset"), QStringLiteral("%R1=77")});
    ASSERT_TRUE(sim.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("pty: "); }));
    const ToolRun run = runTool({QStringLiteral("poll"), file("poll.toml", busFile(port(), {1, 9, 2, 3})),
                                 QStringLiteral("--cycles"), QStringLiteral("2"), QStringLiteral("--write"),
                                 QStringLiteral("bus.set1=11"), QStringLiteral("--write"), QStringLiteral("bus.set2=22")});
    qint64 ms = 0;
    const QByteArray stats = sim.stop(SIGINT, &ms).out;
    ASSERT_TRUE(run.finished);

    // Every write landed at its own PLC, and each setpoint read back from its own.
    EXPECT_TRUE(run.err.contains("write bus.set1=11: delivered")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("write bus.set2=22: delivered")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("word1 77, set1 11, word9 0, set9 0, word2 77, set2 22, word3 77, set3 0"))
        << run.out.toStdString();
    EXPECT_EQ(stationStat(stats, 1, "writes"), 1) << stats.toStdString();
    EXPECT_EQ(stationStat(stats, 2, "writes"), 1) << stats.toStdString();
    EXPECT_EQ(stationStat(stats, 3, "writes"), 0) << stats.toStdString();
    for (int station : {1, 2, 3})
        EXPECT_GE(stationStat(stats, station, "reads"), 2) << stats.toStdString();

    // The dead PLC is named, each PLC has its row, and the live ones kept answering (a loaded
    // machine may cost one a cycle now and then, never all of them).
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("link 'bus': no good reply came from the PLC at station 9")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("station 1")) << run.err.toStdString();
    const QRegularExpression live(QStringLiteral("^  station [123] +(\\d+) .*$"), QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = live.globalMatch(QString::fromUtf8(run.out)); it.hasNext();) {
        const QRegularExpressionMatch row = it.next();
        EXPECT_GE(row.captured(1).toInt(), 1) << run.out.toStdString();
        EXPECT_FALSE(row.captured(0).endsWith(QLatin1String("no good reply"))) << run.out.toStdString();
        ++rows;
    }
    EXPECT_EQ(rows, 3) << run.out.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  station 9 +0 .*no good reply$"), QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(run.out)).hasMatch())
        << run.out.toStdString();
}

TEST_F(PlantBus, TheKernelsRS485ModeOnAPtyIsRefusedNamingThePort)
{
    const QByteArray text = QStringLiteral("[[link]]\nname = \"press\"\n"
                                           "line = { port = \"%1\", rs485 = \"kernel\", rs485-delay-before = 1 }\n"
                                           "[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n").arg(port()).toUtf8();
    const QString config = file("plant.toml", text);
    BackgroundTool sim({QStringLiteral("sim"), QStringLiteral("--config"), config});
    ASSERT_TRUE(sim.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("pty: "); }));
    const ToolRun run = runTool({QStringLiteral("poll"), config, QStringLiteral("--once")});
    qint64 ms = 0;
    sim.stop(SIGINT, &ms);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("link 'press'")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("serial port '%1' has no RS-485 mode").arg(port()).toUtf8()))
        << run.err.toStdString();
}

// The poll and the simulator read the file alike: a mistake is named at its place, with status 2,
// and no line is opened (nothing serves the port, so an open would fail otherwise).
TEST_F(PlantBus, TheConfigsRefusalsComeBeforeAnyLineOpens)
{
    const QString p = port();
    struct Case {
        QString text;
        const char *error;
    };
    const QString var = QStringLiteral("[[link.plc.variable]]\nname = \"v%1\"\naddress = \"%R1\"\n");
    const Case cases[] = {
        {QStringLiteral("[[link]]\nname = \"a\"\nline.port = \"%1\"\n[[link.plc]]\nstation = 1\n%2[[link.plc]]\nstation = 2\n%3")
             .arg(p, var.arg(1), var.arg(2)),
         "4:1: link 'a': port '%1': an SNP-X line keeps one PLC, not stations 1 and 2: an SNP-X request carries no station"},
        {QStringLiteral("[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"%1\"\n[[link.plc]]\nstation = 1\n%2"
                        "[[link]]\nname = \"b\"\nframing = \"byte-sum\"\nline.port = \"%1\"\n[[link.plc]]\nstation = 2\n%3")
             .arg(p, var.arg(1), var.arg(2)),
         "10:1: links 'b' and 'a' (line 1) both use %1: one bus per port"},
        {QStringLiteral("[[link]]\nname = \"a\"\nline = { tcp = \"127.0.0.1:9\", rs485 = \"kernel\" }\n"
                        "[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n"),
         "3:39: rs485 = \"kernel\" needs a serial port of this machine (port)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString config = file(QByteArray("bad" + QByteArray::number(++n) + ".toml").constData(), c.text.toUtf8());
        const QString want = config + QLatin1Char(':') + QString::fromUtf8(c.error).replace(QLatin1String("%1"), p);
        for (const char *command : {"poll", "sim"}) {
            const ToolRun run = command == QByteArray("poll") ? runTool({QStringLiteral("poll"), config})
                                                              : runTool({QStringLiteral("sim"), QStringLiteral("--config"), config});
            ASSERT_TRUE(run.finished) << command;
            EXPECT_EQ(run.exitCode, 2) << command;
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(want)) << command << "\n got: " << run.err.toStdString()
                                                                   << "\nwant: " << want.toStdString();
            EXPECT_FALSE(QFile::exists(p)) << command;
        }
    }
}
