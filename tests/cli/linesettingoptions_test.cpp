// The line settings as every command reads them, and the time a character
// takes in each format.
#include "commandinput.h"
#include "linesettingoptions.h"
#include "simcommand.h"

#include <gtest/gtest.h>

namespace {

// ok stays false when either step of parse() fails, and error then holds the message of the step
// that failed.
struct Parsed {
    bool ok = false;
    LineSettings line;
    QString error;
};

// Runs options through the two steps a command uses: the parser splits them, then readLineSettings
// checks the values.
Parsed parse(const QStringList &options)
{
    QCommandLineParser parser;
    addLineSettingOptions(&parser);
    Parsed out;
    // The first entry stands for the program name, which QCommandLineParser skips. Without it the
    // first option would be swallowed.
    if (!parseCommandLine(&parser, QStringList{QStringLiteral("cmd")} + options, &out.error))
        return out;
    out.ok = readLineSettings(parser, &out.line, &out.error);
    return out;
}

TEST(LineSettingsText, GoodSettings)
{
    struct Case { QStringList options; int baud; char parity; int dataBits; int stopBits; };
    // The empty case pins the defaults, 19200 8O1, and the others show that an option left out
    // keeps its default. Parity is taken as a letter or a word, in either case and with blanks
    // around it.
    const Case cases[] = {
        {{}, 19200, 'O', 8, 1},
        {{QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--parity"), QStringLiteral("none")}, 9600, 'N', 8, 1},
        {{QStringLiteral("--parity"), QStringLiteral("e")}, 19200, 'E', 8, 1},
        {{QStringLiteral("--parity"), QStringLiteral("EVEN")}, 19200, 'E', 8, 1},
        {{QStringLiteral("--parity"), QStringLiteral("n"), QStringLiteral("--data-bits"), QStringLiteral("7"),
          QStringLiteral("--stop-bits"), QStringLiteral("2")}, 19200, 'N', 7, 2},
        {{QStringLiteral("--parity"), QStringLiteral(" o ")}, 19200, 'O', 8, 1},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.options);
        const std::string shown = c.options.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(p.ok) << shown << ": " << p.error.toStdString();
        EXPECT_EQ(p.line.baud, c.baud) << shown;
        EXPECT_EQ(p.line.parity, c.parity) << shown;
        EXPECT_EQ(p.line.dataBits, c.dataBits) << shown;
        EXPECT_EQ(p.line.stopBits, c.stopBits) << shown;
    }
}

TEST(LineSettingsText, BadSettingsNameTheOption)
{
    // "49", "9" and "3" are proper numbers, so these cases need a check of the value and not just
    // of the conversion.
    const QStringList cases[] = {
        {QStringLiteral("--baud"), QStringLiteral("fast")},
        {QStringLiteral("--baud"), QStringLiteral("49")},
        {QStringLiteral("--parity"), QStringLiteral("mark")},
        {QStringLiteral("--data-bits"), QStringLiteral("9")},
        {QStringLiteral("--stop-bits"), QStringLiteral("3")},
    };
    for (const QStringList &c : cases) {
        const Parsed p = parse(c);
        EXPECT_FALSE(p.ok) << c.join(QLatin1Char(' ')).toStdString();
        // The first entry of a case is the option itself, so the message must name what the user
        // typed, such as --baud.
        EXPECT_TRUE(p.error.contains(c.first())) << p.error.toStdString();
    }
}

// `snpx sim` takes every spelling `snpx poll` takes.
TEST(LineSettingsText, SimTakesTheSameParitySpellings)
{
    for (const char *parity : {"n", "e", "o", "none", "even", "odd", "E"}) {
        // Each capture has to be ended before the next round, since GoogleTest allows one at a
        // time for a stream. The captured stderr is shown if the status is not 0.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The short duration makes each run end by itself; without a limit the loop could wait on
        // the first spelling.
        const int status = runSimCommand({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--parity"),
                                          QLatin1String(parity), QStringLiteral("--duration"), QStringLiteral("0.05")});
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << parity << ": " << err;
    }
}

// A character is one start bit, the data bits, a parity bit unless parity is 'N', and the stop
// bits. So 7 data bits with even parity and 2 stop bits make 1 + 7 + 1 + 2 = 11.
TEST(LineSettings, BitsAndTimeOfACharacter)
{
    struct Case { int baud; char parity; int dataBits; int stopBits; int bits; double charUs; };
    // The times are in microseconds: 12 bits at 1200 baud take 12e6 / 1200 = 1e4.
    const Case cases[] = {
        {9600, 'N', 8, 1, 10, 1e7 / 9600},
        {9600, 'O', 8, 1, 11, 1.1e7 / 9600},
        {19200, 'E', 7, 2, 11, 1.1e7 / 19200},
        {1200, 'E', 8, 2, 12, 1e4},
        {300, 'N', 5, 1, 7, 7e6 / 300},
    };
    for (const Case &c : cases) {
        LineSettings line;
        line.baud = c.baud;
        line.parity = c.parity;
        line.dataBits = c.dataBits;
        line.stopBits = c.stopBits;
        EXPECT_EQ(line.bitsPerChar(), c.bits) << c.baud << c.parity << c.dataBits << c.stopBits;
        EXPECT_DOUBLE_EQ(line.charUs(), c.charUs) << c.baud << c.parity << c.dataBits << c.stopBits;
        // transferMs answers in milliseconds, hence the division by 1000: 35 characters of 1e4
        // microseconds take 350 ms.
        EXPECT_DOUBLE_EQ(line.transferMs(35), 35 * c.charUs / 1000) << c.baud;
    }
}

} // namespace
