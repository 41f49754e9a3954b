// The `--faults` list.
#include "faultlist.h"

#include <gtest/gtest.h>

namespace {

TEST(FaultList, NamedKindsAreSetAndOthersKept)
{
    FaultRates rates;
    // The list below does not name this kind, so its rate must come through parsing unchanged.
    rates.append = 0.25;
    QString error;
    ASSERT_TRUE(parseFaultList(QStringLiteral("drop=0.1,corrupt=0.05,truncate=1,delay=0,reject-attach=0.5"), &rates, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(rates.drop, 0.1);
    EXPECT_DOUBLE_EQ(rates.corrupt, 0.05);
    EXPECT_DOUBLE_EQ(rates.truncate, 1.0);
    EXPECT_DOUBLE_EQ(rates.append, 0.25);
    EXPECT_DOUBLE_EQ(rates.delay, 0.0);
    EXPECT_DOUBLE_EQ(rates.rejectAttach, 0.5);
}

TEST(FaultList, BadListsAreRefusedWithoutChangingTheRates)
{
    // The entry "drop=0.1,jam=0.2" starts with a valid pair, so no rate may be stored until the
    // whole list has parsed. NaN compares false with both bounds, so a plain check for below 0 or
    // above 1 would let it through.
    const char *const cases[] = {"", ",", "drop=2", "drop=-0.1", "drop", "drop=", "drop=x", "jam=0.1",
                                 "drop=0.1,jam=0.2", "drop=nan", "drop=0.1;corrupt=0.2"};
    for (const char *text : cases) {
        FaultRates rates;
        rates.drop = 0.3;
        QString error;
        EXPECT_FALSE(parseFaultList(QLatin1String(text), &rates, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_DOUBLE_EQ(rates.drop, 0.3) << text;
    }
}

TEST(FaultRatesText, ParsesOneRateOrNamedKinds)
{
    FaultRates rates;
    QString error;
    // A bare number names no kind and sets drop, reject-attach and delay alike.
    ASSERT_TRUE(parseFaultList(QStringLiteral("0.25"), &rates, &error));
    EXPECT_DOUBLE_EQ(rates.drop, 0.25);
    EXPECT_DOUBLE_EQ(rates.rejectAttach, 0.25);
    EXPECT_DOUBLE_EQ(rates.delay, 0.25);

    // Parsing keeps the rates of unnamed kinds, so the zero expected for corrupt below needs fresh
    // rates after the 0.25 above.
    rates = FaultRates();
    ASSERT_TRUE(parseFaultList(QStringLiteral("drop=0.1, reject-attach=1"), &rates, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(rates.drop, 0.1);
    EXPECT_DOUBLE_EQ(rates.rejectAttach, 1.0);
    EXPECT_DOUBLE_EQ(rates.corrupt, 0.0);
}

TEST(FaultRatesText, RefusesBadRatesAndKinds)
{
    for (const char *text : {"1.5", "-0.1", "often", "drop=2", "drip=0.1", "drop", "drop=0.1,corrupt="}) {
        FaultRates rates;
        QString error;
        EXPECT_FALSE(parseFaultList(QLatin1String(text), &rates, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

} // namespace
