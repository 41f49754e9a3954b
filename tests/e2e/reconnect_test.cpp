// --reconnect: a poll over a serial port that goes away and comes back (a
// USB adapter unplugged and plugged in again: here a pty behind the stable
// name a udev rule would give it).
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

TEST(Reconnect, SerialPortThatDisappearsAndReturns)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ttyPLC"));
    auto plc = std::make_unique<PtyPlc>();
    plc->plc.memory().setWord(MemR, 0, 1111);
    ASSERT_TRUE(QFile::link(plc->slave, name));
    BackgroundTool poll({QStringLiteral("poll"), QStringLiteral("--port"), name, QStringLiteral("--unpaced"), QStringLiteral("--read"),
                         QStringLiteral("%R1:2"), QStringLiteral("--reconnect"), QStringLiteral("--json")});
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("[1111,"); }));
    // Unplugged: the name goes first, so that a retry can never open the pty number
    // the system hands to another program once this one is gone.
    ASSERT_TRUE(QFile::remove(name));
    plc.reset();
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("\"stale\":true"); }));
    // Attempts that find no port go on meanwhile.
    ASSERT_TRUE(poll.waitFor([](const QByteArray &, const QByteArray &err) { return err.contains("line down: "); }));
    plc = std::make_unique<PtyPlc>();
    plc->plc.memory().setWord(MemR, 0, 2222);
    ASSERT_TRUE(QFile::link(plc->slave, name));
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) {
        return out.indexOf("[2222,", out.indexOf("\"stale\":true")) >= 0;
    }));
    qint64 stopMs = 0;
    const ToolRun run = poll.stop(SIGINT, &stopMs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("line up again after")) << run.err.constData();
    EXPECT_TRUE(run.out.contains("outages          1,") || run.err.contains("outages          1,"))
        << run.out.constData() << run.err.constData();
}
