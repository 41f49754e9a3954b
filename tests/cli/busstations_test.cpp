// The PLCs a configuration may put on one line: several stations on a
// byte-sum bus, one PLC on an SNP-X line, a port named once; the variables
// each station is given on the command line, and the values kept per station.
#include "busstations.h"
#include "stationblocks.h"
#include "stationimage.h"

#include <gtest/gtest.h>

namespace {

BusPlan bus(const char *port, bool sumFraming, const QVector<int> &stations)
{
    BusPlan plan;
    plan.port = QLatin1String(port);
    plan.sumFraming = sumFraming;
    plan.stations = stations;
    return plan;
}

} // namespace

// An accepted plan gives an empty refusal. Any other must give the expected reason and also name
// the port.
TEST(BusPlans, OneBusIsRefusedWithItsReason)
{
    struct Case { const char *name; BusPlan plan; const char *says; };
    // Both ends of the range, 0 and 255, pass, while 256 and -1 fail. The repeated 3 has a 4
    // between its two places, so comparing neighbours alone would miss it. The negative station is
    // alone on an SNP-X line, so the range is what refuses it and not the one-PLC rule.
    const Case cases[] = {
        {"one SNP-X PLC", bus("/dev/ttyS0", false, {1}), ""},
        {"three byte-sum stations", bus("/dev/ttyS0", true, {1, 2, 7}), ""},
        {"station 0 and 255", bus("/dev/ttyS0", true, {0, 255}), ""},
        {"two SNP-X stations", bus("/dev/ttyS0", false, {1, 2}), "an SNP-X line keeps one PLC, not stations 1 and 2"},
        {"no station", bus("/dev/ttyS1", true, {}), "port '/dev/ttyS1' lists no station"},
        {"a station twice", bus("/dev/ttyS0", true, {3, 4, 3}), "station 3 is listed twice"},
        {"a station too high", bus("/dev/ttyS0", true, {1, 256}), "station 256 is not in 0..255"},
        {"a negative station", bus("/dev/ttyS0", false, {-1}), "station -1 is not in 0..255"},
    };
    for (const Case &c : cases) {
        const QString refusal = busRefusal(c.plan);
        // An empty expected text marks a plan that must be accepted; the text checks below would
        // mean nothing for it.
        if (*c.says == '\0') {
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains(QLatin1String(c.says))) << c.name << ": " << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.plan.port)) << c.name << ": names the port";
    }
    // The refusal of two SNP-X stations has a second part, checked apart from the table because
    // each case there holds one phrase.
    EXPECT_TRUE(busRefusal(bus("/dev/ttyS0", false, {1, 2})).contains(QLatin1String("carries no station")));
}

TEST(BusPlans, APortIsNamedByOneBusOnly)
{
    // Station 1 is on both buses here. That is allowed, since station numbers need to differ
    // within one port only.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1, 2}), bus("/dev/ttyS1", false, {1})}).isEmpty());
    // Different stations do not help: two byte-sum buses on one port are refused, though each
    // would pass alone.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1}), bus("/dev/ttyS0", true, {2})})
                    .contains(QLatin1String("port '/dev/ttyS0' is named by two buses")));
    // A fault inside one bus comes through the check of the whole list, with its port in front,
    // even when the buses before it are good.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1}), bus("/dev/ttyS1", false, {1, 2})})
                    .contains(QLatin1String("port '/dev/ttyS1': an SNP-X line keeps one PLC")));
}

