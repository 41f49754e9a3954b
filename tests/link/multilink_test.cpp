// Several links in one process, each with its own copy of the driver, each
// against a simulated PLC of its own: what one link reads, writes and suffers
// never reaches another.
#include "plcbench.h"

#include "snpxdriver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using snpx::Area;
using snpx::Link;
using snpx::WriteResult;

// A plant of `count` PLCs and a link to each.
struct Plant {
    explicit Plant(int count, const SimOptions &options = SimOptions())
    {
        for (int i = 0; i < count; ++i) {
            plcs.push_back(std::make_unique<SimulatedPlc>(options));
            links.push_back(std::make_unique<WatchedLink>());
        }
    }
    void start()
    {
        for (size_t i = 0; i < plcs.size(); ++i) {
            QString error;
            ASSERT_TRUE(plcs[i]->start(&error)) << error.toStdString();
            links[i]->useLine(plcs[i]->pty);
        }
    }
    std::vector<std::unique_ptr<SimulatedPlc>> plcs;
    std::vector<std::unique_ptr<WatchedLink>> links;
};

// The link's copies of the driver the process has mapped now.
QSet<QString> mappedDriverCopies()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> out;
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(at)).remove(QStringLiteral(" (deleted)"));
        if (path.contains(QStringLiteral("/snpxlink-")) && path.contains(QStringLiteral("snpxdriver")))
            out.insert(path);
    }
    return out;
}

bool seesPlc(const WatchedLink &w, SimulatedPlc &plc, const snpx::Range &r)
{
    return w.lastValues(r) == plcWords(plc.plc, r);
}

} // namespace

TEST(Links, TwoWithTheirOwnStationsAndPlansKeepToTheirOwnPlc)
{
    Plant plant(2);
    PlcMemory &first = plant.plcs[0]->plc.memory();
    PlcMemory &second = plant.plcs[1]->plc.memory();
    for (int i = 0; i < 10; ++i) {
        first.setWord(MemR, i, quint16(100 + i));
        second.setWord(MemR, i, quint16(900 + i));
    }
    for (int i = 0; i < 4; ++i)
        second.setWord(MemAI, i, quint16(2000 + i));
    first.setBit(MemM, 2, true);
    second.setBit(MemQ, 5, true);
    for (int i = 0; i < 3; ++i) {
        first.setWord(MemR, 299 + i, quint16(1 + i));
        second.setWord(MemR, 299 + i, quint16(7 + i));
    }
    plant.start();
    Link &a = plant.links[0]->link;
    Link &b = plant.links[1]->link;
    a.setStation(1);
    a.setVariables({range("%R1:10"), range("%M1:16")});
    b.setStation(2);
    b.setBlockSize(8);
    b.setVariables({range("%AI1:4"), range("%Q1:8"), range("%R1:10")});
    ASSERT_TRUE(a.open()) << a.errorString().toStdString();
    ASSERT_TRUE(b.open()) << b.errorString().toStdString();

    WatchedLink &wa = *plant.links[0];
    WatchedLink &wb = *plant.links[1];
    SimulatedPlc &pa = *plant.plcs[0];
    SimulatedPlc &pb = *plant.plcs[1];
    ASSERT_TRUE(waitUntil([&] {
        return seesPlc(wa, pa, range("%R1:10")) && seesPlc(wa, pa, range("%M1:16")) && seesPlc(wb, pb, range("%AI1:4"))
            && seesPlc(wb, pb, range("%Q1:8")) && seesPlc(wb, pb, range("%R1:10"));
    }));
    EXPECT_EQ(a.values(range("%R1:2")), (QVector<quint16>{100, 101}));
    EXPECT_EQ(b.values(range("%R1:2")), (QVector<quint16>{900, 901}));

    // A write goes to its own link's PLC only.
    const int onA = a.write(Area::R, 50, 0x1234);
    const int onB = b.write(Area::Q, 20, 1);
    ASSERT_TRUE(waitUntil([&] { return wa.write(onA) && wb.write(onB); }));
    EXPECT_TRUE(wa.write(onA)->delivered()) << wa.write(onA)->reason.toStdString();
    EXPECT_TRUE(wb.write(onB)->delivered()) << wb.write(onB)->reason.toStdString();
    EXPECT_EQ(first.word(MemR, 49), 0x1234);
    EXPECT_EQ(second.word(MemR, 49), 0);
    EXPECT_TRUE(second.bit(MemQ, 19));
    EXPECT_FALSE(first.bit(MemQ, 19));
    EXPECT_EQ(pa.plc.stats().writes, 1u);
    EXPECT_EQ(pb.plc.stats().writes, 1u);
    EXPECT_TRUE(wb.writes.size() == 1 && wa.writes.size() == 1);

    // A one-shot read outside the plan reads the link's own PLC.
    const int once = b.readOnce(range("%R300:3"));
    ASSERT_TRUE(waitUntil([&] { return wb.read(once) != nullptr; }));
    EXPECT_TRUE(wb.read(once)->ok) << wb.read(once)->reason.toStdString();
    EXPECT_EQ(wb.read(once)->values, (QVector<quint16>{7, 8, 9}));
    EXPECT_TRUE(wa.reads.isEmpty());

    // A change in one PLC shows on its link, and the other's values stay.
    first.setWord(MemR, 2, 4242);
    ASSERT_TRUE(waitUntil([&] { return wa.lastValues(range("%R1:10")).value(2) == 4242; }));
    EXPECT_EQ(wb.lastValues(range("%R1:10")).value(2), 902);
    a.close();
    b.close();
    EXPECT_EQ(wa.states.last(), Link::State::Closed);
    EXPECT_EQ(wb.states.last(), Link::State::Closed);
}

