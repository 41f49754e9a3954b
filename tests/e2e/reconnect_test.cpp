// --reconnect: the back-off, the outage figure and the stale marks as pure
// pieces, and a poll over a serial port that goes away and comes back (a
// USB adapter unplugged and plugged in again: here a pty behind the stable
// name a udev rule would give it).
#include "linkfixture.h"
#include "toolrun.h"

#include "pollcycle.h"
#include "reopenbackoff.h"
#include "sessionstats.h"
#include "valuetable.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

TEST(Reconnect, BackOffDoublesUpToItsLongest)
{
    const struct { int attempt; int ms; } cases[] = {
        {0, 100}, {1, 200}, {2, 400}, {5, 3200}, {6, 5000}, {7, 5000}, {1000, 5000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reopenDelayMs(c.attempt), c.ms) << "attempt " << c.attempt;
}

TEST(Reconnect, OutageFigureCountsEndedAndOngoingOutages)
{
    SessionStats s;
    EXPECT_EQ(outageFigure(s), QString());
    s.outages = 2;
    s.outageMsTotal = 3500;
    s.outageMsLongest = 3000;
    s.reopenAttempts = 7;
    EXPECT_EQ(outageFigure(s), QStringLiteral("2, 3.50 s in all, longest 3.00 s, 7 reopen attempts"));
    // A third outage still under way at the end counts with what it lasted so far.
    s.outages = 3;
    s.lineDown = true;
    s.downSinceMs = 1000;
    s.elapsedMs = 5000;
    EXPECT_EQ(outageFigure(s), QStringLiteral("3, 7.50 s in all, longest 4.00 s, 7 reopen attempts, down at the end"));
    EXPECT_TRUE(formatFigures(s, LineSettings()).join(QLatin1Char('\n')).contains(QStringLiteral("outages          3,")));
}

TEST(Reconnect, StaleMarkInJsonAndCsv)
{
    const QVector<AreaRange> reads = {{MemR, 1, 2}};
    const QVector<QVector<quint16>> values = {{5, 6}};
    EXPECT_FALSE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t")).contains("stale"));
    EXPECT_TRUE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t"), true).contains("\"stale\":true"));
    EXPECT_TRUE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t"), false).contains("\"stale\":false"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    {
        ValueLog log;
        QString error;
        ASSERT_TRUE(log.open(path, LogFormat::Csv, false, &error)) << error.toStdString();
        log.write(1, 2.0, QStringLiteral("t1"), reads, values, DisplayFormat(), false);
        log.write(1, 2.0, QStringLiteral("t2"), reads, values, DisplayFormat(), true);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("time,cycle,stale,%R1,%R2\nt1,1,0,5,6\nt2,1,1,5,6\n"));
}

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
    plc.reset();   // unplugged: the pty and its name are gone
    QFile::remove(name);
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