// Options are taken in command line order: each --station opens a block, and the reads and writes
// up to the next --station belong to it. So %R1:4 and %R9=7 go to station 1, %M1:8 and %AI2 to
// station 7.
TEST(BusPlans, StationBlocksTakeTheVariablesAfterThem)
{
    using Options = OptionList;
    const auto opt = [](const char *name, const char *value) {
        return qMakePair(QString::fromLatin1(name), QString::fromLatin1(value));
    };
    QVector<StationBlock> blocks;
    QString error;
    ASSERT_TRUE(parseStationBlocks(Options{opt("station", "1"), opt("read", "%R1:4"), opt("write", "%R9=7"),
                                           opt("station", "7"), opt("read", "%M1:8"), opt("read", "%AI2")},
                                   &blocks, &error))
        << error.toStdString();
    // An ASSERT, because the lines below index both blocks and would run past the end of a shorter
    // list.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].station, 1);
    EXPECT_EQ(blocks[0].reads.size(), 1);
    EXPECT_EQ(blocks[0].writeTexts, QStringList{QStringLiteral("%R9=7")});
    EXPECT_EQ(blocks[1].station, 7);
    EXPECT_EQ(blocks[1].reads.size(), 2);
    EXPECT_TRUE(blocks[1].writes.isEmpty());

    struct Case { const char *name; Options options; const char *says; };
    // The overlap case writes %R1 and %R2 with '%R1=1,2', then %R2 again with '%R2=3'. The two
    // texts start at different addresses, so the whole ranges have to be compared, not the first
    // elements.
    const Case cases[] = {
        {"a read before any station", {opt("read", "%R1"), opt("station", "1")}, "--read '%R1' comes before any --station"},
        {"a station twice", {opt("station", "2"), opt("read", "%R1"), opt("station", "2"), opt("read", "%R2")},
         "--station 2 is given twice"},
        {"a station with nothing", {opt("station", "1"), opt("read", "%R1"), opt("station", "3")},
         "--station 3 has no --read or --write"},
        {"a station out of range", {opt("station", "256"), opt("read", "%R1")}, "--station must be a number in 0..255"},
        {"a station not a number", {opt("station", "two"), opt("read", "%R1")}, "not 'two'"},
        {"a bad variable", {opt("station", "1"), opt("read", "%X1")}, "%X1"},
        {"overlapping writes of one station", {opt("station", "1"), opt("write", "%R1=1,2"), opt("write", "%R2=3")},
         "--write '%R2=3' overlaps --write '%R1=1,2'"},
    };
    for (const Case &c : cases) {
        QVector<StationBlock> none;
        // Cleared for each case, so a message left by the case before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(parseStationBlocks(c.options, &none, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
    }
    // The same element written on two stations is two writes.
    EXPECT_TRUE(parseStationBlocks({opt("station", "1"), opt("write", "%R1=1"), opt("station", "2"), opt("write", "%R1=2")},
                                   &blocks, &error));
}

TEST(StationValues, EachStationKeepsItsOwnElements)
{
    // store() takes an element number counted from 0, while AreaRange takes the address counted
    // from 1: element 0 of MemR is read back as address 1.
    StationImage image;
    AreaRange words{MemR, 1, 3};
    EXPECT_TRUE(image.values(1, words).isEmpty());
    image.store(1, MemR, 0, 2, QByteArray::fromHex("34127856"));
    // A range is given whole or not at all: two of its three words are stored, yet the answer is
    // empty.
    EXPECT_TRUE(image.values(1, words).isEmpty()) << "the third word never came";
    image.store(1, MemR, 2, 1, QByteArray::fromHex("0100ffff"));   // data beyond the count ignored
    // Words arrive low byte first, so 34 12 becomes 0x1234. The trailing ff ff lay beyond the
    // count of 1 and must not show up as a fourth word.
    EXPECT_EQ(image.values(1, words), (QVector<quint16>{0x1234, 0x5678, 1}));
    EXPECT_TRUE(image.values(2, words).isEmpty()) << "another station's words are its own";
    EXPECT_TRUE(image.values(1, AreaRange{MemAI, 1, 1}).isEmpty()) << "and so are another area's";
    EXPECT_EQ(image.values(1, AreaRange{MemR, 4, 1}).size(), 0);

    // Bits: bytes from a bit number, lowest bit first; a short reply stores what it holds.
    image.store(2, MemM, 8, 2, QByteArray::fromHex("05"));
    // Bit number 8 is address 9. The byte 05 is 00000101, which read from the lowest bit gives 1,
    // 0, 1, 0 for addresses 9 to 12.
    EXPECT_EQ(image.values(2, AreaRange{MemM, 9, 4}), (QVector<quint16>{1, 0, 1, 0}));
    // The one byte that came covers addresses 9 to 16. The count of 2 promised a second byte, but
    // 17 was never stored, so the range from 16 is incomplete and comes back empty.
    EXPECT_TRUE(image.values(2, AreaRange{MemM, 16, 2}).isEmpty());
    // Nonsense never stores.
    image.store(3, -1, 0, 1, QByteArray::fromHex("ffff"));
    // A negative element number is dropped like the negative area above, and neither may leave
    // anything at address 1.
    image.store(3, MemR, -4, 1, QByteArray::fromHex("ffff"));
    EXPECT_TRUE(image.values(3, AreaRange{MemR, 1, 1}).isEmpty());
}