TEST(Links, EightEachOnACopyOfTheDriverOfItsOwn)
{
    constexpr int count = 8;
    Plant plant(count);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k)
            plant.plcs[i]->plc.memory().setWord(MemR, k, quint16(1000 * i + k));
    }
    plant.start();
    const QSet<QString> before = mappedDriverCopies();
    for (auto &w : plant.links) {
        w->link.setVariables({range("%R1:4")});
        ASSERT_TRUE(w->link.open()) << w->link.errorString().toStdString();
    }
    const QSet<QString> copies = mappedDriverCopies() - before;
    EXPECT_EQ(copies.size(), count);
    for (const QString &copy : copies)
        EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();

    QVector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.append(plant.links[i]->link.write(Area::R, 10, QVector<quint16>{quint16(i + 1), quint16(50 + i)}));
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < count; ++i) {
            if (!plant.links[i]->write(ids[i]) || !seesPlc(*plant.links[i], *plant.plcs[i], range("%R1:4")))
                return false;
        }
        return true;
    }));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(plant.links[i]->write(ids[i])->delivered());
        EXPECT_EQ(plant.plcs[i]->plc.memory().word(MemR, 9), i + 1);
        EXPECT_EQ(plant.plcs[i]->plc.memory().word(MemR, 10), 50 + i);
        EXPECT_EQ(plant.plcs[i]->plc.stats().writes, 1u);
        EXPECT_EQ(plant.links[i]->lastValues(range("%R1:4")).value(1), 1000 * i + 1);
    }

    for (auto &w : plant.links)
        w->link.close();
    EXPECT_TRUE((mappedDriverCopies() - before).isEmpty());
    for (const QString &copy : copies) {
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath())) << copy.toStdString();
    }
}

