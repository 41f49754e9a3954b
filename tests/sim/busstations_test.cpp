// Several simulated PLCs on one pty, as on a shared RS-485 bus: each answers
// only the byte-sum requests for its own station, from its own memory; a
// station nobody has gets no reply.
#include "simserver.h"
#include "simtesthelpers.h"

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// A byte-sum read of one %R word, addressed to `station`.
QByteArray readFor(int station)
{
    QByteArray f = sumFrame(0, MemR, 0, 1);
    f[4] = char(station);
    f.chop(1);
    f.append(char(testSum(f)));
    return f;
}

SimOptions stationOptions(int station)
{
    SimOptions o;
    o.sumFraming = true;
    o.station = station;
    return o;
}

} // namespace

TEST(BusStations, EachPlcAnswersOnlyItsOwnStation)
{
    std::vector<std::unique_ptr<PlcSimulator>> plcs;
    for (int station : {1, 2, 5}) {
        plcs.push_back(std::make_unique<PlcSimulator>(stationOptions(station)));
        plcs.back()->memory().setWord(MemR, 0, quint16(100 * station));
    }
    SimServer server(plcs[0].get());
    server.addStation(plcs[1].get());
    server.addStation(plcs[2].get());
    QString slave;
    QString error;
    ASSERT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const int fd = openSlave(slave);
    ASSERT_GE(fd, 0);

    const int replyLength = 15 + 2;
    for (int station : {5, 1, 2, 1}) {
        const QByteArray request = readFor(station);
        ASSERT_EQ(::write(fd, request.constData(), size_t(request.size())), request.size());
        const QByteArray reply = readBytes(fd, replyLength);
        ASSERT_TRUE(isReplyForm(reply, replyLength)) << "station " << station;
        const int value = quint8(reply[9]) | (quint8(reply[10]) << 8);
        EXPECT_EQ(value, 100 * station) << "station " << station;
    }
    // A station that is not on the bus: silence, and every PLC let it pass.
    const QByteArray absent = readFor(3);
    ASSERT_EQ(::write(fd, absent.constData(), size_t(absent.size())), absent.size());
    EXPECT_TRUE(readBytes(fd, 1, 200).isEmpty());
    server.stop();
    ::close(fd);

    EXPECT_EQ(plcs[0]->stats().reads, 2u);
    EXPECT_EQ(plcs[1]->stats().reads, 1u);
    EXPECT_EQ(plcs[2]->stats().reads, 1u);
    EXPECT_EQ(plcs[0]->stats().otherStations, 3u);
    EXPECT_EQ(plcs[2]->stats().otherStations, 4u);
    for (const auto &plc : plcs)
        EXPECT_EQ(plc->stats().badRequests, 0u);
}

TEST(BusStations, AWriteReachesOnlyItsStation)
{
    PlcSimulator one(stationOptions(1));
    PlcSimulator two(stationOptions(2));
    QByteArray write = sumFrame(1, MemR, 4, 1, hex("34 12"));
    write[4] = char(2);
    write.chop(1);
    write.append(char(testSum(write)));
    EXPECT_TRUE(one.feed(write).isEmpty());
    EXPECT_TRUE(isReplyForm(askOne(two, write), 15));
    EXPECT_EQ(one.memory().word(MemR, 4), 0);
    EXPECT_EQ(two.memory().word(MemR, 4), 0x1234);
}
