// `snpx poll CONFIG` against `snpx sim --config` on the same file, as a user
// runs a plant: values by name on the right link, a write sent on its own
// link only, the figures per link and in all, the change log, the exit
// status naming a link without replies, and a bad file refused before any
// line is opened.
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Two links, each on a port path of its own in `dir`.
QByteArray plantFile(const QString &dir, const QString &secondPort = QString())
{
    const QString second = secondPort.isEmpty() ? dir + QStringLiteral("/oven") : secondPort;
    return QStringLiteral(R"([[link]]
name = "press"
line = { port = "%1/press", baud = 115200 }
[[link.variable]]
name = "speed"
address = "%R1"
unit = "rpm"
[[link.variable]]
name = "setpoint"
address = "%R5"
type = "int16"
scale = 0.1

[[link]]
name = "oven"
station = 2
line = { port = "%2", baud = 115200 }
[[link.variable]]
name = "temp"
address = "%R1"
type = "int16"
scale = 0.1
unit = "C"
[[link.variable]]
name = "setpoint"
address = "%R5"
)").arg(dir, second).toUtf8();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// `snpx sim --config` serving the plant until stopped; its --stats per PLC at the end.
struct SimulatedPlant {
    explicit SimulatedPlant(const QString &config)
        : tool({QStringLiteral("sim"), QStringLiteral("--config"), config, QStringLiteral("--stats"),
                QStringLiteral("--preset"), QStringLiteral("press:%R1=1500"), QStringLiteral("--preset"),
                QStringLiteral("oven:%R1=215")})
    {
    }
    bool started()
    {
        return tool.waitFor([](const QByteArray &out, const QByteArray &) { return out.count("pty: ") >= 2; });
    }
    // "NAME: requests N, ... writes N, ..." per PLC.
    QByteArray stop()
    {
        qint64 ms = 0;
        return tool.stop(SIGINT, &ms).out;
    }
    BackgroundTool tool;
};

int statOf(const QByteArray &stats, const char *plc, const char *name)
{
    const QRegularExpression re(QStringLiteral("^%1: .*\\b%2 (\\d+)").arg(QLatin1String(plc), QLatin1String(name)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(stats));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A folder of the test's own for the plant's files, and the simulator serving one.
class PlantPoll : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The two-link plant written as `name` in the folder, the oven at `ovenPort` if given.
    QString plantConfig(const char *name, const QString &ovenPort = QString())
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(writeFile(path, plantFile(dir.path(), ovenPort)));
        return path;
    }
    // `snpx sim` serving every link of `config`; false when it did not start.
    bool serve(const QString &config)
    {
        plant = std::make_unique<SimulatedPlant>(config);
        return plant->started();
    }
    QTemporaryDir dir;
    std::unique_ptr<SimulatedPlant> plant;
};

} // namespace

TEST_F(PlantPoll, EachLinkReadsAndWritesItsOwnPlcByName)
{
    const QString config = plantConfig("plant.toml");
    ASSERT_TRUE(serve(config));
    const QString log = dir.filePath(QStringLiteral("changes.csv"));
    const ToolRun run = runTool({QStringLiteral("poll"), config, QStringLiteral("--cycles"), QStringLiteral("5"),
                                 QStringLiteral("--write"), QStringLiteral("oven.setpoint=99"), QStringLiteral("--log"), log});
    const QByteArray stats = plant->stop();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Off a terminal: a line per link, values by name with their units, then the figures.
    EXPECT_TRUE(run.out.contains("speed 1500 rpm")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("temp 21.5 C")) << run.out.toStdString();
    const QList<QByteArray> out = lines(run.out);
    bool pressRow = false, ovenRow = false, totalRow = false;
    for (const QByteArray &line : out) {
        pressRow = pressRow || (line.startsWith("press ") && line.contains("%  ") && !line.contains("speed"));
        ovenRow = ovenRow || (line.startsWith("oven ") && !line.contains("temp"));
        totalRow = totalRow || line.startsWith("total ");
    }
    EXPECT_TRUE(pressRow && ovenRow && totalRow) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("write oven.setpoint=99: delivered")) << run.err.toStdString();

    // The write went to the oven's PLC only, and the press's PLC saw none.
    EXPECT_EQ(statOf(stats, "oven", "writes"), 1) << stats.toStdString();
    EXPECT_EQ(statOf(stats, "press", "writes"), 0) << stats.toStdString();
    EXPECT_GT(statOf(stats, "press", "reads"), 0) << stats.toStdString();

    // One CSV line per changed value, with its link and name.
    const QString changes = readAll(log);
    EXPECT_TRUE(changes.startsWith(QStringLiteral("time,link,name,value,unit\n"))) << changes.toStdString();
    EXPECT_TRUE(changes.contains(QStringLiteral(",press,speed,1500,rpm\n"))) << changes.toStdString();
    EXPECT_TRUE(changes.contains(QStringLiteral(",oven,temp,21.5,C\n"))) << changes.toStdString();
    EXPECT_TRUE(changes.contains(QStringLiteral(",oven,setpoint,99,\n"))) << changes.toStdString();
    EXPECT_FALSE(changes.contains(QStringLiteral(",press,setpoint,9"))) << changes.toStdString();
}

