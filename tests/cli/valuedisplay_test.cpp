// The forms a word can be shown in, word pairs in either order, and the
// stale mark of --reconnect in the JSON lines and the CSV log.
#include "pollcycle.h"
#include "valuetable.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks how raw 16-bit words become text. An AreaRange says where the words were read, a
// DisplayFormat says whether they are shown singly or joined in pairs, and valueTexts(),
// valueNames() and formatValueTable() have to agree on the result. The second test passes two
// words through formatValueJson() and ValueLog, with and without the stale mark.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QLatin1String(t);
    return out;
}

TEST(ValueDisplay, WordsAndWordPairsInEveryForm)
{
    AreaRange words;
    words.memType = MemR;
    words.address = 1;
    words.count = 4;
    // Low-first, 0xFFFE 0xFFFF is -2 and 0x0000 0x3FC0 is 0x3FC00000, 1.5f.
    const QVector<quint16> values = {0xFFFE, 0xFFFF, 0x0000, 0x3FC0};
    struct Case { ValueDisplay display; WordOrder order; QStringList texts; };
    // Four words give four single values or two joined ones. High-first, 0xFFFE 0xFFFF is
    // 0xFFFEFFFF, 4294901759 unsigned, and 0x0000 0x3FC0 is just 16320; read as a float, that
    // small pattern is the tiny 2.286919e-41. The first pair is nan in either order, its exponent
    // bits being all ones.
    const Case cases[] = {
        {ValueDisplay::Unsigned, WordOrder::LowFirst, texts({"65534", "65535", "0", "16320"})},
        {ValueDisplay::Signed, WordOrder::LowFirst, texts({"-2", "-1", "0", "16320"})},
        {ValueDisplay::Hex, WordOrder::LowFirst, texts({"0xFFFE", "0xFFFF", "0x0000", "0x3FC0"})},
        {ValueDisplay::Int32, WordOrder::LowFirst, texts({"-2", "1069547520"})},
        {ValueDisplay::UInt32, WordOrder::HighFirst, texts({"4294901759", "16320"})},
        {ValueDisplay::Float, WordOrder::LowFirst, texts({"nan", "1.5"})},
        {ValueDisplay::Float, WordOrder::HighFirst, texts({"nan", "2.286919e-41"})},
    };
    for (const Case &c : cases) {
        DisplayFormat format;
        format.display = c.display;
        format.order = c.order;
        EXPECT_EQ(valueTexts(words, values, format), c.texts) << static_cast<int>(c.display);
        // Names and texts are matched by position, so a joined form has to halve both.
        EXPECT_EQ(valueNames(words, format).size(), c.texts.size());
    }
    DisplayFormat pairs;
    pairs.display = ValueDisplay::Int32;
    // A pair is named after its first word, so the names go up by two.
    EXPECT_EQ(valueNames(words, pairs), texts({"%R1", "%R3"}));
    // Bits stay bits whatever the form.
    AreaRange bits;
    bits.memType = MemM;
    bits.count = 3;
    // Three bits would not even divide into pairs; the Int32 form is ignored for a bit area.
    EXPECT_EQ(valueTexts(bits, {1, 0, 1}, pairs), texts({"1", "0", "1"}));
    EXPECT_TRUE(formatValueTable({words}, {values}, pairs).at(0).startsWith(QLatin1String("%R1")));
}

TEST(Reconnect, StaleMarkInJsonAndCsv)
{
    const QVector<AreaRange> reads = {{MemR, 1, 2}};
    const QVector<QVector<quint16>> values = {{5, 6}};
    // Three cases: without the argument there is no "stale" key at all, while an explicit false
    // writes the key with the value false.
    EXPECT_FALSE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t")).contains("stale"));
    EXPECT_TRUE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t"), true).contains("\"stale\":true"));
    EXPECT_TRUE(formatValueJson(1, 2.0, reads, values, QStringLiteral("t"), false).contains("\"stale\":false"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    {
        ValueLog log;
        QString error;
        ASSERT_TRUE(log.open(path, LogFormat::Csv, false, &error)) << error.toStdString();
        log.write(1, 2.0, QStringLiteral("t1"), reads, values, DisplayFormat(), false);
        log.write(1, 2.0, QStringLiteral("t2"), reads, values, DisplayFormat(), true);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log writes the mark as 0 or 1, between the cycle and the values, and names the columns
    // after the words read.
    EXPECT_EQ(file.readAll(), QByteArray("time,cycle,stale,%R1,%R2\nt1,1,0,5,6\nt2,1,1,5,6\n"));
}

} // namespace