TEST(Links, GiveUpsOnOneLeaveTheOthersPollingClean)
{
    Plant plant(3);
    // Never answers; in byte-sum framing, which has no attach, so its requests are given up.
    plant.plcs[0]->plc.setOptions([] {
        SimOptions silent;
        silent.sumFraming = true;
        silent.faults.drop = 1.0;
        return silent;
    }());
    plant.links[0]->link.setFraming(snpx::Framing::ByteSum);
    for (int i = 1; i < 3; ++i)
        plant.plcs[i]->plc.memory().setWord(MemR, 0, quint16(i));
    plant.start();
    for (auto &w : plant.links) {
        w->link.setVariables({range("%R1:8")});
        ASSERT_TRUE(w->link.open());
    }
    WatchedLink &silent = *plant.links[0];
    const int lost = silent.link.write(Area::R, 5, 77);
    const int kept = plant.links[1]->link.write(Area::R, 5, 78);
    // The others poll on at their own pace while the silent one gives its requests up,
    // one after another: each give-up waits out three reply timeouts, in which a link
    // that had to wait for it would finish a cycle or two, and one on its own hundreds.
    ASSERT_TRUE(waitUntil([&] { return silent.link.figures().giveUps >= 1; }));
    const quint64 firstGiveUp = silent.link.figures().giveUps;
    QVector<quint64> atFirst;
    for (int i = 1; i < 3; ++i)
        atFirst.append(plant.links[i]->cyclesSeen);
    ASSERT_TRUE(waitUntil([&] { return silent.link.figures().giveUps >= firstGiveUp + 3 && silent.write(lost); }));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        QCoreApplication::processEvents();
        EXPECT_GE(plant.links[i]->cyclesSeen - atFirst[i - 1], 3u * 10u);
    }
    EXPECT_FALSE(silent.write(lost)->delivered());
    EXPECT_FALSE(silent.write(lost)->reason.isEmpty());
    EXPECT_EQ(silent.link.figures().readCycles, 0u);
    ASSERT_TRUE(plant.links[1]->write(kept));
    EXPECT_TRUE(plant.links[1]->write(kept)->delivered());
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const snpx::Figures f = plant.links[i]->link.figures();
        EXPECT_EQ(f.retries, 0u);
        EXPECT_EQ(f.giveUps, 0u);
        EXPECT_EQ(f.goodReplies, f.exchanges);
        EXPECT_TRUE(f.lastError.isEmpty()) << f.lastError.toStdString();
        EXPECT_EQ(plant.links[i]->lastValues(range("%R1:8")).value(0), i);
        EXPECT_EQ(plant.plcs[i]->plc.memory().word(MemR, 4), i == 1 ? 78 : 0);
    }
    EXPECT_EQ(plant.plcs[0]->plc.memory().word(MemR, 4), 0);
}

TEST(Links, ALineThatDiesFailsItsLinkAloneAndOpensAgain)
{
    Plant plant(3);
    for (int i = 0; i < 3; ++i)
        plant.plcs[i]->plc.memory().setWord(MemR, 0, quint16(10 + i));
    plant.start();
    for (auto &w : plant.links) {
        w->link.setVariables({range("%R1:4")});
        ASSERT_TRUE(w->link.open());
    }
    for (auto &w : plant.links)
        ASSERT_TRUE(w->waitCycles(3));

    WatchedLink &dying = *plant.links[0];
    const QSet<QString> whileUp = mappedDriverCopies();
    plant.plcs[0]->hangUp();
    ASSERT_TRUE(waitUntil([&] { return !dying.states.isEmpty() && dying.states.last() == Link::State::Failed; }));
    EXPECT_EQ(dying.link.state(), Link::State::Failed);
    EXPECT_FALSE(dying.link.errorString().isEmpty());
    // The failed link's copy of the driver is unloaded and removed; the others' stay.
    const QSet<QString> released = whileUp - mappedDriverCopies();
    EXPECT_EQ(released.size(), 1);
    EXPECT_EQ(mappedDriverCopies().size(), whileUp.size() - 1);
    for (const QString &copy : released)
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath())) << copy.toStdString();
    const int late = dying.link.write(Area::R, 3, 5);
    ASSERT_TRUE(waitUntil([&] { return dying.write(late) != nullptr; }));
    EXPECT_EQ(dying.write(late)->end, WriteResult::End::Refused);

    // The others never noticed.
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(plant.links[i]->waitCycles(20));
        EXPECT_EQ(plant.links[i]->link.state(), Link::State::Polling);
        EXPECT_FALSE(plant.links[i]->states.contains(Link::State::Failed));
    }

    // The line comes back (a new PLC end): the link opens again on it, with a fresh driver.
    SimulatedPlc restored;
    restored.plc.memory().setWord(MemR, 0, 99);
    QString error;
    ASSERT_TRUE(restored.start(&error)) << error.toStdString();
    dying.useLine(restored.pty);
    const quint64 othersBefore = plant.links[1]->cyclesSeen;
    ASSERT_TRUE(dying.link.open()) << dying.link.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return dying.lastValues(range("%R1:4")).value(0) == 99; }));
    const int again = dying.link.write(Area::R, 3, 6);
    ASSERT_TRUE(waitUntil([&] { return dying.write(again) != nullptr; }));
    EXPECT_TRUE(dying.write(again)->delivered());
    EXPECT_EQ(restored.plc.memory().word(MemR, 2), 6);
    EXPECT_GT(plant.links[1]->cyclesSeen, othersBefore);
    EXPECT_EQ(plant.links[1]->lastValues(range("%R1:4")).value(0), 11);
}

