// The Wireshark dissector's memory of requests: replies show the request they answer in
// every pass over a capture, the first in order and the later ones as revisits.
#include "toolchecks.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// tshark's one-line summary of every frame of `capture`, in one pass or in two (a first
// pass in order, then the shown one, in which every frame is a revisit).
QByteArray summaries(const QString &capture, bool twoPass)
{
    QStringList arguments{QStringLiteral("-X"), QStringLiteral("lua_script:" SNPX_DISSECTOR_PATH), QStringLiteral("-r"),
                          capture, QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                          QStringLiteral("snpx.message")};
    if (twoPass)
        arguments.prepend(QStringLiteral("-2"));
    const ToolRun shark = runProgram(QStringLiteral(SNPX_TSHARK_PATH), arguments);
    EXPECT_EQ(shark.exitCode, 0) << shark.err.constData();
    return shark.out;
}

} // namespace

TEST(Dissector, EveryPassShowsWhatEachReplyAnswers)
{
    if (QStringLiteral(SNPX_TSHARK_PATH).isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    const ToolRun traced = runTool({QStringLiteral("poll"), QStringLiteral("--simulate"), QStringLiteral("--cycles"),
                                    QStringLiteral("2"), QStringLiteral("--trace"), QStringLiteral("--read"),
                                    QStringLiteral("%R1:4"), QStringLiteral("--read"), QStringLiteral("%M9:16")});
    ASSERT_EQ(traced.exitCode, 0) << traced.err.constData();
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    const QString capture = dir.filePath(QStringLiteral("trace.pcap"));
    {
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(traced.err);
    }
    const ToolRun decoded = runTool({QStringLiteral("decode"), trace, QStringLiteral("--pcap"), capture,
                                     QStringLiteral("--no-figures")});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.constData();

    const QByteArray once = summaries(capture, false);
    EXPECT_TRUE(once.contains("reply read %R1:4")) << once.constData();
    EXPECT_TRUE(once.contains("reply read %M9:16")) << once.constData();
    // A revisit that took the last request seen, not its own, would show other areas.
    EXPECT_EQ(summaries(capture, true), once);
}
