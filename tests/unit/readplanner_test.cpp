#include "readplanner.h"
#include "registerimage.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Item {
    int memType;
    const char *address;
    int count;
};

struct Block {
    int memType;
    int address;
    int count;
    const char *text2 = nullptr;
};

// Owns the host's records for one call.
struct Items {
    std::vector<std::unique_ptr<ReadItem>> records;
    QList<ReadItem *> list;
    explicit Items(std::initializer_list<Item> items)
    {
        int n = 0;
        for (const Item &i : items) {
            auto r = std::make_unique<ReadItem>();
            r->memType = quint8(i.memType);
            r->addressText = QString::fromLatin1(i.address);
            r->text1 = QStringLiteral("item%1").arg(n++);
            r->count = i.count;
            list.append(r.get());
            records.push_back(std::move(r));
        }
    }
};

PlanSettings settingsWith(int blockSize)
{
    PlanSettings s;
    s.blockSize = blockSize;
    s.sumFraming = 0;
    s.localDevice = 7;
    s.defaultStation = 3;
    return s;
}

void expectPlan(const QList<PlcVar> &plan, std::initializer_list<Block> expected)
{
    ASSERT_EQ(plan.size(), int(expected.size()));
    int i = 0;
    for (const Block &b : expected) {
        EXPECT_EQ(plan[i].memType, b.memType) << "block " << i;
        EXPECT_EQ(plan[i].address, b.address) << "block " << i;
        EXPECT_EQ(plan[i].count, b.count) << "block " << i;
        if (b.text2) {
            EXPECT_EQ(plan[i].text2, QString::fromLatin1(b.text2)) << "block " << i;
        }
        ++i;
    }
}

} // namespace

TEST(ReadPlanner, WorkedExamples)
{
    expectPlan(planReadBlocks(Items{{MemM, "5", 3}, {MemM, "12", 4}}.list, settingsWith(4)),
               {{MemM, 0, 2, "5"}});
    expectPlan(planReadBlocks(Items{{MemR, "1", 10}, {MemR, "20", 5}}.list, settingsWith(32)),
               {{MemR, 0, 24, "1"}});
    expectPlan(planReadBlocks(Items{{MemR, "1", 100}}.list, settingsWith(32)),
               {{MemR, 0, 32}, {MemR, 32, 32}, {MemR, 64, 32}, {MemR, 96, 4}});
    expectPlan(planReadBlocks(Items{{MemR, "10", 5}, {MemR, "1", 3}}.list, settingsWith(8)),
               {{MemR, 0, 3, "1"}, {MemR, 9, 5, "10"}});
    expectPlan(planReadBlocks(Items{{MemR, "1", 3}, {MemR, "4", 8}}.list, settingsWith(8)),
               {{MemR, 0, 3}, {MemR, 3, 8}});
    expectPlan(planReadBlocks(Items{{MemI, "4", 64}, {MemI, "70", 1}}.list, settingsWith(8)),
               {{MemI, 0, 9, "4"}});
    expectPlan(planReadBlocks(Items{{MemT, "1", 1}, {MemG, "1", 1}, {MemS, "1", 1}, {MemAI, "1", 1},
                                    {MemI, "1", 1}, {MemR, "1", 1}}.list,
                              settingsWith(8)),
               {{MemI, 0, 1}, {MemS, 0, 1}, {MemT, 0, 1}, {MemG, 0, 1}, {MemAI, 0, 1}, {MemR, 0, 1}});
}

TEST(ReadPlanner, BlockFieldsAndTexts)
{
    Items items{{MemR, "3", 2}, {MemR, "1", 1}};
    const QList<PlcVar> plan = planReadBlocks(items.list, settingsWith(8));
    ASSERT_EQ(plan.size(), 1);
    const PlcVar &b = plan[0];
    EXPECT_EQ(b.hostId0, 0);
    EXPECT_EQ(b.hostId1, -1);
    EXPECT_EQ(b.direction, 0);
    EXPECT_EQ(b.deviceNo, 7);
    EXPECT_EQ(b.station, 3);
    EXPECT_EQ(b.param1, 0);
    EXPECT_EQ(b.param2, 0);
    EXPECT_TRUE(b.data.isEmpty());
    // The block takes the texts of the piece that opened it: the lower address.
    EXPECT_EQ(b.text1, QStringLiteral("item1"));
    EXPECT_EQ(b.text2, QStringLiteral("1"));
    EXPECT_EQ(b.count, 4);
}

