#include "addresstext.h"

#include <gtest/gtest.h>

#include <vector>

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

namespace {

// The rule every address text follows: QString::toInt in base 10, counting from 1.
int byToInt(const QString &text)
{
    const int value = text.toInt(nullptr, 10);
    return value <= 0 ? -1 : value - 1;
}

QString utf8(const char *text) { return QString::fromUtf8(text); }

} // namespace

TEST(AddressIndex, AgreesWithQStringToInt)
{
    const char *const texts[] = {
        "1", "9", "10", "007", "000000001", "0000000001", "00000000000000000012", "999999999",
        "1000000000", "2147483646", "2147483647", "2147483648", "4294967297", "-2147483648",
        " 12", "12 ", "\t12\n", " \r\v\f12", "1 2", "+12", "+0", "-0", "-12", "+", "-", "--1",
        "+-1", "++1", "", " ", "abc", "12abc", "a12", "1,000", "1.0", "1.", ".5", "1e3", "0x10",
        "0b1",
        "\u221212",         // minus sign
        "\u00A012",         // no-break space before
        "12\u3000",         // ideographic space after
        "\u200712",         // figure space
        "\u0661\u0662",     // Arabic-Indic digits
        "1\u0662",          // mixed digit sets
        "\uFF11\uFF12",     // fullwidth digits
        "\u00B9",           // superscript one
        "\U0001D7CF",       // mathematical bold one, a surrogate pair
    };
    for (const char *text : texts)
        EXPECT_EQ(addressIndex(utf8(text)), byToInt(utf8(text))) << '"' << text << '"';
    // An embedded NUL, which a C string cannot hold.
    for (const QString &text : {QString(QChar(0)) + utf8("12"), utf8("12") + QChar(0), utf8("1") + QChar(0) + utf8("2")})
        EXPECT_EQ(addressIndex(text), byToInt(text));
}

TEST(AddressIndex, AgreesWithQStringToIntForEveryCodeUnit)
{
    // Each UTF-16 code unit alone and beside or between digits, where a fast
    // path for plain digits could take it for one.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c{ushort(u)};
        const QString texts[] = {QString(c), utf8("1") + c + utf8("2"), QString(c) + utf8("5"), utf8("5") + c};
        for (const QString &text : texts)
            ASSERT_EQ(addressIndex(text), byToInt(text)) << "code unit " << u;
    }
}

TEST(AddressIndex, AgreesWithQStringToIntForShortTexts)
{
    // Every text of up to four characters from digits, signs, spaces, a letter and a foreign digit.
    const QString alphabet = utf8("019 +-a\u0663");
    std::vector<QString> texts{QString()};
    for (int length = 1; length <= 4; ++length) {
        std::vector<QString> longer;
        for (const QString &t : texts)
            for (QChar c : alphabet)
                longer.push_back(t + c);
        for (const QString &t : longer)
            ASSERT_EQ(addressIndex(t), byToInt(t)) << t.toStdString();
        texts = longer;
    }
}
