// The capture file: written and read through libpcap (its layout, both byte orders, damage),
// and Wireshark's tshark reading it with the project's dissector.
#include "capturefile.h"

#include "toolchecks.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QSysInfo>
#include <QtCore/QtEndian>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// A frame as the analyser saw it, `startUs` after the watch's time 0.
WatchedFrame watched(Sender sender, const char *bytes, qint64 startUs)
{
    WatchedFrame frame;
    frame.sender = sender;
    frame.frame.bytes = hex(bytes);
    frame.startUs = startUs;
    return frame;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pcap file laid out by hand: its header fields in the byte order given, then records of
// (seconds, fraction, bytes).
struct HandRecord { quint32 seconds, fraction; const char *bytes; };
QByteArray handPcap(bool bigEndian, quint32 magic, quint32 linkType, std::initializer_list<HandRecord> records)
{
    // Builds the file without libpcap, so reading is tested against the format itself and not
    // against what the writer in use happens to produce.
    QByteArray out;
    // Byte order applies to the header numbers alone; frame bytes are appended as they are.
    const auto u32 = [&](quint32 v) {
        char b[4];
        if (bigEndian)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        if (bigEndian)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The pcap file header, 24 bytes: magic, version 2.4, two zero fields, the snap length 65535
    // and the link type.
    u32(magic);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(linkType);
    for (const HandRecord &r : records) {
        const QByteArray bytes = hex(r.bytes);
        u32(r.seconds);
        u32(r.fraction);
        // The captured length and the original length, equal because nothing was cut. Both count
        // the sender byte in front of the frame: "00 1B5817" has length 4.
        u32(static_cast<quint32>(bytes.size()));
        u32(static_cast<quint32>(bytes.size()));
        out.append(bytes);
    }
    return out;
}

// The magic gives two facts to a reader: its byte order in the file is that of the other header
// numbers, and its value tells whether the fraction counts microseconds or nanoseconds.
constexpr quint32 microMagic = 0xA1B2C3D4;
constexpr quint32 nanoMagic = 0xA1B23C4D;

} // namespace

TEST(CaptureFile, WritesTheUserLinkTypeAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.pcap"));
    CaptureWriter writer;
    QString error;
    // Time 0 of the watch at 8.5 s after 1970: the first frame came at 11.000001 s.
    ASSERT_TRUE(writer.open(path, 8500000, &error)) << error.toStdString();
    ASSERT_TRUE(writer.write(watched(Sender::Panel, "1B5817", 2500001)));
    WatchedFrame notice = watched(Sender::Plc, "1B5817", 2600000);
    notice.noReply = true;   // not a frame: not written
    // The call succeeds though nothing is stored; the three records read back for four calls show
    // it.
    ASSERT_TRUE(writer.write(notice));
    ASSERT_TRUE(writer.write(watched(Sender::Plc, "1B52", 2700000)));
    // A frame without bytes still makes a record, holding the sender byte alone.
    ASSERT_TRUE(writer.write(watched(Sender::Unknown, "", 2800000)));
    ASSERT_TRUE(writer.close());

    const QByteArray content = fileContent(path);
    // The 44 bytes are the file header (24), the record header (16), the sender byte and the three
    // frame bytes. The time 8500000 + 2500001 = 11000001 µs splits into 0B seconds and a fraction
    // of 1. A big-endian machine would lay the numbers out the other way, so the bytes are
    // compared on little-endian ones only.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // libpcap writes in the machine's byte order: microsecond times, snap length 65535, link type 147.
        EXPECT_EQ(content.left(24 + 20), hex("D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 93000000"
                                            "0B000000 01000000 04000000 04000000 00 1B5817"));
    }
    QVector<CaptureRecord> records;
    ASSERT_EQ(readCaptureRecords(content, &records, &error), CaptureRead::Read) << error.toStdString();
    // Read on its own does not rule out a message: a capture whose last record is cut short gives
    // the same result with one.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(records.size(), 3);
    // Times are absolute, the start of the watch plus the frame's own: 8500000 + 2700000 =
    // 11200000.
    const struct { qint64 timeUs; quint8 sender; QByteArray bytes; } expected[] = {
        {11000001, Pcap::fromPanel, hex("1B5817")},
        {11200000, Pcap::fromPlc, hex("1B52")},
        {11300000, Pcap::fromUnknown, QByteArray()},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records.at(i).timeUs, expected[i].timeUs) << i;
        EXPECT_EQ(records.at(i).sender, expected[i].sender) << i;
        EXPECT_EQ(records.at(i).bytes, expected[i].bytes) << i;
    }
}

