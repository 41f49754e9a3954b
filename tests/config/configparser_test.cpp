// The plant's config file: a good file read as written, and each kind of
// mistake reported where it is, all of them at once.
#include "configparser.h"

#include <gtest/gtest.h>

namespace {

// Parses configuration text held in the test and checks both outcomes: a filled PlantConfig, or a
// list of ConfigErrors with their places. errorsOf() is the route for bad text and also checks
// that a refused file leaves no links behind, so a caller cannot start on half a plant.
// formatConfigErrors() turns the errors into lines of the form f:LINE:COLUMN: message, with "f" as
// the file name, and the tests compare the beginnings of those lines. The last test goes through
// loadPlantConfig() for a file that cannot be read.
QVector<ConfigError> errorsOf(const char *text)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    EXPECT_FALSE(parsePlantConfig(QByteArray(text), &config, &errors)) << text;
    EXPECT_TRUE(config.links.isEmpty());
    return errors;
}

// Puts the errors on separate lines, for the message of a failed check.
QString joined(const QVector<ConfigError> &errors) { return formatConfigErrors(QStringLiteral("f"), errors).join(QLatin1Char('\n')); }

const char goodFile[] = R"(
[[link]]
name = "press"
station = 7
framing = "byte-sum"
block-size = 16
retries = 3
timeout-ms = 800
interval-ms = 250
line = { port = "/dev/ttyUSB0", baud = 9600, parity = "even", data-bits = 7, stop-bits = 2 }

[[link.variable]]
name = "speed"
address = "%R10"
type = "float"
word-order = "high-first"
scale = 0.5
unit = "rpm"

[[link.variable]]
name = "alarms"
address = "%m1"
count = 16

[[link]]
name = "oven"
[link.line]
tcp = "127.0.0.1:4001"
[[link.variable]]
name = "temp"
address = "%AI3"
type = "int16"

[[link]]
name = "mixer"
line.rfc2217 = "localhost:4002"
[[link.variable]]
name = "count"
address = "%R1"
type = "uint32"
count = 2
)";

