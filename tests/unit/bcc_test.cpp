#include "bcc.h"
#include "testbytes.h"

#include <gtest/gtest.h>

struct BccCase {
    const char *name;
    const char *bytes;
    quint8 expected;
};

inline void PrintTo(const BccCase &c, std::ostream *os) { *os << c.name; }

namespace {

// The rule as written: XOR, then rotate left, one byte at a time.
quint8 referenceBcc(const char *bytes, int n)
{
    quint8 r = 0;
    for (int i = 0; i < n; ++i) {
        r ^= quint8(bytes[i]);
        r = quint8((r << 1) | (r >> 7));
    }
    return r;
}

QByteArray noise(int size)
{
    QByteArray bytes(size, '\0');
    quint32 seed = 12345;
    for (char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 24);
    }
    return bytes;
}

} // namespace

class BccTest : public ::testing::TestWithParam<BccCase> {};

TEST_P(BccTest, MatchesDocumentedValue)
{
    const QByteArray bytes = hexBytes(GetParam().bytes);
    EXPECT_EQ(computeBcc(bytes.constData(), bytes.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BccTest,
    ::testing::Values(BccCase{"empty", "", 0x00}, BccCase{"abc", "61 62 63", 0x44},
                      BccCase{"attach", "1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00", 0x79},
                      BccCase{"rotateCarriesBit7", "80", 0x01}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bcc, CoversOnlyTheFirstNBytes)
{
    const QByteArray bytes = hexBytes("61 62 63 FF FF");
    EXPECT_EQ(computeBcc(bytes.constData(), 3), 0x44);
}

TEST(Bcc, EqualsXorThenRotateForEveryLength)
{
    // The byte-at-a-time rule, against every length a message can have and
    // starts at every offset within eight bytes.
    const QByteArray bytes = noise(300);
    for (int start = 0; start < 8; ++start) {
        for (int n = 0; start + n <= bytes.size(); ++n)
            ASSERT_EQ(computeBcc(bytes.constData() + start, n), referenceBcc(bytes.constData() + start, n))
                << "start " << start << " length " << n;
    }
}

TEST(Bcc, CountsEveryBytePastSixteenBits)
{
    // The reply to a read of all of %R is 65551 bytes: its check covers 65550,
    // which a 16-bit count would cut to 14.
    const QByteArray bytes = noise(65551 + 8);
    for (int n : {65535, 65536, 65537, 65550, 65551 + 8})
        EXPECT_EQ(computeBcc(bytes.constData(), n), referenceBcc(bytes.constData(), n)) << "length " << n;
    EXPECT_EQ(computeBcc(bytes.constData(), -1), 0);
}