TEST(CaptureFile, ReadsBothByteOrdersAndNanosecondTimes)
{
    // Each fraction is a quarter of a second in its own unit, so the three files must give the
    // same first time, 100250000 µs.
    const struct { const char *name; bool bigEndian; quint32 magic; quint32 fraction; } cases[] = {
        {"little-endian", false, microMagic, 250000},
        {"big-endian", true, microMagic, 250000},
        {"nanoseconds, big-endian", true, nanoMagic, 250000000},
    };
    for (const auto &c : cases) {
        const QByteArray content = handPcap(c.bigEndian, c.magic, Pcap::linkType,
                                            {{100, c.fraction, "00 1B5817"}, {101, 0, "01 1B5269"}, {101, 0, "07 AA"}});
        QVector<CaptureRecord> records;
        QString error;
        ASSERT_EQ(readCaptureRecords(content, &records, &error), CaptureRead::Read) << c.name << ": " << error.toStdString();
        ASSERT_EQ(records.size(), 3) << c.name;
        EXPECT_EQ(records.at(0).timeUs, 100250000) << c.name;
        EXPECT_EQ(records.at(0).bytes, hex("1B5817")) << c.name;
        EXPECT_EQ(records.at(1).sender, Pcap::fromPlc) << c.name;
        EXPECT_EQ(records.at(1).bytes, hex("1B5269")) << c.name;
        EXPECT_EQ(records.at(2).sender, Pcap::fromUnknown) << c.name << ": a header byte of no sender";
    }
}

TEST(CaptureFile, TellsOtherFilesAndDamageApart)
{
    const QByteArray good = handPcap(false, microMagic, Pcap::linkType, {{1, 0, "00 1B5817"}, {2, 0, "01 1B5269"}});
    // The result depends on how far reading got: no usable file header is NotCapture, a proper
    // capture of another link type is Bad, and damage after a whole record is Read with that
    // record kept. `good` has 64 bytes (24, then twice 16 + 4), so 10 ends within the file header
    // and 62 within the second record.
    const struct { const char *name; QByteArray content; CaptureRead read; int records; const char *says; } cases[] = {
        {"text", "0.001 > 1B 58\n", CaptureRead::NotCapture, 0, "unknown file format"},
        {"empty", QByteArray(), CaptureRead::NotCapture, 0, "empty"},
        {"header cut short", good.left(10), CaptureRead::NotCapture, 0, "truncated"},
        {"ethernet", handPcap(false, microMagic, 1, {{1, 0, "00"}}), CaptureRead::Bad, 0, "link type 1"},
        {"last record cut short", good.left(good.size() - 2), CaptureRead::Read, 1, "truncated"},
    };
    for (const auto &c : cases) {
        QVector<CaptureRecord> records;
        QString error;
        EXPECT_EQ(readCaptureRecords(c.content, &records, &error), c.read) << c.name;
        EXPECT_EQ(records.size(), c.records) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
    }
}

