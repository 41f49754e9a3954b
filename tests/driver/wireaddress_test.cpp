// A request reaches the wire at exactly the element it names, or not at all:
// an address that its field cannot carry in that field's unit is refused on
// every path, never cut to its low bits.
#include "testhost.h"

#include <gtest/gtest.h>

namespace {

enum class Kind { Bits, Words };
enum class Direction { Write, Read };

struct AddressCase {
    int sumFraming;
    Kind kind;
    Direction direction;
    int address;
    qint64 onWire; // the address field as sent; -1: refused
};

// SNP-X: bytes 12-13, low byte first. Byte-sum: bytes 7-10, high byte first.
qint64 addressField(const SendFrame &frame, int sumFraming)
{
    const QByteArray &b = frame.bytes;
    if (sumFraming == 0)
        return quint8(b[12]) | quint8(b[13]) << 8;
    return qint64(quint8(b[7])) << 24 | quint8(b[8]) << 16 | quint8(b[9]) << 8 | quint8(b[10]);
}

std::vector<int> memTypesOf(Kind kind)
{
    return kind == Kind::Bits ? std::vector<int>{MemI, MemQ, MemM, MemG, MemT, MemS, MemSA, MemSB, MemSC}
                              : std::vector<int>{MemAI, MemAQ, MemR};
}

const char *nameOf(const AddressCase &c)
{
    return c.direction == Direction::Write ? "write" : "read";
}

} // namespace

TEST(WireAddress, BoundaryAddressesPerMemoryTypeAndFraming)
{
    const AddressCase cases[] = {
        // SNP-X bit write: the bit number goes in the field.
        {0, Kind::Bits, Direction::Write, 65535, 65535},
        {0, Kind::Bits, Direction::Write, 65536, -1},
        {0, Kind::Bits, Direction::Write, 65545, -1},
        {0, Kind::Bits, Direction::Write, -1, -1},
        // SNP-X word write and read: the word index.
        {0, Kind::Words, Direction::Write, 65535, 65535},
        {0, Kind::Words, Direction::Write, 65540, -1},
        {0, Kind::Words, Direction::Write, -1, -1},
        {0, Kind::Words, Direction::Read, 65535, 65535},
        {0, Kind::Words, Direction::Read, 65536, -1},
        {0, Kind::Words, Direction::Read, -1, -1},
        // SNP-X byte read of bit memory: the byte offset, address / 8.
        {0, Kind::Bits, Direction::Read, 65536, 8192},
        {0, Kind::Bits, Direction::Read, 524280, 65535},
        {0, Kind::Bits, Direction::Read, 524288, -1},
        {0, Kind::Bits, Direction::Read, -1, -1},
        {0, Kind::Bits, Direction::Read, -8, -1},
        // Byte-sum: a 32-bit field that carries any address from 0 on.
        {1, Kind::Bits, Direction::Write, 65536, 65536},
        {1, Kind::Bits, Direction::Write, -1, -1},
        {1, Kind::Words, Direction::Write, 65536, 65536},
        {1, Kind::Words, Direction::Write, -1, -1},
        {1, Kind::Bits, Direction::Read, 524288, 524288},
        {1, Kind::Bits, Direction::Read, -1, -1},
        {1, Kind::Words, Direction::Read, 65536, 65536},
        {1, Kind::Words, Direction::Read, -1, -1},
    };

    TestHost host;
    host.registerCallback();
    host.attach();
    QList<ReadItem *> noItems;
    for (const AddressCase &c : cases) {
        host.info.sumFraming = c.sumFraming;
        for (int memType : memTypesOf(c.kind)) {
            const bool write = c.direction == Direction::Write;
            // Reads come as cyclic blocks and as direct one-shot reads.
            for (bool cyclic : write ? std::vector<bool>{false} : std::vector<bool>{true, false}) {
                SCOPED_TRACE(testing::Message() << (c.sumFraming ? "byte-sum " : "SNP-X ") << nameOf(c)
                                                << (cyclic ? " cyclic" : "") << " memType " << memType
                                                << " address " << c.address);
                ASSERT_EQ(host.frame(), nullptr); // idle, with both bursts reset
                PlcVar v = hostRequest(memType, "1", 1, write ? 1 : 0, write ? hexBytes("01 00") : QByteArray());
                v.address = c.address;
                v.hostId0 = 5;
                v.hostId1 = memType;
                TestHost::notifications.clear();
                if (write)
                    EXPECT_EQ(AddListWriteVar(&v, 0), c.onWire < 0 ? 0 : 1);
                else if (cyclic)
                    AddListReadVar(&v);
                else
                    AddListOnceReadVar(&v, 1);

                SendFrame *f = host.frame();
                if (c.onWire < 0) {
                    EXPECT_EQ(f, nullptr);
                    // A refused one-shot read is retired as a failed read.
                    if (!write && !cyclic) {
                        ASSERT_EQ(TestHost::notifications.size(), 1u);
                        EXPECT_EQ(TestHost::notifications[0], (Notification{77, 5, memType, 2}));
                    }
                } else {
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(addressField(*f, c.sumFraming), c.onWire);
                    EXPECT_EQ(f->var.address, c.address);
                    EXPECT_EQ(host.answerGood()->result, 1);
                }
                ReCreatReadVarList(&noItems); // drops the cyclic block, if any
            }
        }
    }
}
