#include "bcc.h"
#include "testbytes.h"

#include <gtest/gtest.h>

struct BccCase {
    const char *name;
    const char *bytes;
    quint8 expected;
};

inline void PrintTo(const BccCase &c, std::ostream *os) { *os << c.name; }

class BccTest : public ::testing::TestWithParam<BccCase> {};

TEST_P(BccTest, MatchesDocumentedValue)
{
    const QByteArray bytes = hexBytes(GetParam().bytes);
    EXPECT_EQ(computeBcc(bytes.constData(), quint16(bytes.size())), GetParam().expected);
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
    QByteArray bytes(300, '\0');
    quint32 seed = 12345;
    for (char &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 24);
    }
    for (int start = 0; start < 8; ++start) {
        for (int n = 0; start + n <= bytes.size(); ++n) {
            quint8 r = 0;
            for (int i = 0; i < n; ++i) {
                r ^= quint8(bytes[start + i]);
                r = quint8((r << 1) | (r >> 7));
            }
            ASSERT_EQ(computeBcc(bytes.constData() + start, quint16(n)), r) << "start " << start << " length " << n;
        }
    }
}
