// The poll log as `snpx report` reads it: runs appended to one log follow one another, what
// cannot be read is said, and a CSV log is refused for what it lacks.
#include "exchangejson.h"
#include "reportlog.h"
#include "reportmodel.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

QByteArray startLine(const char *time)
{
    return QByteArray("{\"line\":{\"baud\":19200,\"dataBits\":8,\"parity\":\"O\",\"stopBits\":1},\"log\":\"snpx poll\",\"time\":\"")
           + time + "\"}\n";
}

// A good read (or attach) whose request the line took at once (the log's sendEndMs) and whose
// reply began `replyAfterMs` after it; of the link named, if one is.
QByteArray exchangeLine(double startMs, double replyAfterMs = 30, const char *link = nullptr, bool attach = false)
{
    ExchangeRecord r;
    r.attach = attach;
    r.sent = QByteArray::fromHex("1B58000000000000000001080000040000001700000000D1");
    r.received = QByteArray::fromHex("1B5200000000000000000000000000000000170000000069");
    r.replyLength = 24;
    r.sendStartMs = startMs;
    r.sendEndMs = startMs + 0.1;
    r.replyStartMs = startMs + replyAfterMs;
    r.replyEndMs = r.replyStartMs + 13.75;
    r.outcome = ExchangeOutcome::Good;
    r.result = 1;
    QJsonObject line{{QStringLiteral("exchange"), exchangeJson(r)}};
    if (link)
        line.insert(QStringLiteral("link"), QLatin1String(link));
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray cycleLine(const char *link, int cycle, int value)
{
    return QByteArray("{\"cycle\":") + QByteArray::number(cycle) + ",\"cycleMs\":50,\"link\":\"" + link
           + "\",\"reads\":[{\"address\":1,\"area\":\"%R\",\"values\":[" + QByteArray::number(value) + "]}]}\n";
}

TEST(ReportLog, AppendedRunsFollowOneAnotherAtTheirWallClockStart)
{
    const QByteArray log = startLine("2026-01-01T00:00:00.000Z") + exchangeLine(0) + exchangeLine(100)
                           + "{\"figures\":[\"exchanges 2\"]}\n"
                           + startLine("2026-01-01T00:00:10.000Z") + exchangeLine(0) + "{\"figures\":[\"exchanges 1\"]}\n";
    ReportSource source;
    QString error;
    ASSERT_TRUE(readPollLog(log, &source, &error)) << error.toStdString();
    ASSERT_EQ(source.exchanges.size(), 3);
    EXPECT_EQ(source.exchanges.at(1).sendStartUs, 100000);
    EXPECT_EQ(source.exchanges.at(2).sendStartUs, 10000000);   // ten seconds on
    EXPECT_TRUE(source.skipped.isEmpty()) << source.skipped.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(source.notes.join(QLatin1Char('|')).contains(QLatin1String("2 runs"))) << source.notes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(source.figures, (QStringList{QStringLiteral("exchanges 2"), QString(),
                                           QStringLiteral("run 2 from 10.000 s (2026-01-01T00:00:10.000Z):"),
                                           QStringLiteral("exchanges 1")}));

    // A later run without a start time still comes after the one before.
    const QByteArray unknown = startLine("") + exchangeLine(0) + exchangeLine(100) + startLine("") + exchangeLine(0);
    source = ReportSource();
    ASSERT_TRUE(readPollLog(unknown, &source, &error));
    ASSERT_EQ(source.exchanges.size(), 3);
    EXPECT_GT(source.exchanges.at(2).sendStartUs, source.exchanges.at(1).replyEndUs);
}

// 24 characters at 19200 8O1 take 13.75 ms on the wire, however soon the line took them.
TEST(ReportLog, ARequestLastsItsLineTimeUnlessTheReplyBeganSooner)
{
    const QByteArray log = startLine("2026-01-01T00:00:00.000Z") + exchangeLine(0, 30) + exchangeLine(100, 10);
    ReportSource source;
    QString error;
    ASSERT_TRUE(readPollLog(log, &source, &error)) << error.toStdString();
    ASSERT_EQ(source.exchanges.size(), 2);
    EXPECT_EQ(source.exchanges.at(0).sendEndUs, 13750);
    EXPECT_EQ(source.exchanges.at(0).replyStartUs, 30000);
    EXPECT_EQ(source.exchanges.at(1).sendEndUs, 110000);
    EXPECT_EQ(source.exchanges.at(1).replyStartUs, 110000);
}

TEST(ReportLog, SaysWhatItCouldNotReadAndRefusesWhatIsNoLog)
{
    const QByteArray whole = startLine("2026-01-01T00:00:00.000Z") + exchangeLine(0) + "not json\n" + "{\"exchange\":{\"sent\":\"1B\"}}\n"
                             + exchangeLine(100);
    ReportSource source;
    QString error;
    ASSERT_TRUE(readPollLog(whole.left(whole.size() - 10), &source, &error));
    EXPECT_EQ(source.exchanges.size(), 1);
    const QString said = source.skipped.join(QLatin1Char('|'));
    EXPECT_TRUE(said.contains(QLatin1String("the last line is cut short"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("lines that are no exchange, cycle or figures of a poll log: 2 (the first is line 3)")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("no figures at its end"))) << said.toStdString();

    const struct { const char *name; QByteArray content; const char *error; } refused[] = {
        {"csv", "time,cycle,%R1\n2026,1,5\n", "a CSV log holds the values only"},
        {"other json", "{\"cycle\":1}\n", "not a poll log"},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(readPollLog(c.content, &source, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
}

// Two links polled side by side: each exchange keeps its link, each link attaches, cycles and
// names its values on its own; a run appended later attaches afresh.
TEST(ReportLog, SeveralLinksEachKeepTheirExchangesCyclesAndValues)
{
    const QByteArray log = startLine("2026-01-01T00:00:00.000Z") + exchangeLine(0, 30, "A", true) + exchangeLine(5, 30, "B", true)
                           + exchangeLine(50, 30, "A") + cycleLine("A", 1, 10) + exchangeLine(60, 30, "B") + cycleLine("B", 1, 20)
                           + exchangeLine(150, 30, "A") + cycleLine("A", 2, 11)
                           + startLine("2026-01-01T00:00:10.000Z") + exchangeLine(0, 30, "A", true);
    ReportSource source;
    QString error;
    ASSERT_TRUE(readPollLog(log, &source, &error)) << error.toStdString();
    EXPECT_EQ(source.links, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(source.exchanges.size(), 6);
    const struct { int link; ExchangeEvent event; } expected[] = {
        {0, ExchangeEvent::Attach}, {1, ExchangeEvent::Attach}, {0, ExchangeEvent::None},
        {1, ExchangeEvent::None}, {0, ExchangeEvent::None}, {0, ExchangeEvent::Attach},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(source.exchanges.at(i).link, expected[i].link) << i;
        EXPECT_EQ(source.exchanges.at(i).event, expected[i].event) << i;
    }
    ASSERT_EQ(source.series.size(), 2);
    EXPECT_EQ(source.series.at(0).name, QStringLiteral("A %R1"));
    EXPECT_EQ(source.series.at(0).values, (QVector<int>{10, 11}));
    EXPECT_EQ(source.series.at(1).name, QStringLiteral("B %R1"));
    EXPECT_EQ(source.series.at(1).timesUs, (QVector<qint64>{103750}));   // the end of B's read reply

    const ReportModel model = buildReportModel(source);
    EXPECT_EQ(model.faults, 0);
    ASSERT_EQ(model.cycles.size(), 2);
    EXPECT_EQ(model.cycles.at(0).startUs, (QVector<qint64>{0, 93750}));   // from A's attach, then from its cycle's end
    EXPECT_EQ(model.cycles.at(0).ms, (QVector<double>{93.75, 100}));
    EXPECT_EQ(model.cycles.at(1).startUs, (QVector<qint64>{5000}));
    ASSERT_EQ(model.lineUse.size(), 2);
    EXPECT_TRUE(model.exchanges.at(3).requestText.contains(QLatin1String("read %R1:4"))) << model.exchanges.at(3).requestText.toStdString();

    // No more lanes than a page can show: the lines of the links past them are counted, not drawn.
    QByteArray many = startLine("2026-01-01T00:00:00.000Z");
    QVector<QByteArray> names;
    for (int i = 0; i < 66; ++i)
        names << "L" + QByteArray::number(i);
    for (int i = 0; i < 66; ++i)
        many += exchangeLine(i, 30, names.at(i).constData()) + cycleLine(names.at(i).constData(), 1, i);
    source = ReportSource();
    ASSERT_TRUE(readPollLog(many, &source, &error));
    EXPECT_EQ(source.links.size(), 64);
    EXPECT_EQ(source.exchanges.size(), 64);
    EXPECT_EQ(source.skipped.value(0).toStdString(), "lines of links past the first 64 (from 'L64' on): 4, not drawn");
}

} // namespace
