// The variable syntax of `snpx poll` and `snpx sim`.
#include "areaaddress.h"

#include <snpxdriver.h>

#include <gtest/gtest.h>

namespace {

// Checks the text forms of PLC addresses: a table of areas, ranges such as %R1:10 read by
// parseAreaRange, and assignments such as %R5=1,2 read by parseAreaAssignment. The area sets the
// limits for both parsers, since its capacity is also its highest address and its kind decides
// which values fit. Both return false on bad text and explain it in the error string.
TEST(AreaAddress, AreaTable)
{
    struct Case { int memType; const char *name; bool bits; int capacity; };
    // The last two rows are numbers that belong to no area; they must give an empty name, no bits
    // and capacity 0, not a read outside the table.
    const Case cases[] = {
        {MemI, "%I", true, 10000}, {MemQ, "%Q", true, 10000}, {MemM, "%M", true, 10000},
        {MemG, "%G", true, 7680},  {MemT, "%T", true, 256},   {MemS, "%S", true, 256},
        {MemSA, "%SA", true, 256}, {MemSB, "%SB", true, 256}, {MemSC, "%SC", true, 256},
        {MemAI, "%AI", false, 10001}, {MemAQ, "%AQ", false, 10001}, {MemR, "%R", false, 32768},
        {-1, "", false, 0}, {12, "", false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(areaName(c.memType), QLatin1String(c.name)) << c.memType;
        EXPECT_EQ(isBitArea(c.memType), c.bits) << c.memType;
        EXPECT_EQ(areaCapacity(c.memType), c.capacity) << c.memType;
    }
}

TEST(AreaAddress, GoodRanges)
{
    struct Case { const char *text; int memType; int address; int count; };
    // Addresses start at 1 and the count defaults to 1. A range may end exactly on the last
    // address: %R32761:8 covers 32761 to 32761 + 8 - 1 = 32768. Lower case and surrounding spaces
    // are accepted.
    const Case cases[] = {
        {"%R1", MemR, 1, 1},          {"%r1:10", MemR, 1, 10},       {"%R32768", MemR, 32768, 1},
        {"%R32761:8", MemR, 32761, 8}, {"%S5", MemS, 5, 1},           {"%SA5", MemSA, 5, 1},
        {"%sb256", MemSB, 256, 1},    {"%SC1:256", MemSC, 1, 256},    {"%AI10001", MemAI, 10001, 1},
        {"%aq7:3", MemAQ, 7, 3},      {"%I10000", MemI, 10000, 1},    {"%G7680", MemG, 7680, 1},
        {" %Q3 ", MemQ, 3, 1},        {"%M12", MemM, 12, 1},          {"%T9", MemT, 9, 1},
    };
    for (const Case &c : cases) {
        AreaRange range;
        QString error;
        ASSERT_TRUE(parseAreaRange(QLatin1String(c.text), &range, &error)) << c.text << ": " << error.toStdString();
        EXPECT_EQ(range.memType, c.memType) << c.text;
        EXPECT_EQ(range.address, c.address) << c.text;
        EXPECT_EQ(range.count, c.count) << c.text;
    }
}

TEST(AreaAddress, BadRangesExplainThemselves)
{
    struct Case { const char *text; const char *error; };
    // %R32768 alone is good, but with a count of 2 it would need 32769. All letters after the %
    // are taken as the area's name, so %SAB1 is an unknown %SAB and not %SA followed by rubbish. A
    // number too long for an integer must be refused as a bad address, not wrapped into a valid
    // one.
    const Case cases[] = {
        {"%X1:2", "unknown area '%X' in '%X1:2'"},
        {"%R0", "address 0 out of range for %R (1..32768)"},
        {"%R32769", "address 32769 out of range for %R (1..32768)"},
        {"%T257", "address 257 out of range for %T (1..256)"},
        {"%G7681", "address 7681 out of range for %G (1..7680)"},
        {"%R32768:2", "reaches past the end of %R"},
        {"%R1:0", "bad count '0'"},
        {"%R1:", "bad count ''"},
        {"%R1:x", "bad count 'x'"},
        {"%R1:-3", "bad count '-3'"},
        {"R1", "expected an area"},
        {"", "expected an area"},
        {"%", "unknown area '%'"},
        {"%R", "bad address ''"},
        {"%R-1", "bad address '-1'"},
        {"%R1.5", "bad address '1.5'"},
        {"%R99999999999999999999", "bad address"},
        {"%SAB1", "unknown area '%SAB'"},
    };
    for (const Case &c : cases) {
        AreaRange range;
        // 77 is no area's number, so finding it again after the call shows that a failed parse did
        // not write to the range.
        range.memType = 77;
        QString error;
        EXPECT_FALSE(parseAreaRange(QLatin1String(c.text), &range, &error)) << c.text;
        // Matches anywhere in the message, so the expected texts hold just the part that
        // identifies the mistake.
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.text << " -> " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.text;
        EXPECT_EQ(range.memType, 77) << "output touched on error: " << c.text;
    }
}

TEST(AreaAddress, GoodAssignments)
{
    struct Case { const char *text; int memType; int address; QVector<quint16> values; };
    // A word can be written signed or unsigned, so -1 and 65535 both give 0xFFFF. The number of
    // values acts as the count: %R32767=1,2 fills 32767 and 32768, the last two registers.
    const Case cases[] = {
        {"%R5=0x1234", MemR, 5, {0x1234}},
        {"%R5=1,2,3", MemR, 5, {1, 2, 3}},
        {"%Q3=1", MemQ, 3, {1}},
        {"%M1=0,1,1", MemM, 1, {0, 1, 1}},
        {"%R1=-1", MemR, 1, {0xFFFF}},
        {"%R1=65535", MemR, 1, {0xFFFF}},
        {"%ai2 = 7, 8", MemAI, 2, {7, 8}},
        {"%R32767=1,2", MemR, 32767, {1, 2}},
        {"%R1=0XfF", MemR, 1, {0xFF}},
    };
    for (const Case &c : cases) {
        AreaAssignment a;
        QString error;
        ASSERT_TRUE(parseAreaAssignment(QLatin1String(c.text), &a, &error)) << c.text << ": " << error.toStdString();
        EXPECT_EQ(a.memType, c.memType) << c.text;
        EXPECT_EQ(a.address, c.address) << c.text;
        EXPECT_EQ(a.values, c.values) << c.text;
    }
}

TEST(AreaAddress, BadAssignmentsExplainThemselves)
{
    struct Case { const char *text; const char *error; };
    // Every value of a bit area is checked, not just the first: in %Q3=0x1,5 the 0x1 is a valid 1
    // and the 5 is refused. Words stop at 65535 upwards, and -32769 is already too low. An empty
    // item between commas is an error, not a zero.
    const Case cases[] = {
        {"%Q3=2", "bit value must be 0 or 1"},
        {"%Q3=0x1,5", "bit value must be 0 or 1"},
        {"%R5", "expected AREA=VALUE"},
        {"%R5=", "bad value ''"},
        {"%R5=1,,2", "bad value ''"},
        {"%R5=abc", "bad value 'abc'"},
        {"%R5=0x", "bad value '0x'"},
        {"%R5=70000", "out of range for a word"},
        {"%R5=-32769", "out of range for a word"},
        {"%R32768=1,2", "reaches past the end of %R"},
        {"%X1=1", "unknown area '%X'"},
        {"%R0=1", "address 0 out of range for %R (1..32768)"},
        {"=1", "expected an area"},
    };
    for (const Case &c : cases) {
        AreaAssignment a;
        QString error;
        EXPECT_FALSE(parseAreaAssignment(QLatin1String(c.text), &a, &error)) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.text << " -> " << error.toStdString();
        // Values read before the mistake must not be left behind: %R5=1,,2 fails at its second
        // item and still has to return no values.
        EXPECT_TRUE(a.values.isEmpty()) << c.text;
    }
}

} // namespace
