// The report's engine without a browser: the capture reader's refusals and what it skips, how
// a capture's exchanges are paired and judged, and the binning of the distributions.
#include "capturefile.h"
#include "reportcapture.h"
#include "reportmodel.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

namespace {

// Hand-written hex frames are turned into bytes, written to a real capture file by CaptureWriter
// and read back as one byte array, so the reader is tested on what the writer produces. Two tests
// feed those bytes to readReportCapture; the second carries the records on through
// reportFromCapture and buildReportModel and checks the result of both steps. The remaining tests
// need no capture: they call SeriesCollector, makeHistogram and lineUse directly with small
// numbers that can be worked out by hand.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

const char *const attach = "1B5800000000000000000000000000000000170000000079";
const char *const attachReply = "1B5200000000000000000000000000000000170000000069";
const char *const readR1 = "1B58000000000000000001080000040000001700000000D1";
const char *const readReply = "1B52000000000000000500050 02C019001170000000 0B7";   // %R1..4 = 5, 5, 300, 400

// A capture as the analyser writes it, one frame every `stepUs`.
QByteArray frames(const QVector<QPair<Sender, QByteArray>> &list, qint64 stepUs = 100000)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.pcap"));
    CaptureWriter writer;
    QString error;
    EXPECT_TRUE(writer.open(path, 1700000000LL * 1000000, &error)) << error.toStdString();
    qint64 t = 0;
    for (const auto &f : list) {
        WatchedFrame w;
        w.sender = f.first;
        w.frame.bytes = f.second;
        w.startUs = t;
        t += stepUs;
        writer.write(w);
    }
    // The writer is closed before the file is read, so that nothing it still holds is absent from
    // the result. The bytes must also be read before return, because the temporary directory is
    // deleted with dir.
    writer.close();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The spaces in readReply only set its data words apart and are taken out before decoding. The
// result is 23 bytes, with the four words low byte first from index 9.
QByteArray readReplyBytes() { return hex(QByteArray(readReply).replace(' ', "").constData()); }

TEST(ReportCapture, RefusesWhatIsNoCaptureOfALineAndSaysWhereOneIsCut)
{
    const QByteArray whole = frames({{Sender::Panel, hex(attach)}, {Sender::Plc, hex(attachReply)}, {Sender::Unknown, hex("00")}});
    QByteArray otherLink = whole.left(24);
    // A pcap file header is 24 bytes long and keeps its link type in the last four, at offset 20.
    // The header is otherwise intact, so the link type alone must cause the refusal.
    qToLittleEndian<quint32>(1, otherLink.data() + 20);   // Ethernet
    const struct { const char *name; QByteArray content; const char *error; } refused[] = {
        {"text", "hello, this is text\n", "not a capture"},
        {"empty", QByteArray(), "not a capture"},
        {"header cut", whole.left(10), "not a capture"},
        {"another link type", otherLink, "link type 1"},
    };
    for (const auto &c : refused) {
        QVector<CaptureRecord> out;
        QStringList skipped;
        QString error;
        EXPECT_FALSE(readReportCapture(c.content, &out, &skipped, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
    }
    // Damage at the end is no refusal: the call still succeeds, the whole records before the cut
    // are returned, and the skipped list says how many there were. A null skipped text means that
    // the list must stay empty.
    const struct { const char *name; QByteArray content; int records; const char *skipped; } read[] = {
        {"whole", whole, 3, nullptr},
        {"last record cut", whole.left(whole.size() - 1), 2, "cut short after 2 whole records"},
        {"header of a record cut", whole + hex("0102"), 3, "cut short after 3 whole records"},
    };
    for (const auto &c : read) {
        QVector<CaptureRecord> out;
        QStringList skipped;
        QString error;
        ASSERT_TRUE(readReportCapture(c.content, &out, &skipped, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(out.size(), c.records) << c.name;
        if (c.skipped)
            EXPECT_TRUE(skipped.join(QLatin1Char('|')).contains(QLatin1String(c.skipped))) << c.name << ": " << skipped.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(skipped.isEmpty()) << c.name;
    }
}

// attach; read, no reply; the same read again (so the first was a retry); a bad reply given
// up for an attach, a re-attach.
TEST(ReportCapture, PairsExchangesAndJudgesWhatFollowedEachFailure)
{
    QByteArray bad = readReplyBytes();
    // Index 12 is the high byte of the second word, so 5 becomes 0x4005. Length and closing check
    // byte stay as they were, which makes this a reply of the right shape whose content no longer
    // fits its check.
    bad[12] = bad[12] ^ 0x40;
    QVector<CaptureRecord> captured;
    QStringList skipped;
    QString error;
    ASSERT_TRUE(readReportCapture(frames({{Sender::Panel, hex(attach)}, {Sender::Plc, hex(attachReply)},
                                          {Sender::Panel, hex(readR1)},
                                          {Sender::Panel, hex(readR1)}, {Sender::Plc, readReplyBytes()},
                                          {Sender::Panel, hex(readR1)}, {Sender::Plc, bad},
                                          {Sender::Panel, hex(attach)}, {Sender::Plc, hex(attachReply)}}),
                                  &captured, &skipped, &error));
    const ReportSource source = reportFromCapture(captured, LineSettings());
    // Nine frames give five exchanges, one for each request, since the first read has no reply.
    // This has to be an ASSERT because the lines below index up to 4.
    ASSERT_EQ(source.exchanges.size(), 5);
    const struct { ReplyOutcome outcome; ExchangeEvent event; } expected[] = {
        {ReplyOutcome::Good, ExchangeEvent::Attach}, {ReplyOutcome::None, ExchangeEvent::Retry},
        {ReplyOutcome::Good, ExchangeEvent::None}, {ReplyOutcome::Bad, ExchangeEvent::GiveUp},
        {ReplyOutcome::Good, ExchangeEvent::Reattach},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(source.exchanges.at(i).outcome, expected[i].outcome) << i;
        EXPECT_EQ(source.exchanges.at(i).event, expected[i].event) << i;
    }
    // A frame's reckoned end stops at the next frame's start: 24 characters at 19200 8O1 are 13.75 ms.
    EXPECT_EQ(source.exchanges.at(1).sendEndUs - source.exchanges.at(1).sendStartUs, 13750);
    // The good read reply's values, one series per word; the bad one gives none.
    ASSERT_EQ(source.series.size(), 4);
    EXPECT_EQ(source.series.at(2).name, QStringLiteral("%R3"));
    // The damaged reply still carries 300 in its third word, as only the second was changed. A
    // single 300 here therefore shows that a bad reply is dropped whole, not word by word.
    EXPECT_EQ(source.series.at(2).values, (QVector<int>{300}));
    EXPECT_EQ(source.cycles.size(), 2);   // the read went out three times

    const ReportModel model = buildReportModel(source);
    // Only two exchanges lack a good reply, yet three faults are expected. That matches the
    // exchanges marked Retry, GiveUp and Reattach.
    EXPECT_EQ(model.faults, 3);
    EXPECT_EQ(model.exchanges.at(1).label, QStringLiteral("read %R1:4"));
    EXPECT_TRUE(model.exchanges.at(1).replyText.contains(QLatin1String("! no reply to read %R1:4"))) << model.exchanges.at(1).replyText.toStdString();
    EXPECT_TRUE(model.exchanges.at(3).replyText.contains(QLatin1String("< reply read %R1:4"))) << model.exchanges.at(3).replyText.toStdString();
    // Exchange 2 is the repeated read, the fourth frame, so it starts at 3 x 100000 us = 0.3 s.
    // The leading spaces count too: the time is padded to twelve characters.
    EXPECT_TRUE(model.exchanges.at(2).requestText.startsWith(QLatin1String("    0.300000 > read %R1:4  1B 58")));
    EXPECT_EQ(model.roundTrip.counts.size() > 0, true);
}

// A screen's worth of series, and the first one past it said once.
TEST(ReportModel, SeriesStopAtAScreensWorthAndSaySo)
{
    SeriesCollector values;
    QStringList skipped;
    // The second round shows that a full collector still takes values for the series it has: %R5
    // gets 5 at time 0 and 6 at time 1000. The two names too many are offered in both rounds, four
    // refusals in all.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= SeriesCollector::maxSeries + 2; ++i)
            values.add(QStringLiteral("%R%1").arg(i), false, round * 1000, i + round, &skipped);
    }
    ASSERT_EQ(values.series.size(), SeriesCollector::maxSeries);
    EXPECT_EQ(values.series.at(4).values, (QVector<int>{5, 6}));
    EXPECT_EQ(values.series.at(4).timesUs, (QVector<qint64>{0, 1000}));
    // Four refusals leave one message, naming the first element left out. The numbers 256 and 257
    // are written out, so a change of maxSeries has to be followed here.
    EXPECT_EQ(skipped, QStringList{QStringLiteral("the values of elements past the first 256 (from %R257 on) are not drawn")});
}

TEST(ReportModel, HistogramsHaveRoundBinsThatHoldEveryValue)
{
    // A value on a bin's lower edge belongs to that bin. In "spread" the bins are 2 wide from 0,
    // so 9.9 falls in 8 to 10 and 10.0 opens a sixth bin, one more than maxBins. "offset" likewise
    // needs three bins from 14 for a maxBins of 2.
    const struct { const char *name; QVector<double> values; int maxBins; double low, bin; QVector<int> counts; } cases[] = {
        {"spread", {0.0, 1.0, 9.9, 10.0}, 5, 0, 2, {2, 0, 0, 0, 1, 1}},
        {"one value", {15.3}, 60, 15, 1, {1}},
        {"offset", {14.2, 15.9, 16.1}, 2, 14, 1, {1, 1, 1}},
        {"none", {}, 10, 0, 1, {}},
    };
    for (const auto &c : cases) {
        const Histogram h = makeHistogram(c.values, c.maxBins);
        EXPECT_DOUBLE_EQ(h.lowMs, c.low) << c.name;
        EXPECT_DOUBLE_EQ(h.binMs, c.bin) << c.name;
        EXPECT_EQ(h.counts, c.counts) << c.name;
    }
}

TEST(ReportModel, LineUseSharesAnIntervalBetweenTheBinsItCrosses)
{
    // Four bins over 400 are 100 wide. The interval from 50 to 150 covers 50 of the first and 50
    // of the second, hence 0.5 each.
    EXPECT_EQ(lineUse({{50, 150}}, 400, 4), (QVector<double>{0.5, 0.5, 0, 0}));
    // Two intervals that both fill the first bin would add up to 2 but are held at 1. The last one
    // counts only from 390 to the end at 400, which is 10 of 100.
    EXPECT_EQ(lineUse({{0, 100}, {0, 100}, {390, 900}}, 400, 4), (QVector<double>{1, 0, 0, 0.1}));   // capped, clipped
    // With a total of zero the bins have no width to divide by; the result still has one entry per
    // bin, each 0.
    EXPECT_EQ(lineUse({{10, 20}}, 0, 4), (QVector<double>{0, 0, 0, 0}));
}

} // namespace
