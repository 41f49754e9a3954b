// The host cycle against the simulated PLC with every fault kind on, for
// tens of thousands of exchanges, seeded. Once the faults stop, the image
// must come to equal the PLC's memory within a bounded number of exchanges,
// and every write queued after that must arrive. The test prints what the
// faults cost: give-ups, re-attaches, writes delivered and purged, and how
// often a single glitch after recovery gives a request up (the retry count
// carries across requests).
#include "simlink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Range {
    int memType;
    int first;  // counting from 0
    int count;
};
// What the screens poll; every write of the soak lands inside it.
const Range kPolled[] = {{MemR, 0, 240}, {MemM, 0, 160}, {MemAI, 100, 40}, {MemQ, 8, 64}};
constexpr quint32 kSeed = 20261230;

int envNumber(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

class Soak : public ::testing::Test {
protected:
    PlcSimulator simulator;
    ComInfo info{};
    SimLink link{simulator, info};
    std::vector<ReadItem> items;
    std::mt19937 random{kSeed};
    int planBlocks = 0;

    void SetUp() override
    {
        openLink(info, 32);
        for (const Range &r : kPolled) {
            ReadItem item;
            item.memType = quint8(r.memType);
            item.addressText = QString::number(r.first + 1);
            item.count = r.count;
            items.push_back(item);
        }
        QList<ReadItem *> list;
        for (ReadItem &item : items)
            list << &item;
        planBlocks = ReCreatReadVarList(&list);
        ASSERT_GT(planBlocks, 0);
    }

    static FaultRates everyFault()
    {
        FaultRates rates;
        rates.drop = 0.1;
        rates.corrupt = 0.1;
        rates.truncate = 0.1;
        rates.append = 0.1;
        rates.delay = 0.1;
        rates.rejectAttach = 0.2;
        return rates;
    }

    // The PLC's own logic changes its memory now and then.
    void plcStep()
    {
        const Range &r = kPolled[random() % 4];
        const int index = r.first + int(random() % quint32(r.count));
        if (isBitMemType(r.memType))
            simulator.memory().setBit(r.memType, index, random() & 1);
        else
            simulator.memory().setWord(r.memType, index, quint16(random()));
    }

    PlcVar writeRequest(int memType, int index, quint16 value)
    {
        PlcVar v;
        v.direction = 1;
        v.memType = memType;
        v.address = index;
        v.text2 = QString::number(index + 1);
        v.count = 1;
        v.station = 1;
        v.data = isBitMemType(memType) ? QByteArray(1, char(value & 1))
                                       : QByteArray().append(char(value & 0xFF)).append(char(value >> 8));
        return v;
    }

    void queueRandomWrite()
    {
        const Range &r = kPolled[random() % 2];  // %R words and %M bits
        PlcVar v = writeRequest(r.memType, r.first + int(random() % quint32(r.count)), quint16(random()));
        AddListWriteVar(&v, 0);
    }

    bool imageMatchesPlc()
    {
        for (const Range &r : kPolled) {
            QByteArray values;
            GetRegisterData(0, r.memType, QString::number(r.first + 1), 0, &values, r.count);
            for (int i = 0; i < r.count; ++i) {
                const int index = r.first + i;
                if (isBitMemType(r.memType)) {
                    if ((values.at(i) != 0) != simulator.memory().bit(r.memType, index))
                        return false;
                } else {
                    const quint16 image = quint16(quint8(values.at(2 * i)) | (quint8(values.at(2 * i + 1)) << 8));
                    if (image != simulator.memory().word(r.memType, index))
                        return false;
                }
            }
        }
        return true;
    }

    // Clean exchanges until the image equals the PLC; the number it took, or -1 past `limit`.
    int recover(int limit)
    {
        for (int n = 0; n <= limit; ++n) {
            if (info.readCycleDone == 1 && imageMatchesPlc())
                return n;
            link.exchange();
        }
        return -1;
    }
};

TEST_F(Soak, FaultsEverywhereThenTheLinkRecoversAndDeliversEveryWrite)
{
    const int exchanges = envNumber("SNPX_SOAK_EXCHANGES", 30000);
    // A full pass over the plan, with room for the writes and the attach queued in front of it.
    const int recoveryBound = 4 * planBlocks + 64;

    link.setFaults(everyFault(), kSeed);
    for (int n = 0; n < exchanges; ++n) {
        if (random() % 4 == 0)
            queueRandomWrite();
        if (random() % 8 == 0)
            plcStep();
        link.exchange();
    }
    const LinkCounts faulty = link.counts();

    link.setFaults(FaultRates(), kSeed);
    const int recoveredAfter = recover(recoveryBound);
    EXPECT_GE(recoveredAfter, 0) << "the image did not come to equal the PLC within " << recoveryBound
                                 << " clean exchanges";

    // Writes queued after recovery all arrive: distinct elements, checked at the PLC.
    struct Expected { int memType, index; quint16 value; };
    std::vector<Expected> expected;
    for (int i = 0; i < 200; ++i) {
        const Range &r = kPolled[i % 2];
        const int index = r.first + (i / 2) % r.count;
        const quint16 value = isBitMemType(r.memType) ? quint16(!simulator.memory().bit(r.memType, index))
                                                      : quint16(random());
        expected.push_back({r.memType, index, value});
        PlcVar v = writeRequest(r.memType, index, value);
        AddListWriteVar(&v, 0);
    }
    const quint64 deliveredBefore = link.counts().writesDelivered;
    for (int n = 0; n < 2000 && AddListWriteVar(nullptr, 0) > 0; ++n)
        link.exchange();
    EXPECT_EQ(AddListWriteVar(nullptr, 0), 0);
    EXPECT_EQ(link.counts().writesDelivered - deliveredBefore, expected.size());
    int arrived = 0;
    for (const Expected &e : expected) {
        const quint16 atPlc = isBitMemType(e.memType) ? quint16(simulator.memory().bit(e.memType, e.index))
                                                      : simulator.memory().word(e.memType, e.index);
        arrived += atPlc == e.value;
    }
    EXPECT_EQ(arrived, int(expected.size()));

    // One glitch after recovery: does it give a request up? Rounds of faults,
    // recovery, then a single faulted reply of each kind in turn.
    const FaultInjector::Kind glitches[] = {FaultInjector::Drop, FaultInjector::Corrupt, FaultInjector::Truncate,
                                            FaultInjector::Append, FaultInjector::Delay};
    int glitchRounds[7] = {}, glitchGiveUps[7] = {};
    const int rounds = envNumber("SNPX_SOAK_GLITCH_ROUNDS", 60);
    for (int round = 0; round < rounds; ++round) {
        link.setFaults(everyFault(), kSeed + quint32(round));
        for (int n = 0; n < 200; ++n)
            link.exchange();
        link.setFaults(FaultRates(), kSeed);
        ASSERT_GE(recover(recoveryBound), 0);
        const FaultInjector::Kind kind = glitches[round % 5];
        Exchange e;
        do { // the glitch hits a list request, not an attach
            link.forceNextFault(kind);
            ASSERT_TRUE(link.exchange(&e));
        } while (e.attach);
        ++glitchRounds[kind];
        glitchGiveUps[kind] += e.givenUp();
    }

    const LinkCounts &total = link.counts();
    std::printf("soak: %d faulty exchanges (seed %u), %llu in all\n", exchanges, kSeed,
                static_cast<unsigned long long>(total.exchanges));
    std::printf("soak: faults in the faulty phase:");
    for (int k = 1; k < 7; ++k)
        std::printf(" %s %llu", SimLink::faultName(k), static_cast<unsigned long long>(faulty.faults[size_t(k)]));
    std::printf("\nsoak: faulty phase: %llu give-ups, %llu attaches accepted, %llu writes delivered, "
                "%llu queued writes purged by a give-up\n",
                static_cast<unsigned long long>(faulty.giveUps), static_cast<unsigned long long>(faulty.attaches),
                static_cast<unsigned long long>(faulty.writesDelivered),
                static_cast<unsigned long long>(faulty.writesPurged));
    std::printf("soak: image equal to the PLC %d clean exchanges after the faults stopped (bound %d); "
                "%d of %zu writes queued after recovery arrived\n",
                recoveredAfter, recoveryBound, arrived, expected.size());
    std::printf("soak: one glitch after recovery gave its request up:");
    for (FaultInjector::Kind k : glitches)
        std::printf(" %s %d/%d", SimLink::faultName(k), glitchGiveUps[k], glitchRounds[k]);
    std::printf("\n");
    EXPECT_GT(faulty.giveUps, 0u);
    EXPECT_GT(faulty.attaches, 1u);
}

} // namespace
