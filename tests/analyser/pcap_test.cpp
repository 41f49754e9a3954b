// The capture file: its layout byte for byte, and Wireshark's tshark reading it with the
// project's dissector.
#include "pcapwriter.h"

#include "toolchecks.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

} // namespace

TEST(Pcap, HeaderAndRecordsAreLaidOutForTheUserLinkType)
{
    EXPECT_EQ(pcapGlobalHeader(), hex("D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 93000000"));
    WatchedFrame frame;
    frame.frame.bytes = hex("1B5817");
    frame.startUs = 2500001;
    const struct { Sender sender; const char *record; } cases[] = {
        {Sender::Panel, "0B000000 01000000 04000000 04000000 00 1B5817"},
        {Sender::Plc, "0B000000 01000000 04000000 04000000 01 1B5817"},
        {Sender::Unknown, "0B000000 01000000 04000000 04000000 02 1B5817"},
    };
    for (const auto &c : cases) {
        frame.sender = c.sender;
        // Time 0 of the watch at 8.5 s after 1970: the frame came at 11.000001 s.
        EXPECT_EQ(pcapRecord(frame, 8500000), hex(c.record));
    }
}

TEST(Pcap, NoticesAreNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.pcap"));
    PcapWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, 0, &error)) << error.toStdString();
    WatchedFrame frame;
    frame.frame.bytes = hex("1B58");
    ASSERT_TRUE(writer.write(frame));
    frame.noReply = true;
    ASSERT_TRUE(writer.write(frame));
    writer.close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), Pcap::globalHeaderSize + Pcap::recordHeaderSize + 3);
    EXPECT_FALSE(writer.open(dir.filePath(QStringLiteral("no/such/dir/c.pcap")), 0, &error));
    EXPECT_TRUE(error.contains(QLatin1String("cannot write capture")));
}

// What tshark shows of each frame, and what `snpx decode --json` says of the same frames.
struct Shown {
    QString sender, memType, address, count, check;
    bool operator==(const Shown &o) const
    {
        return sender == o.sender && memType == o.memType && address == o.address && count == o.count && check == o.check;
    }
};

std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    return os << s.sender.toStdString() << ' ' << s.memType.toStdString() << ' ' << s.address.toStdString() << ' '
              << s.count.toStdString() << ' ' << s.check.toStdString();
}

TEST(Tshark, ShowsTheSameAreasAddressesAndCountsAsTheDecoder)
{
    const QString tshark = QStringLiteral(SNPX_TSHARK_PATH);
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    // A poll of every kind of request, in both framings, as the driver sends them.
    const QList<QStringList> polls = {
        {QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--read"), QStringLiteral("%M9:16"),
         QStringLiteral("--read"), QStringLiteral("%AI3"), QStringLiteral("--write"), QStringLiteral("%R2=5,6,7"),
         QStringLiteral("--write"), QStringLiteral("%Q3=1"), QStringLiteral("--write"), QStringLiteral("%AQ2=0x1B17")},
        {QStringLiteral("--sum-framing"), QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--read"),
         QStringLiteral("%I1:8"), QStringLiteral("--write"), QStringLiteral("%R7=9")},
    };
    for (const QStringList &poll : polls) {
        const ToolRun traced = runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--simulate"),
                                                   QStringLiteral("--cycles"), QStringLiteral("2"), QStringLiteral("--trace")}
                                       + poll);
        ASSERT_EQ(traced.exitCode, 0) << traced.err.constData();
        const QString trace = dir.filePath(QStringLiteral("trace.txt"));
        const QString capture = dir.filePath(QStringLiteral("trace.pcap"));
        {
            QFile file(trace);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(traced.err);
        }
        const ToolRun decoded = runTool({QStringLiteral("decode"), trace, QStringLiteral("--json"), QStringLiteral("--pcap"), capture,
                                         QStringLiteral("--no-figures")});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err.constData();
        QVector<Shown> expected;
        for (const QJsonObject &o : jsonLines(decoded.out)) {
            Shown s;
            s.sender = o.value(QStringLiteral("from")).toString() == QLatin1String("panel") ? QStringLiteral("0") : QStringLiteral("1");
            if (o.contains(QStringLiteral("memType"))) {
                s.memType = o.value(QStringLiteral("memType")).toString();
                s.address = QString::number(o.value(QStringLiteral("address")).toInt());
                s.count = QString::number(o.value(QStringLiteral("count")).toInt());
            }
            s.check = o.value(QStringLiteral("check")).toString() == QLatin1String("good") ? QStringLiteral("1") : QString();
            expected.append(s);
        }
        const ToolRun shark = runProgram(tshark, {QStringLiteral("-X"), QStringLiteral("lua_script:" SNPX_DISSECTOR_PATH),
                                                  QStringLiteral("-r"), capture, QStringLiteral("-T"), QStringLiteral("fields"),
                                                  QStringLiteral("-e"), QStringLiteral("snpx.sender"), QStringLiteral("-e"),
                                                  QStringLiteral("snpx.memtype"), QStringLiteral("-e"), QStringLiteral("snpx.address"),
                                                  QStringLiteral("-e"), QStringLiteral("snpx.count"), QStringLiteral("-e"),
                                                  QStringLiteral("snpx.bcc_good"), QStringLiteral("-e"), QStringLiteral("snpx.sum.good")});
        ASSERT_EQ(shark.exitCode, 0) << shark.err.constData();
        QVector<Shown> shown;
        for (const QByteArray &line : lines(shark.out)) {
            const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('\t'));
            ASSERT_EQ(cells.size(), 6) << line.constData();
            // The attach reply has no check to show; neither does the decoder.
            const QString good = cells.at(4).isEmpty() ? cells.at(5) : cells.at(4);
            shown.append(Shown{cells.at(0), cells.at(1), cells.at(2), cells.at(3), good == QLatin1String("1") ? good : QString()});
        }
        EXPECT_EQ(shown, expected) << poll.join(QLatin1Char(' ')).toStdString();
        EXPECT_GE(shown.size(), 8);
    }
}