TEST_F(PlantPoll, ALinkWithoutAReplyIsNamedAndTheRunEndsWithStatusOne)
{
    // The simulator serves both; the poll's oven looks where there is nothing.
    ASSERT_TRUE(serve(plantConfig("sim.toml")));
    const QString config = plantConfig("plant.toml", dir.filePath(QStringLiteral("unplugged")));
    const ToolRun run = runTool({QStringLiteral("poll"), config, QStringLiteral("--cycles"), QStringLiteral("3"),
                                 QStringLiteral("--write"), QStringLiteral("oven.setpoint=5"),
                                 QStringLiteral("--log-format"), QStringLiteral("json"), QStringLiteral("--log"),
                                 dir.filePath(QStringLiteral("changes.json"))});
    plant->stop();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("link 'oven': no good reply came from the PLC")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("link 'oven': write oven.setpoint=5 was not delivered")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("link 'press'")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("speed 1500 rpm")) << run.out.toStdString();
    const QString changes = readAll(dir.filePath(QStringLiteral("changes.json")));
    EXPECT_TRUE(changes.contains(QStringLiteral("\"link\":\"press\",\"name\":\"speed\""))) << changes.toStdString();
    EXPECT_TRUE(changes.contains(QStringLiteral("\"value\":1500"))) << changes.toStdString();
    EXPECT_FALSE(changes.contains(QStringLiteral("\"link\":\"oven\""))) << changes.toStdString();
}

// The oven answers for a while, then its line goes away; the press polls on.
TEST_F(PlantPoll, ALineThatFailsWhilePollingIsNamedAndTheRunEndsWithStatusOne)
{
    ASSERT_TRUE(serve(plantConfig("sim.toml")));
    auto oven = std::make_unique<PtyPlc>();
    oven->plc.memory().setWord(MemR, 0, 215);
    const QString config = plantConfig("plant.toml", oven->slave);
    // The test's own PLC replies at once.
    BackgroundTool poll({QStringLiteral("poll"), config, QStringLiteral("--unpaced")});
    qint64 ms = 0;
    const auto said = [&poll, &ms](const char *text) {
        if (poll.waitFor([text](const QByteArray &out, const QByteArray &) { return out.contains(text); }))
            return true;
        const ToolRun run = poll.stop(SIGINT, &ms);
        ADD_FAILURE() << "never said '" << text << "':\n" << run.out.toStdString() << run.err.toStdString();
        return false;
    };
    ASSERT_TRUE(said("temp 21.5 C") && said("speed 1500 rpm"));
    oven.reset();
    ASSERT_TRUE(said("oven  failed"));
    const ToolRun run = poll.stop(SIGINT, &ms);
    plant->stop();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("link 'oven': the line failed while polling")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("link 'press'")) << run.err.toStdString();
}

