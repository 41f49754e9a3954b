#include "addresstext.h"

#include <gtest/gtest.h>

TEST(AddressIndex, DecimalCountingFromOne)
{
    struct Case { const char *text; int index; };
    const Case cases[] = {
        {"1", 0}, {"100", 99}, {"32768", 32767}, {"0", -1}, {"-5", -1}, {"", -1}, {"abc", -1},
        {"12abc", -1}, {"0x10", -1}, {"99999999999", -1}, {"2147483647", 2147483646},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addressIndex(QString::fromLatin1(c.text)), c.index) << '"' << c.text << '"';
}