// A link set to reconnect, on a port path that is a link to its PLC's pty as
// a device node would be: the PLC's end goes away and comes back at the same
// path, and the link polls again by itself while the others never stopped.
TEST(Links, ALineRemovedAndRestoredRecoversByItselfWhileTheOthersPollOn)
{
    Plant plant(3);
    for (int i = 0; i < 3; ++i)
        plant.plcs[i]->plc.memory().setWord(MemR, 0, quint16(20 + i));
    plant.start();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("ttyPLC0"));
    ASSERT_TRUE(QFile::link(plant.plcs[0]->pty, port));
    WatchedLink &moving = *plant.links[0];
    moving.useLine(port);
    moving.link.setReconnect(true);
    for (auto &w : plant.links) {
        w->link.setVariables({range("%R1:4")});
        ASSERT_TRUE(w->link.open()) << w->link.errorString().toStdString();
    }
    for (auto &w : plant.links)
        ASSERT_TRUE(w->waitCycles(3));

    // Unplugged: the path leads nowhere, then the port's end is gone. The path goes first, so that
    // a retry can never open the pty number the system hands to another program meanwhile.
    ASSERT_TRUE(QFile::remove(port));
    plant.plcs[0]->hangUp();
    ASSERT_TRUE(waitUntil([&] { return moving.link.state() == Link::State::Reconnecting; }));
    QVector<quint64> othersAtOutage;
    for (int i = 1; i < 3; ++i)
        othersAtOutage.append(plant.links[i]->cyclesSeen);
    const int heldBack = moving.link.write(Area::R, 3, 7);
    // The others go on polling while it is down: counted in cycles, not timed.
    for (int i = 1; i < 3; ++i)
        ASSERT_TRUE(plant.links[i]->waitCycles(20));
    EXPECT_EQ(moving.link.state(), Link::State::Reconnecting);
    EXPECT_FALSE(moving.states.contains(Link::State::Failed));

    // Plugged in again: a new PLC end at the same path.
    SimulatedPlc restored;
    restored.plc.memory().setWord(MemR, 0, 77);
    QString error;
    ASSERT_TRUE(restored.start(&error)) << error.toStdString();
    ASSERT_TRUE(QFile::link(restored.pty, port));
    ASSERT_TRUE(waitUntil([&] { return moving.lastValues(range("%R1:4")).value(0) == 77; }));
    EXPECT_EQ(moving.link.state(), Link::State::Polling);
    // The write queued while the line was down waited for it and went to the PLC now there.
    ASSERT_TRUE(waitUntil([&] { return moving.write(heldBack) != nullptr; }));
    EXPECT_TRUE(moving.write(heldBack)->delivered()) << moving.write(heldBack)->reason.toStdString();
    EXPECT_EQ(restored.plc.memory().word(MemR, 2), 7);
    const int after = moving.link.write(Area::R, 4, 8);
    ASSERT_TRUE(waitUntil([&] { return moving.write(after) != nullptr; }));
    EXPECT_TRUE(moving.write(after)->delivered()) << moving.write(after)->reason.toStdString();
    EXPECT_EQ(restored.plc.memory().word(MemR, 3), 8);

    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const snpx::Figures f = plant.links[i]->link.figures();
        EXPECT_GE(plant.links[i]->cyclesSeen, othersAtOutage[i - 1] + 20);
        EXPECT_EQ(f.retries, 0u);
        EXPECT_EQ(f.giveUps, 0u);
        EXPECT_EQ(f.goodReplies, f.exchanges);
        EXPECT_FALSE(plant.links[i]->states.contains(Link::State::Reconnecting));
        EXPECT_EQ(plant.links[i]->lastValues(range("%R1:4")).value(0), 20 + i);
    }
}