// A full disk under the log: the run ends at once rather than go on losing it.
TEST_F(PlantPoll, ALogThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const QString config = plantConfig("plant.toml");
    ASSERT_TRUE(serve(config));
    for (const char *format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const ToolRun run = runTool({QStringLiteral("poll"), config, QStringLiteral("--log"), QStringLiteral("/dev/full"),
                                     QStringLiteral("--log-format"), QLatin1String(format)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("snpx poll: cannot write the log '/dev/full'")) << run.err.toStdString();
    }
    plant->stop();
}

TEST_F(PlantPoll, ABadFileGivesEveryMistakeAndOpensNoLine)
{
    ASSERT_TRUE(serve(plantConfig("plant.toml")));
    // The press is fine and served; the rest of the file is not.
    QByteArray text = plantFile(dir.path());
    text.replace("station = 2", "station = \"two\"");
    text += "[[link]]\nname = \"press\"\nline.port = \"" + dir.filePath(QStringLiteral("press")).toUtf8()
          + "\"\nbaud = 9600\n[[link.variable]]\nname = \"x\"\naddress = \"%R0\"\n";
    const QString bad = dir.filePath(QStringLiteral("bad.toml"));
    ASSERT_TRUE(writeFile(bad, text));
    const ToolRun run = runTool({QStringLiteral("poll"), bad, QStringLiteral("--cycles"), QStringLiteral("1")});
    const QByteArray stats = plant->stop();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    const std::string err = run.err.toStdString();
    EXPECT_NE(err.find("bad.toml:16:11: station: an integer"), std::string::npos) << err;
    EXPECT_NE(err.find("unknown key 'baud'"), std::string::npos) << err;
    EXPECT_NE(err.find("duplicate link name 'press'"), std::string::npos) << err;
    EXPECT_NE(err.find("both use"), std::string::npos) << err;
    EXPECT_NE(err.find("address 0 out of range for %R"), std::string::npos) << err;
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(statOf(stats, "press", "requests"), 0) << stats.toStdString();
}

TEST_F(PlantPoll, BadOptionsAreRefusedWithStatusTwoBeforeAnyLineOpens)
{
    const QString config = plantConfig("plant.toml");
    ASSERT_TRUE(serve(config));
    struct Case {
        QStringList more;
        const char *said;
    };
    const QList<Case> cases = {
        {{QStringLiteral("--write"), QStringLiteral("mill.speed=1")}, "no link 'mill' in the config"},
        {{QStringLiteral("--write"), QStringLiteral("press.torque=1")}, "link 'press' has no variable 'torque'"},
        {{QStringLiteral("--write"), QStringLiteral("press.speed")}, "expected LINK.NAME=VALUE"},
        {{QStringLiteral("--write"), QStringLiteral("press.speed=fast")}, "--write 'press.speed=fast'"},
        {{QStringLiteral("--write"), QStringLiteral("oven.temp=1"), QStringLiteral("--write"), QStringLiteral("oven.temp=2")},
         "writes the variable of"},
        {{QStringLiteral("--once"), QStringLiteral("--cycles"), QStringLiteral("2")}, "--once and --cycles exclude each other"},
        {{QStringLiteral("--cycles"), QStringLiteral("0")}, "--cycles"},
        {{QStringLiteral("--log-format"), QStringLiteral("xml")}, "--log-format must be csv or json"},
        {{QStringLiteral("--log"), dir.filePath(QStringLiteral("no/such/folder.csv"))}, "cannot write it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        const ToolRun run = runTool(QStringList{QStringLiteral("poll"), config} + c.more);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    const ToolRun missing = runTool({QStringLiteral("poll"), dir.filePath(QStringLiteral("nosuch.toml"))});
    EXPECT_EQ(missing.exitCode, 2) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("nosuch.toml")) << missing.err.toStdString();
    const QByteArray stats = plant->stop();
    EXPECT_EQ(statOf(stats, "press", "requests"), 0) << stats.toStdString();
    EXPECT_EQ(statOf(stats, "oven", "requests"), 0) << stats.toStdString();
}

TEST_F(PlantPoll, OnATerminalTheBlocksAreRedrawnInPlace)
{
    const QString config = plantConfig("plant.toml");
    ASSERT_TRUE(serve(config));
    // Enough cycles at an interval for a few redraws, whatever the machine's speed.
    QByteArray text = plantFile(dir.path());
    text.replace("name = \"press\"\n", "name = \"press\"\ninterval-ms = 100\n");
    ASSERT_TRUE(writeFile(config, text));
    const ToolRun run = runOnTerminal({QStringLiteral("poll"), config, QStringLiteral("--cycles"), QStringLiteral("8")});
    plant->stop();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // Moved up and written again in place: the blocks' changed lines, or all of them.
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("\x1b\\[\\d+A\x1b\\[(2K|J)")))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("speed 1500 rpm")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("total ")) << run.out.toStdString();
}