TEST(ReadPlanner, EqualAddressesKeepHostOrder)
{
    Items items{{MemR, "5", 1}, {MemR, "5", 2}};
    const QList<PlcVar> plan = planReadBlocks(items.list, settingsWith(8));
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(plan[0].text1, QStringLiteral("item0"));
    EXPECT_EQ(plan[0].count, 2);
}

TEST(ReadPlanner, ItemsThatGiveNoBlock)
{
    Items items{{MemR, "0", 1}, {MemR, "-3", 1}, {MemR, "", 1}, {MemR, "abc", 1},
                {12, "1", 1},   {255, "1", 1},   {MemR, "1", 0}, {MemR, "1", -4}};
    items.list.append(nullptr);
    EXPECT_TRUE(planReadBlocks(items.list, settingsWith(8)).isEmpty());
}

TEST(ReadPlanner, IdenticalItemsGiveOneBlock)
{
    expectPlan(planReadBlocks(Items{{MemQ, "9", 4}, {MemQ, "9", 4}}.list, settingsWith(8)), {{MemQ, 8, 1}});
}

TEST(ReadPlanner, OpeningPieceMayExceedTheLimitByOneByte)
{
    // 64 bits from bit 3 (text "4"), W = 8: the one piece spans 9 bytes.
    expectPlan(planReadBlocks(Items{{MemM, "4", 64}}.list, settingsWith(8)), {{MemM, 0, 9}});
    // The cut is in whole limits of bits from the item's start; each piece opens
    // its block at the byte below it.
    expectPlan(planReadBlocks(Items{{MemM, "4", 70}}.list, settingsWith(8)), {{MemM, 0, 9}, {MemM, 64, 2}});
}

TEST(ReadPlanner, GapsAreReadWhenTheSpanFits)
{
    expectPlan(planReadBlocks(Items{{MemR, "1", 2}, {MemR, "7", 2}}.list, settingsWith(8)), {{MemR, 0, 8}});
    expectPlan(planReadBlocks(Items{{MemR, "1", 2}, {MemR, "8", 2}}.list, settingsWith(8)),
               {{MemR, 0, 2}, {MemR, 7, 2}});
}

TEST(ReadPlanner, RangesAreClippedToTheirArea)
{
    // %T holds 256 bits: a huge count plans the area once, not billions of pieces.
    expectPlan(planReadBlocks(Items{{MemT, "1", INT_MAX}}.list, settingsWith(32)), {{MemT, 0, 32}});
    expectPlan(planReadBlocks(Items{{MemR, "32760", INT_MAX}}.list, settingsWith(64)), {{MemR, 32759, 9}});
    EXPECT_TRUE(planReadBlocks(Items{{MemR, "32769", 1}}.list, settingsWith(8)).isEmpty());
    const QList<PlcVar> whole = planReadBlocks(Items{{MemR, "1", INT_MAX}}.list, settingsWith(1));
    EXPECT_EQ(whole.size(), 32768);
}

TEST(ReadPlanner, BlockSizeBelowOnePlansNothing)
{
    Items items{{MemR, "1", 10}};
    EXPECT_TRUE(planReadBlocks(items.list, settingsWith(0)).isEmpty());
    EXPECT_TRUE(planReadBlocks(items.list, settingsWith(-1)).isEmpty());
}

TEST(ReadPlanner, HugeBlockSizeDoesNotOverflow)
{
    expectPlan(planReadBlocks(Items{{MemM, "1", 10000}, {MemR, "1", 32768}}.list, settingsWith(INT_MAX)),
               {{MemM, 0, 1250}, {MemR, 0, 32768}});
}

