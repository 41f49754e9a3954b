// The plan's CSV file of variables, read line by line.
#include "variablecsv.h"

#include "snpxdriver.h"

#include <gtest/gtest.h>

// Gives parseVariableCsv() text directly; the file name passed along serves only to label errors.
// Good text yields one AreaRange per data line, in the file's order. Bad text returns false with a
// single-line message that starts with the file name and line number.
TEST(VariableCsv, ReadsLinesSkippingBlanksAndComments)
{
    QVector<AreaRange> reads;
    QString error;
    // Five lines of text, three of them data: spaces around fields are dropped and %m counts as
    // %M.
    ASSERT_TRUE(parseVariableCsv(QStringLiteral("# screen 1\n%R,1,10\n\n  %m , 5 , 3 \n%AI,10001,1\n"),
                                 QStringLiteral("vars.csv"), &reads, &error))
        << error.toStdString();
    ASSERT_EQ(reads.size(), 3);
    EXPECT_EQ(reads.at(0).memType, MemR);
    EXPECT_EQ(reads.at(0).count, 10);
    EXPECT_EQ(reads.at(1).memType, MemM);
    EXPECT_EQ(reads.at(1).address, 5);
    EXPECT_EQ(reads.at(2).address, 10001);
}

TEST(VariableCsv, BadLinesAreNamedByLine)
{
    struct Case { const char *text; const char *where; };
    const Case cases[] = {
        {"%R,1,10\n%R,1\n", "vars.csv:2:"},
        {"%X,1,1\n", "vars.csv:1:"},
        {"%R,0,1\n", "vars.csv:1:"},
        {"%R,1,abc\n", "vars.csv:1:"},
        {"# ok\n%R,1,2,3\n", "vars.csv:2:"},
    };
    for (const Case &c : cases) {
        QVector<AreaRange> reads;
        QString error;
        EXPECT_FALSE(parseVariableCsv(QLatin1String(c.text), QStringLiteral("vars.csv"), &reads, &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.where))) << c.text << " -> " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    }
}