TEST(PlantConfigFile, AGoodFileIsReadAsWritten)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    ASSERT_TRUE(parsePlantConfig(QByteArray(goodFile), &config, &errors)) << joined(errors).toStdString();
    // Stops here on a wrong count, because the links are then taken by index.
    ASSERT_EQ(config.links.size(), 3);

    const LinkConfig &press = config.links.at(0);
    EXPECT_EQ(press.name, QStringLiteral("press"));
    EXPECT_EQ(press.station, 7);
    // The framing's name is kept as a flag: "byte-sum" sets it, and the oven, which names no
    // framing, has it false.
    EXPECT_TRUE(press.sumFraming);
    EXPECT_EQ(press.blockSize, 16);
    EXPECT_EQ(press.retries, 3);
    EXPECT_EQ(press.replyTimeoutMs, 800);
    // A timeout written in the file is marked as exact. The oven gives none and gets 0 with the
    // mark off, so the two cases stay apart.
    EXPECT_TRUE(press.line.exactTimeout);
    EXPECT_EQ(press.intervalMs, 250);
    EXPECT_EQ(press.line.kind, LineOptions::Kind::SerialPort);
    EXPECT_EQ(press.line.device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(press.line.settings.baud, 9600);
    // Parity is written as a word in the file but held as a letter: "even" becomes 'E'.
    EXPECT_EQ(press.line.settings.parity, 'E');
    EXPECT_EQ(press.line.settings.dataBits, 7);
    EXPECT_EQ(press.line.settings.stopBits, 2);
    ASSERT_EQ(press.variables.size(), 2);
    const VariableConfig &speed = press.variables.at(0);
    // The area is stored as a number, 11 for %R here and 2 for %M below, where the file writes it
    // in lower case as %m1.
    EXPECT_EQ(speed.memType, 11);
    EXPECT_EQ(speed.address, 10);
    EXPECT_EQ(speed.type, ValueType::Float32);
    EXPECT_EQ(speed.order, WordOrder::HighFirst);
    // A scale in the file sets the flag as well as the factor.
    EXPECT_TRUE(speed.scaled);
    EXPECT_DOUBLE_EQ(speed.scale, 0.5);
    EXPECT_EQ(speed.unit, QStringLiteral("rpm"));
    // Counts the area's elements and not the values: one float takes two words, and the mixer's
    // two uint32 values take four.
    EXPECT_EQ(speed.elements(), 2);
    EXPECT_EQ(speed.place.line, 12);
    const VariableConfig &alarms = press.variables.at(1);
    EXPECT_EQ(alarms.memType, 2);
    EXPECT_EQ(alarms.type, ValueType::Bool);   // a bit area's default
    EXPECT_EQ(alarms.count, 16);

    const LinkConfig &oven = config.links.at(1);
    EXPECT_EQ(oven.line.kind, LineOptions::Kind::RawTcp);
    EXPECT_EQ(oven.line.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(oven.line.port, 4001);
    // The oven sets no options, so from here on the defaults are checked: station 1, no byte-sum
    // framing and no timeout of its own.
    EXPECT_EQ(oven.station, 1);
    EXPECT_FALSE(oven.sumFraming);
    EXPECT_EQ(oven.replyTimeoutMs, 0);
    EXPECT_FALSE(oven.line.exactTimeout);
    // The serial settings get their defaults, 19200 baud and odd parity, even on a TCP line.
    EXPECT_EQ(oven.line.settings.baud, 19200);
    EXPECT_EQ(oven.line.settings.parity, 'O');
    EXPECT_EQ(oven.variables.at(0).type, ValueType::Int16);

    const LinkConfig &mixer = config.links.at(2);
    EXPECT_EQ(mixer.line.kind, LineOptions::Kind::Rfc2217);
    EXPECT_EQ(mixer.line.host, QStringLiteral("localhost"));
    EXPECT_EQ(mixer.line.port, 4002);
    EXPECT_EQ(mixer.variables.at(0).elements(), 4);
    // The addresses are compared, not the contents: link() and variable() return pointers into the
    // config itself. They are good only while the config lives and its lists are unchanged.
    EXPECT_EQ(config.link(QStringLiteral("mixer")), &config.links.at(2));
    EXPECT_EQ(mixer.variable(QStringLiteral("count")), &mixer.variables.at(0));
    // An unknown name gives a null pointer, which a caller has to test for.
    EXPECT_EQ(config.link(QStringLiteral("nothing")), nullptr);
}

// The smallest link with a name and a line, in three lines of text. It has no variable, which
// makes it a case of its own below.
const char linkHead[] = "[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n";

// One mistake per file, at the place it is written, naming what is allowed.
TEST(PlantConfigFile, EachMistakeIsReportedWhereItIs)
{
    // Apart from its one mistake, each file is complete enough to cause no second error. A new
    // case has to keep to that, since the loop accepts exactly one error per file.
    struct Case {
        const char *file;
        const char *error;   // the one line expected, "f:LINE:COLUMN: message"
    };
    const QByteArray head(linkHead);
    // A wrong value is reported where the value starts, an unknown key at the key, and something
    // missing at the header of its table, or at 1:1 for an empty file. In station = "1" the value
    // follows ten characters, hence column 11. Range errors name the last element taken: %T250
    // with count 8 ends at 250 + 8 - 1 = 257, past 256, and a float at %R32768 needs %R32769 too.
    // Two links clash over one host and port even if the letter case differs and one uses tcp, the
    // other rfc2217.
    const Case cases[] = {
        {"[[link]\n", "f:1:8: not TOML: Error while parsing table header"},
        {"links = 1\n[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:1:1: unknown key 'links' in the file; allowed: link"},
        {"", "f:1:1: no [[link]]: a plant's file names at least one link"},
        {"link = 3\n", "f:1:8: link: tables written [[link]], not an integer"},
        {"[[link]]\nname = \"a\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:1:1: link 'a' has no line: add [link.line] with port, tcp or rfc2217"},
        {"[[link]]\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n", "f:1:1: [[link]] has no name"},
        {"[[link]]\nname = \"a b\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:2:8: name 'a b': allowed are 1..64 letters, digits, '_' and '-'"},
        {"[[link]]\nname = \"a\"\nbauds = 9600\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:1: unknown key 'bauds' in [[link]]; allowed: name, line, station, framing, block-size, retries, timeout-ms, "
         "interval-ms, variable"},
        {"[[link]]\nname = \"a\"\nstation = \"1\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:11: station: an integer 0..255, not a string"},
        {"[[link]]\nname = \"a\"\nblock-size = 124\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:14: block-size: an integer 1..123, not 124"},
        {"[[link]]\nname = \"a\"\nframing = \"sum\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:11: framing 'sum': allowed are snpx, byte-sum"},
        {"[[link]]\nname = \"a\"\nline = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:8: line: a table ([link.line]), not a string"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", tcp = \"h:1\" }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:8: [link.line] takes exactly one of port, tcp and rfc2217 (2 given)"},
        {"[[link]]\nname = \"a\"\nline = { tcp = \"h\" }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:16: tcp: bad address 'h' (HOST:PORT, port 1..65535)"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", parity = \"mark\" }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:36: parity 'mark': allowed are none, even, odd"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", baud = 1.5 }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:34: baud: an integer 50..4000000, not a float"},
        {"[[link]]\nname = \"a\"\nline = { port = \"/dev/x\", speed = 1 }\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:3:27: unknown key 'speed' in [link.line]; allowed: port, tcp, rfc2217, baud, parity, data-bits, stop-bits"},
        {linkHead, "f:1:1: link 'a' has no [[link.variable]] to poll"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\n",
         "f:4:1: variable 'v' has no address (e.g. address = \"%R1\")"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%X1\"\n",
         "f:6:11: unknown area '%X' in '%X1'"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1:4\"\n",
         "f:6:11: '%R1:4': one element such as %R1; the length goes in count"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R0\"\n",
         "f:6:11: address 0 out of range for %R (1..32768)"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R32768\"\ntype = \"float\"\n",
         "f:6:11: variable 'v' takes %R32768..%R32769, past the end of %R (%R1..%R32768)"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%T250\"\ncount = 8\n",
         "f:7:9: variable 'v' takes %T250..%T257, past the end of %T (%T1..%T256)"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\ntype = \"double\"\n",
         "f:7:8: type 'double': allowed are uint16, int16, uint32, int32, float, bool"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\ntype = \"bool\"\n",
         "f:7:8: type bool: %R holds words; allowed are uint16, int16, uint32, int32 and float"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%Q1\"\ntype = \"int16\"\n",
         "f:7:8: type int16: %Q is a bit area, its values are bool"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\nword-order = \"high-first\"\n",
         "f:7:14: word-order applies to the two-word types uint32, int32 and float, not uint16"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\nscale = 0\n",
         "f:7:9: scale: a number other than 0"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\ncount = 0\n",
         "f:7:9: count: an integer 1..32768, not 0"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link.variable]]\nname = \"v\"\naddress = \"%R2\"\n",
         "f:7:1: duplicate variable name 'v' in link 'a' (first at line 4)"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link]]\nname = \"a\"\nline.port = \"/dev/y\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:7:1: duplicate link name 'a' (first at line 1)"},
        {"[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link]]\nname = \"b\"\nline.port = \"/dev/x\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:7:1: links 'b' and 'a' (line 1) both use /dev/x: one link per port"},
        {"[[link]]\nname = \"a\"\nline.tcp = \"Host:4001\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n"
         "[[link]]\nname = \"b\"\nline.rfc2217 = \"host:4001\"\n[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\n",
         "f:7:1: links 'b' and 'a' (line 1) both use rfc2217 host:4001: one link per port"},
    };
    for (const Case &c : cases) {
        const QVector<ConfigError> errors = errorsOf(c.file);
        // More than one error would mean that a mistake has consequences reported on top of it,
        // for instance a variable with a bad address also leaving its link "without variables". It
        // also makes first() below valid.
        ASSERT_EQ(errors.size(), 1) << c.file << "\n" << joined(errors).toStdString();
        const QString line = formatConfigErrors(QStringLiteral("f"), errors).first();
        // Only the beginning has to match, so an expected text may stop early, as the "not TOML"
        // case does before the details of the syntax error.
        EXPECT_TRUE(line.startsWith(QLatin1String(c.error))) << c.file << "\n got: " << line.toStdString()
                                                              << "\nwant: " << c.error;
    }
}

