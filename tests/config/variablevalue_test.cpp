// A variable's values from its words and the words of a value written: every
// type, both word orders, the scale, and values that do not fit.
#include "variablevalue.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Runs values both ways: variableValues turns words into doubles, valueText prints them, and
// encodeValues parses comma-separated text back into words. The variables are built by a helper
// instead of being parsed from a config, so only the conversion is under test. Refused text must
// leave the caller's words as they were.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromLatin1(t);
    return out;
}

// A scale of 0 means unscaled: scaled stays false and the factor is set to 1, so a stray
// multiplication would change nothing.
VariableConfig variable(ValueType type, int count = 1, WordOrder order = WordOrder::LowFirst, double scale = 0)
{
    VariableConfig v;
    v.name = QStringLiteral("v");
    v.memType = type == ValueType::Bool ? 2 : 11;
    v.type = type;
    v.count = count;
    v.order = order;
    v.scaled = scale != 0;
    v.scale = scale != 0 ? scale : 1;
    return v;
}

TEST(VariableValue, WordsReadAsEachTypeAndBack)
{
    struct Case {
        VariableConfig v;
        QVector<quint16> words;
        QStringList texts;
    };
    // The words 0x0001, 0x8000 show the order: low word first they make 0x80000001 = 2147483649,
    // high word first 0x00018000 = 98304. Scaling applies after the sign: 0xFF85 is -123 as an
    // int16, and times 0.1 that is -12.3.
    const Case cases[] = {
        {variable(ValueType::UInt16, 2), {65535, 7}, texts({"65535", "7"})},
        {variable(ValueType::Int16, 2), {65535, 0x8000}, texts({"-1", "-32768"})},
        {variable(ValueType::UInt32), {0x0001, 0x8000}, texts({"2147483649"})},
        {variable(ValueType::UInt32, 1, WordOrder::HighFirst), {0x0001, 0x8000}, texts({"98304"})},
        {variable(ValueType::Int32), {0xFFFE, 0xFFFF}, texts({"-2"})},
        {variable(ValueType::Float32), {0x0000, 0x3FC0}, texts({"1.5"})},
        {variable(ValueType::Float32, 2, WordOrder::HighFirst), {0x3FC0, 0x0000, 0xC120, 0x0000}, texts({"1.5", "-10"})},
        {variable(ValueType::Bool, 3), {1, 0, 1}, texts({"true", "false", "true"})},
        {variable(ValueType::Int16, 1, WordOrder::LowFirst, 0.1), {0xFF85}, texts({"-12.3"})},
        {variable(ValueType::UInt16, 1, WordOrder::LowFirst, 2), {21}, texts({"42"})},
    };
    for (const Case &c : cases) {
        const QVector<double> values = variableValues(c.v, c.words);
        ASSERT_EQ(values.size(), c.texts.size());
        QStringList shown;
        for (double value : values)
            shown << valueText(c.v, value);
        EXPECT_EQ(shown, c.texts) << valueTypeName(c.v.type).toStdString();
        // What is shown writes the same words again.
        QVector<quint16> words;
        QString error;
        // The way back must undo the scale and the word order exactly: "-12.3" has to land on raw
        // -123 again, which is 0xFF85.
        ASSERT_TRUE(encodeValues(c.v, shown.join(QLatin1Char(',')), &words, &error)) << error.toStdString();
        EXPECT_EQ(words, c.words) << valueTypeName(c.v.type).toStdString();
    }
}

TEST(VariableValue, MissingWordsReadAsZero)
{
    // Two int32 elements need four words and only one is given. The 5 is the low word of the first
    // element, its missing high word counts as 0, and the second element is 0 altogether.
    const QVector<double> values = variableValues(variable(ValueType::Int32, 2), {5});
    EXPECT_EQ(values, (QVector<double>{5, 0}));
}

TEST(VariableValue, AValueThatDoesNotFitIsRefused)
{
    struct Case {
        VariableConfig v;
        const char *text;
        const char *error;
    };
    // Range is checked on the raw value, after the scale is taken out: 6553.6 / 0.1 is 65536, one
    // more than a uint16 holds. Hex is not accepted here.
    const Case cases[] = {
        {variable(ValueType::UInt16), "65536", "value 65536 out of range for uint16 (0..65535)"},
        {variable(ValueType::UInt16), "-1", "value -1 out of range for uint16 (0..65535)"},
        {variable(ValueType::Int16), "32768", "value 32768 out of range for int16 (-32768..32767)"},
        {variable(ValueType::Int32), "2147483648", "value 2147483648 out of range for int32"},
        {variable(ValueType::UInt16, 1, WordOrder::LowFirst, 0.1), "6553.6", "value 6553.6 (raw 65536) out of range"},
        {variable(ValueType::Float32), "1e39", "value 1e39 does not fit a float"},
        {variable(ValueType::Float32), "nan", "bad value 'nan' for float: a number"},
        {variable(ValueType::UInt16), "0x10", "bad value '0x10' for uint16: a number"},
        {variable(ValueType::Bool), "2", "bad value '2' for a bool: 0, 1, true or false"},
        {variable(ValueType::UInt16, 2), "1,2,3", "3 values for 'v', which holds 2"},
    };
    for (const Case &c : cases) {
        // Starts with a marker word, so that clearing or partly filling the output on a refusal
        // would show.
        QVector<quint16> words{9};
        QString error;
        EXPECT_FALSE(encodeValues(c.v, QString::fromLatin1(c.text), &words, &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << c.text << ": " << error.toStdString();
        EXPECT_EQ(words, QVector<quint16>{9}) << "untouched on a refusal";
    }
}

TEST(VariableValue, FewerValuesThanTheCountWriteFromTheFirstElement)
{
    QVector<quint16> words;
    QString error;
    ASSERT_TRUE(encodeValues(variable(ValueType::Int32, 3), QStringLiteral("-1"), &words, &error));
    // One int32 gives two words, not the six of the whole variable: elements without a value are
    // left out, not padded with zeros.
    EXPECT_EQ(words, (QVector<quint16>{0xFFFF, 0xFFFF}));
}

} // namespace