TEST(CaptureFile, AFullDiskIsAWriteError)
{
    QString error;
    CaptureWriter writer;
    // /dev/full on Linux opens like a file and fails each write for want of space.
    ASSERT_TRUE(writer.open(QStringLiteral("/dev/full"), 0, &error)) << error.toStdString();
    // The failure has to show at this call, so a writer that left the record in a buffer until
    // close() would not pass.
    EXPECT_FALSE(writer.write(watched(Sender::Panel, "1B58", 0)));
    EXPECT_TRUE(writer.error().contains(QLatin1String("/dev/full"))) << writer.error().toStdString();
    // The error lasts: further writes fail, and so does close(), so a caller that looks at the
    // last result alone still learns of it.
    EXPECT_FALSE(writer.write(watched(Sender::Panel, "1B58", 1)));
    EXPECT_FALSE(writer.close());

    QTemporaryDir dir;
    // The same writer is opened again after its failure; this time the directory is missing and
    // open() itself reports it.
    EXPECT_FALSE(writer.open(dir.filePath(QStringLiteral("no/such/dir/c.pcap")), 0, &error));
    EXPECT_TRUE(error.contains(QLatin1String("cannot write capture"))) << error.toStdString();
}


// What tshark shows of each frame, and what `snpx decode --json` says of the same frames.
struct Shown {
    // Kept as text, the way tshark prints its fields, and empty where the frame has no such value.
    QString sender, memType, address, count, check;
    // EXPECT_EQ on the vectors needs this operator, and the stream operator below lets a mismatch
    // print readable frames instead of raw bytes.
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
            // The sender is compared as the number the dissector shows: 0 for the panel, 1 for the
            // PLC.
            s.sender = o.value(QStringLiteral("from")).toString() == QLatin1String("panel") ? QStringLiteral("0") : QStringLiteral("1");
            // A frame without a memory area leaves these three fields empty, as tshark prints
            // nothing for a field it does not have.
            if (o.contains(QStringLiteral("memType"))) {
                s.memType = o.value(QStringLiteral("memType")).toString();
                s.address = QString::number(o.value(QStringLiteral("address")).toInt());
                s.count = QString::number(o.value(QStringLiteral("count")).toInt());
            }
            // Bad and absent checks both become empty here and below, so what is compared is which
            // frames have a good check.
            s.check = o.value(QStringLiteral("check")).toString() == QLatin1String("good") ? QStringLiteral("1") : QString();
            expected.append(s);
        }
        // The order of the -e options fixes the cells read below: sender, memory type, address,
        // count, then the two check fields.
        const ToolRun shark = runProgram(tshark, {QStringLiteral("-X"), QStringLiteral("lua_script:" SNPX_DISSECTOR_PATH),
                                                  QStringLiteral("-r"), capture, QStringLiteral("-T"), QStringLiteral("fields"),
                                                  QStringLiteral("-e"), QStringLiteral("snpx.sender"), QStringLiteral("-e"),
                                                  QStringLiteral("snpx.memtype"), QStringLiteral("-e"), QStringLiteral("snpx.address"),
                                                  QStringLiteral("-e"), QStringLiteral("snpx.count"), QStringLiteral("-e"),
                                                  QStringLiteral("snpx.bcc_good"), QStringLiteral("-e"), QStringLiteral("snpx.sum.good")});
        ASSERT_EQ(shark.exitCode, 0) << shark.err.constData();
        QVector<Shown> shown;
        for (const QByteArray &line : lines(shark.out)) {
            // split keeps empty cells, so a field missing from a frame does not move those after
            // it.
            const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('\t'));
            ASSERT_EQ(cells.size(), 6) << line.constData();
            // The attach reply has no check to show; neither does the decoder.
            const QString good = cells.at(4).isEmpty() ? cells.at(5) : cells.at(4);
            shown.append(Shown{cells.at(0), cells.at(1), cells.at(2), cells.at(3), good == QLatin1String("1") ? good : QString()});
        }
        EXPECT_EQ(shown, expected) << poll.join(QLatin1Char(' ')).toStdString();
        // Two empty lists would be equal; the floor rules that out.
        EXPECT_GE(shown.size(), 8);
    }
}

