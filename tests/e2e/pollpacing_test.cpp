// `--no-pacing` is for the simulator alone: a poll of a real line refuses it.
#include "toolrun.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace {

TEST(LineTime, PollTakesNoPacingOnlyForTheSimulator)
{
    struct Case { QStringList arguments; int status; };
    // The simulated poll ends by itself after two cycles, so its exit status can be awaited; the
    // one on a real device path must end with status 2.
    const Case cases[] = {
        {{QStringLiteral("poll"), QStringLiteral("--simulate"), QStringLiteral("--no-pacing"), QStringLiteral("--cycles"),
          QStringLiteral("2"), QStringLiteral("--json")}, 0},
        {{QStringLiteral("poll"), QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--no-pacing")}, 2},
    };
    for (const Case &c : cases) {
        QProcess tool;
        tool.start(QStringLiteral(SNPX_TOOL_PATH), c.arguments);
        // The exit code means something only once the process has ended, so a timeout ends the
        // test here.
        ASSERT_TRUE(tool.waitForFinished(e2eWaitMs)) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(tool.exitCode(), c.status) << tool.readAllStandardError().constData();
    }
}

} // namespace
