// A config's two-wire lines and buses: the RS-485 keys read as written and
// refused by the command line's rules, and a bus of PLCs read with each
// variable at its station, refused where its framing cannot carry them.
#include "configparser.h"

#include <gtest/gtest.h>

namespace {

// Parses whole config texts and compares either the resulting links or the one error expected.
// Errors are joined here into one printable text, with "f" standing for the file name, so a failed
// assertion shows what the parser said. In a good file each [[link.plc]] gives its link a station,
// and its variables go into the link's single list, from which stationOf finds the station again.
// The last test loads a file from disk instead of a text held here.
QString joined(const QVector<ConfigError> &errors) { return formatConfigErrors(QStringLiteral("f"), errors).join(QLatin1Char('\n')); }

// Two links cover both shapes: "line1" lists its PLCs, with variables under each of them, while
// "alone" has its variable directly under the link. The address %R1 occurs three times without a
// clash, because variables are told apart by name and not by address.
const char busFile[] = R"(
[[link]]
name = "line1"
framing = "byte-sum"
line = { port = "/dev/ttyUSB0", rs485 = "kernel", rs485-delay-before = 2, rs485-delay-after = 3, echo = true }

[[link.plc]]
station = 3
[[link.plc.variable]]
name = "press"
address = "%R1"

[[link.plc]]
station = 9
[[link.plc.variable]]
name = "oven"
address = "%R1"
count = 2

[[link]]
name = "alone"
line = { port = "/dev/ttyUSB1", rs485 = "rts-toggle" }
[[link.variable]]
name = "v"
address = "%R1"
)";

TEST(PlantConfigLines, RS485AndABusAreReadAsWritten)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    ASSERT_TRUE(parsePlantConfig(QByteArray(busFile), &config, &errors)) << joined(errors).toStdString();
    ASSERT_EQ(config.links.size(), 2);
    const LinkConfig &bus = config.links.at(0);
    // The rs485 word selects one of two separate flags, so each link is checked for the flag it
    // sets, and this one also for the flag it must leave off.
    EXPECT_TRUE(bus.line.rs485.kernelMode);
    EXPECT_FALSE(bus.line.rs485.rtsToggle);
    EXPECT_EQ(bus.line.rs485.delayBeforeMs, 2);
    EXPECT_EQ(bus.line.rs485.delayAfterMs, 3);
    EXPECT_TRUE(bus.line.echo);
    EXPECT_TRUE(bus.isBus());
    // Stations are kept in the order of the file, 3 before 9.
    EXPECT_EQ(bus.busStations, (QVector<int>{3, 9}));
    // Both PLCs' variables land in one list on the link, so the size is 2 for the whole bus and
    // not per PLC. The name is then enough to find a variable and its station.
    ASSERT_EQ(bus.variables.size(), 2);
    EXPECT_EQ(bus.stationOf(*bus.variable(QStringLiteral("press"))), 3);
    EXPECT_EQ(bus.stationOf(*bus.variable(QStringLiteral("oven"))), 9);
    EXPECT_EQ(bus.variable(QStringLiteral("oven"))->count, 2);

    const LinkConfig &alone = config.links.at(1);
    EXPECT_TRUE(alone.line.rs485.rtsToggle);
    EXPECT_FALSE(alone.line.echo);
    EXPECT_FALSE(alone.isBus());
    // Without a [[link.plc]] table there is no station per variable, and stationOf has to fall
    // back to the link's own.
    EXPECT_EQ(alone.stationOf(alone.variables.at(0)), alone.station);
}

