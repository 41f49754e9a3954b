#include "cyclicplan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PlcVar entry(int address)
{
    PlcVar v;
    v.memType = MemR;
    v.address = address;
    return v;
}

// The addresses in polling order, read by turning the plan once round.
std::vector<int> pollingOrder(CyclicPlan &plan)
{
    std::vector<int> order;
    for (int i = 0; i < plan.size(); ++i) {
        order.push_back(plan.head().address);
        plan.rotate();
    }
    return order;
}

} // namespace

TEST(CyclicPlan, TurnsAndTakesNewEntriesAtTheTail)
{
    struct Case {
        const char *what;
        int turnsBeforeAppend;
        std::vector<int> order; // from the head after the append
    };
    // Plan 0, 1, 2; after some turns an entry 9 is appended.
    const Case cases[] = {
        {"before any turn", 0, {0, 1, 2, 9}},
        {"after one turn", 1, {1, 2, 0, 9}},
        {"after two turns", 2, {2, 0, 1, 9}},
        {"after a whole round", 3, {0, 1, 2, 9}},
        {"after four turns", 4, {1, 2, 0, 9}},
    };
    for (const Case &c : cases) {
        CyclicPlan plan;
        QList<PlcVar> entries{entry(0), entry(1), entry(2)};
        plan.replace(entries);
        for (int i = 0; i < c.turnsBeforeAppend; ++i)
            plan.rotate();
        plan.append(entry(9));
        EXPECT_EQ(pollingOrder(plan), c.order) << c.what;
        EXPECT_EQ(pollingOrder(plan), c.order) << c.what << ", second round";
    }
}

TEST(CyclicPlan, ReplacingStartsAtTheNewFirstEntry)
{
    CyclicPlan plan;
    plan.append(entry(5));
    plan.append(entry(6));
    plan.rotate();
    QList<PlcVar> next{entry(7), entry(8)};
    plan.replace(next);
    EXPECT_EQ(pollingOrder(plan), (std::vector<int>{7, 8}));
    EXPECT_EQ(next.size(), 2); // the old entries come back to be destroyed by the caller

    QList<PlcVar> none;
    plan.replace(none);
    EXPECT_TRUE(plan.isEmpty());
    plan.append(entry(1)); // an emptied plan starts again from its first entry
    plan.rotate();
    EXPECT_EQ(plan.head().address, 1);
}

TEST(CyclicPlan, OnlyAReplacementChangesTheGeneration)
{
    CyclicPlan plan;
    const quint32 start = plan.generation();
    plan.append(entry(1));
    plan.append(entry(2));
    plan.rotate();
    EXPECT_EQ(plan.generation(), start);
    QList<PlcVar> same{entry(2), entry(1)};
    plan.replace(same); // even by equal entries
    EXPECT_NE(plan.generation(), start);
    const quint32 replaced = plan.generation();
    QList<PlcVar> none;
    plan.replace(none);
    EXPECT_NE(plan.generation(), replaced);
}