TEST(PlantConfigFile, EveryErrorOfAFileComesAtOnceInItsOrder)
{
    const QVector<ConfigError> errors = errorsOf(R"([[link]]
name = "a"
station = 300
line = { port = "/dev/x", baud = 0 }
[[link.variable]]
name = "v"
address = "%R1"
colour = "red"
[[link.variable]]
name = "v"
address = "%R40000"
[[link]]
name = "b"
line.port = "/dev/x"
[[link.variable]]
name = "w"
address = "%Q1"
type = "float"
)");
    const QStringList lines = formatConfigErrors(QStringLiteral("f"), errors);
    const QStringList want{
        QStringLiteral("f:3:11: station:"),   QStringLiteral("f:4:34: baud:"),
        QStringLiteral("f:8:1: unknown key 'colour'"), QStringLiteral("f:9:1: duplicate variable name 'v'"),
        QStringLiteral("f:11:11: address 40000"), QStringLiteral("f:12:1: links 'b' and 'a'"),
        QStringLiteral("f:18:8: type float: %Q is a bit area"),
    };
    // Stops on a wrong count, since the loop below takes lines by the index of the expected ones
    // and would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), want.size()) << lines.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < want.size(); ++i)
        EXPECT_TRUE(lines.at(i).startsWith(want.at(i))) << lines.at(i).toStdString();
}

TEST(PlantConfigFile, AFileThatCannotBeReadIsOneError)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    // The failure to read comes back in the same list as mistakes in the text, so a caller has one
    // way of reporting both.
    EXPECT_FALSE(loadPlantConfig(QStringLiteral("/nonexistent/plant.toml"), &config, &errors));
    ASSERT_EQ(errors.size(), 1);
    // Only the opening words are fixed here; what follows them is left open.
    EXPECT_TRUE(errors.first().message.startsWith(QLatin1String("cannot read")));
}

} // namespace