namespace {

// The plan as the rule is written: every item cut into pieces of the limit,
// the pieces of each area sorted stably by address, then merged in area order.
QList<PlcVar> planByEveryPiece(const QList<ReadItem *> &items, int blockSize)
{
    struct Cut { qint64 address, length; const ReadItem *item; };
    const int order[] = {MemI, MemQ, MemM, MemS, MemSA, MemSB, MemSC, MemT, MemG, MemAI, MemAQ, MemR};
    QList<PlcVar> plan;
    for (int memType : order) {
        const qint64 granule = isBitMemType(memType) ? 8 : 1;
        const qint64 limit = granule * blockSize;
        std::vector<Cut> cuts;
        for (const ReadItem *item : items) {
            const int index = item->addressText.toInt() - 1;
            if (item->memType != memType || index < 0 || index >= areaCapacity(memType) || item->count < 1)
                continue;
            const qint64 count = std::min<qint64>(item->count, areaCapacity(memType) - index);
            for (qint64 at = 0; at < count; at += limit)
                cuts.push_back({index + at, std::min(limit, count - at), item});
        }
        std::stable_sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.address < b.address; });
        qint64 start = 0, units = 0;
        bool open = false;
        for (const Cut &c : cuts) {
            if (open && c.address < start + granule * units && c.address + c.length <= start + granule * units)
                continue;
            if (open && c.address + c.length - start <= limit) {
                units = (c.address + c.length - start + granule - 1) / granule;
                plan.last().count = int(units);
                continue;
            }
            PlcVar block;
            block.memType = memType;
            block.text1 = c.item->text1;
            block.text2 = c.item->addressText;
            start = c.address - c.address % granule;
            units = (c.address % granule + c.length + granule - 1) / granule;
            block.address = int(start);
            block.count = int(units);
            plan.append(block);
            open = true;
        }
    }
    return plan;
}

// Host items from (memType, first element counting from 1, count).
struct Screen {
    std::vector<std::unique_ptr<ReadItem>> records;
    QList<ReadItem *> list;
    void add(int memType, int first, int count)
    {
        auto r = std::make_unique<ReadItem>();
        r->memType = quint8(memType);
        r->addressText = QString::number(first);
        r->text1 = QStringLiteral("item%1").arg(records.size());
        r->count = count;
        list.append(r.get());
        records.push_back(std::move(r));
    }
};

void expectSamePlan(const Screen &screen, int blockSize, const char *what)
{
    const QList<PlcVar> plan = planReadBlocks(screen.list, settingsWith(blockSize));
    const QList<PlcVar> expected = planByEveryPiece(screen.list, blockSize);
    ASSERT_EQ(plan.size(), expected.size()) << what << ", blockSize " << blockSize;
    for (int i = 0; i < plan.size(); ++i) {
        const PlcVar &got = plan[i];
        const PlcVar &want = expected[i];
        ASSERT_TRUE(got.memType == want.memType && got.address == want.address && got.count == want.count
                    && got.text1 == want.text1 && got.text2 == want.text2)
            << what << ", blockSize " << blockSize << ", block " << i << ": got " << got.memType << '/'
            << got.address << '/' << got.count << ' ' << got.text1.toStdString() << ", want " << want.memType
            << '/' << want.address << '/' << want.count << ' ' << want.text1.toStdString();
    }
}

} // namespace

// Long ranges are merged without cutting them into every piece; the plan
// must be the one that cutting every piece gives.
TEST(ReadPlanner, SameAsCuttingEveryPiece)
{
    std::mt19937 random(20261230);
    auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int memTypes[] = {MemT, MemS, MemG, MemR, MemAI};
    for (int round = 0; round < 400; ++round) {
        Screen screen;
        const int blockSize = draw(1, 5);
        const int limitBits = 8 * blockSize;
        for (int n = draw(1, 30); n > 0; --n) {
            const int memType = memTypes[draw(0, 4)];
            const int unit = isBitMemType(memType) ? limitBits : blockSize;
            // Clustered starts, counts around whole multiples of the limit, some past the area's end.
            const int first = memType == MemR || memType == MemAI || memType == MemG ? draw(1, 40) : draw(1, 260);
            const int count = draw(0, 3) == 0 ? unit * draw(1, 6) : draw(1, 6 * unit + 3);
            screen.add(memType, first, count);
        }
        expectSamePlan(screen, blockSize, "random screen");
    }

    Screen wholeAreas; // every item reaching to the end of %M, from each start
    for (int first = 1; first <= 300; ++first)
        wholeAreas.add(MemM, first, 10000);
    for (int blockSize : {1, 2, 3, 16})
        expectSamePlan(wholeAreas, blockSize, "overlapping ranges to the end of %M");

    Screen sameRange; // one range many times, and shorter ones inside it
    for (int k = 0; k < 200; ++k)
        sameRange.add(MemR, 1 + k % 3, 1000 - k % 7);
    for (int blockSize : {1, 4, 7})
        expectSamePlan(sameRange, blockSize, "repeated ranges of %R");
}