// The analyser's bad checks and wrong lengths and tshark's expert items are one rule: a frame
// whose start byte or check is wrong, judged only when its length is right (as the driver does).
TEST(Tshark, CountsBadChecksAndWrongLengthsAsTheAnalyserDoes)
{
    const QString tshark = QStringLiteral(SNPX_TSHARK_PATH);
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    // The last byte, DD, is the block check over the 23 before it, so these requests are sound and
    // the faults lie in the replies.
    const QByteArray read = "1B 58 00 00 00 00 00 00 00 00 01 08 00 00 02 00 00 00 17 00 00 00 00 DD";
    const QByteArray trace =
        "0.000 > " + read + "\n0.010 < 1B 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 29\n"   // good
        "0.020 > " + read + "\n0.030 < 1B 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 00\n"   // bad check
        "0.040 > " + read + "\n0.050 < 13 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 29\n"   // bad start
        "0.060 > " + read + "\n0.070 < 13 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 00\n"   // both
        "0.080 > " + read + "\n0.090 < 1B 52 00 00 00 00\n"                                          // cut short
        "0.100 > " + read + "\n0.110 < 1B 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 29 44\n" // one byte more
        "0.120 > 1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79\n"
        "0.130 < 1B 52 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 00\n";      // attach refused
    const QString tracePath = dir.filePath(QStringLiteral("faults.txt"));
    const QString capture = dir.filePath(QStringLiteral("faults.pcap"));
    {
        QFile file(tracePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(trace);
    }
    const ToolRun decoded = runTool({QStringLiteral("decode"), tracePath, QStringLiteral("--json"), QStringLiteral("--pcap"), capture});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.constData();
    QStringList expected;
    QJsonObject figures;
    for (const QJsonObject &o : jsonLines(decoded.out)) {
        // The figures object is no frame; kept aside, it does not upset the pairing with tshark's
        // frames.
        if (o.contains(QStringLiteral("figures"))) {
            figures = o.value(QStringLiteral("figures")).toObject();
            continue;
        }
        const QJsonArray problems = o.value(QStringLiteral("problems")).toArray();
        // Either fault makes one mark, so the reply with both counts once: three in all and not
        // four.
        const bool bad = problems.contains(QStringLiteral("bad-check")) || problems.contains(QStringLiteral("bad-start"));
        // A bool goes through arg() as 0 or 1, so the cut-short reply gives "0 1".
        expected << QStringLiteral("%1 %2").arg(bad).arg(problems.contains(QStringLiteral("wrong-length")));
    }
    // frame.number is never empty, so a frame without expert messages still gives a line with
    // text; the number itself is not compared.
    const ToolRun shark = runProgram(tshark, {QStringLiteral("-X"), QStringLiteral("lua_script:" SNPX_DISSECTOR_PATH),
                                              QStringLiteral("-r"), capture, QStringLiteral("-T"), QStringLiteral("fields"),
                                              QStringLiteral("-e"), QStringLiteral("frame.number"), QStringLiteral("-e"),
                                              QStringLiteral("_ws.expert.message")});
    ASSERT_EQ(shark.exitCode, 0) << shark.err.constData();
    QStringList shown;
    int sharkBad = 0;
    for (const QByteArray &line : lines(shark.out)) {
        // tshark puts the messages of a frame together in one field, hence a search for parts of
        // the text.
        const bool bad = line.contains("Bad start byte") || line.contains("Bad block check");
        sharkBad += bad;
        shown << QStringLiteral("%1 %2").arg(bad).arg(line.contains("Wrong length"));
    }
    EXPECT_EQ(shown, expected);
    // good, bad check, bad start, both; the cut-short reply and the refused attach are no bad check.
    EXPECT_EQ(figures.value(QStringLiteral("badChecks")).toInt(), 3);
    // Only the cut-short reply counts; the one with a byte more at its end does not add to it.
    EXPECT_EQ(figures.value(QStringLiteral("wrongLengths")).toInt(), 1);
    EXPECT_EQ(sharkBad, 3);
}