TEST(PlantConfigLines, EachMistakeIsReportedWhereItIs)
{
    struct Case {
        const char *file;
        const char *error;   // "f:LINE:COLUMN: message"
    };
    const Case cases[] = {
        // RS-485 keys, by the rules of --rs485, --rts-toggle and --echo.
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", rs485 = \"auto\" }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:35: rs485 'auto': allowed are kernel, rts-toggle"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", rs485-delay-after = 5 }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:47: rs485-delay-after applies to rs485 = \"kernel\" or rs485 = \"rts-toggle\""},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", rs485 = \"kernel\", rs485-delay-before = 101 }\n"
         "[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:66: rs485-delay-before: an integer 0..100, not 101"},
        {"[[link]]\nname = \"a\"\nline = { tcp = \"h:1\", rs485 = \"rts-toggle\" }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:31: rs485 = \"rts-toggle\" needs a serial port of this machine (port)"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", echo = 1 }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:34: echo: true or false, not an integer"},
        // Buses.
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 1\n[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link.plc]]\nstation = 2\n[[link.plc.variable]]\nname = \"w\"\naddress = \"%R1\"\n",
         "f:4:1: link 'a': port '/dev/x': an SNP-X line keeps one PLC, not stations 1 and 2"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 1\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n[[link.plc]]\nstation = 1\n[[link.plc.variable]]\nname = \"w\"\naddress = \"%R1\"\n",
         "f:5:1: link 'a': port '/dev/x': station 1 is listed twice"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 1\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n[[link.plc]]\nstation = 2\n[[link.plc.variable]]\nname = \"v\"\naddress = \"%R2\"\n",
         "f:12:1: duplicate variable name 'v' in link 'a' (first at line 7)"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\n[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:5:1: [[link.plc]] has no station (e.g. station = 2)"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 256\n[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:6:11: station: an integer 0..255, not 256"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 2\n",
         "f:5:1: the PLC at station 2 of link 'a' has no [[link.plc.variable]] to poll"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nstation = 4\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 2\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:4:11: link 'a' lists its PLCs: each [[link.plc]] names its station"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 2\nslot = 1\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:7:1: unknown key 'slot' in [[link.plc]]; allowed: station, variable"},
        {"[[link]]\nname = \"a\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 2\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link]]\nname = \"b\"\nframing = \"byte-sum\"\nline.port = \"/dev/x\"\n[[link.plc]]\nstation = 3\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:10:1: links 'b' and 'a' (line 1) both use /dev/x: one bus per port, its PLCs listed as [[link.plc]] of one link"},
    };
    for (const Case &c : cases) {
        PlantConfig config;
        QVector<ConfigError> errors;
        EXPECT_FALSE(parsePlantConfig(QByteArray(c.file), &config, &errors)) << c.file;
        // One mistake must give one error, with no follow-up from a later check. As a fatal
        // assertion it ends the whole test at the first case that breaks this, so the cases after
        // it are not run.
        ASSERT_EQ(errors.size(), 1) << c.file << "\n" << joined(errors).toStdString();
        const QString line = formatConfigErrors(QStringLiteral("f"), errors).first();
        // A prefix match pins the position and the wording up to where the expected text stops;
        // anything the parser adds after that is accepted.
        EXPECT_TRUE(line.startsWith(QLatin1String(c.error))) << c.file << "\n got: " << line.toStdString()
                                                              << "\nwant: " << c.error;
    }
}

TEST(PlantConfigLines, TheCommentedExampleIsAGoodFile)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    // SNPX_EXAMPLE_BUS has to be a macro for a string literal, since QStringLiteral takes nothing
    // else. It is handed to loadPlantConfig as the path of a file, where the other tests pass the
    // text itself to parsePlantConfig.
    ASSERT_TRUE(loadPlantConfig(QStringLiteral(SNPX_EXAMPLE_BUS), &config, &errors)) << joined(errors).toStdString();
    ASSERT_EQ(config.links.size(), 2);
    // These values mirror the example file, so a change to its links, stations or echo key has to
    // be made here as well.
    EXPECT_EQ(config.links.at(0).busStations, (QVector<int>{1, 2, 7}));
    EXPECT_TRUE(config.links.at(0).line.echo);
    EXPECT_FALSE(config.links.at(1).isBus());
}

} // namespace
