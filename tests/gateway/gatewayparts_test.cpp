// The gateway's pure parts alone: the bounded queue's replacement and limit,
// the topics a write may come on, and the payloads' typing.
#include "payloads.h"
#include "publishqueue.h"
#include "topics.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds a queue entry; replaceable is true as for values, and the tests pass false for write
// outcomes.
OutgoingMessage message(const char *topic, const char *payload, bool replaceable = true)
{
    OutgoingMessage m;
    m.topic = QLatin1String(topic);
    m.payload = payload;
    m.replaceable = replaceable;
    return m;
}

// Pushes the same topic three times with another in between, then checks the order, the payload
// and the counter.
TEST(PublishQueue, ANewerValueTakesTheOlderOnesPlaceAndIsCounted)
{
    PublishQueue q(10);
    q.push(message("a", "1"));
    q.push(message("b", "1"));
    q.push(message("a", "2"));
    q.push(message("a", "3"));
    EXPECT_EQ(q.size(), 2);
    // Payloads 1 and 2 of "a" were each overwritten, which makes two, while "b" was never touched.
    EXPECT_EQ(q.replaced(), 2u);
    OutgoingMessage first = q.take();
    EXPECT_EQ(first.topic, QStringLiteral("a"));   // where the first of its topic stood
    EXPECT_EQ(first.payload, QByteArray("3"));
    EXPECT_EQ(q.take().topic, QStringLiteral("b"));
    EXPECT_TRUE(q.isEmpty());
    q.push(message("a", "4"));                     // taken: a new one waits anew
    EXPECT_EQ(q.size(), 1);
    EXPECT_EQ(q.replaced(), 2u);
}

// Two entries share topic "r" without replacing each other, and a fourth entry then overruns the
// limit of 3.
TEST(PublishQueue, OutcomesAreNeverReplacedAndTheLimitDropsTheOldest)
{
    PublishQueue q(3);
    q.push(message("r", "1", false));
    q.push(message("r", "2", false));
    EXPECT_EQ(q.size(), 2);
    q.push(message("v", "1"));
    q.push(message("w", "1"));                     // past the limit: "r" 1 goes
    EXPECT_EQ(q.dropped(), 1u);
    // The queue was r1, r2, v1; adding w1 pushed out r1, so r2 is now in front.
    EXPECT_EQ(q.take().payload, QByteArray("2"));
    q.push(message("v", "2"));                     // still found after the front moved on
    EXPECT_EQ(q.replaced(), 1u);
    // This "2" is the speedier sibling's payload no more but the new one of "v", which kept its
    // place ahead of "w".
    EXPECT_EQ(q.take().payload, QByteArray("2"));
    EXPECT_EQ(q.take().topic, QStringLiteral("w"));
}

TEST(Topics, AWriteComesOnlyOnItsOwnTopic)
{
    // A prefix of two levels, so a parser that assumes the link is always the second level fails
    // here.
    const QString prefix = QStringLiteral("site/hall");
    EXPECT_EQ(valueTopic(prefix, QStringLiteral("press"), QStringLiteral("speed")), QStringLiteral("site/hall/press/speed"));
    EXPECT_EQ(linkStatusTopic(prefix, QStringLiteral("press")), QStringLiteral("site/hall/press/$status"));
    EXPECT_EQ(setFilter(prefix), QStringLiteral("site/hall/+/+/set"));
    struct Case {
        const char *topic;
        bool isSet;
    };
    // The false cases each break one rule: no /set at the end, a further level after it (the
    // gateway's own result topic), a prefix that only begins with the same letters, an empty link
    // name, and another prefix.
    const Case cases[] = {
        {"site/hall/press/speed/set", true},   {"site/hall/press/speed", false},
        {"site/hall/press/speed/set/result", false}, {"site/hallx/press/speed/set", false},
        {"site/hall//speed/set", false},       {"other/press/speed/set", false},
    };
    for (const Case &c : cases) {
        QString link, name;
        EXPECT_EQ(parseSetTopic(prefix, QLatin1String(c.topic), &link, &name), c.isSet) << c.topic;
        // The two output names are checked only after success; the test expects nothing of them
        // after a refusal.
        if (c.isSet) {
            EXPECT_EQ(link, QStringLiteral("press"));
            EXPECT_EQ(name, QStringLiteral("speed"));
        }
    }
}

// Text that is no JSON object gives an empty object, so the checks on its keys fail instead of
// crashing.
QJsonObject parsed(const QByteArray &payload) { return QJsonDocument::fromJson(payload).object(); }

TEST(Payloads, AValueIsTypedAndScaledAsItsVariableSays)
{
    VariableConfig v;
    v.name = QStringLiteral("t");
    v.type = ValueType::Float32;
    // Low word first, these two form 0x7FC00000, a float NaN.
    const quint16 nanWords[] = {0x0000, 0x7FC0};
    QJsonObject o = parsed(valuePayload(v, {nanWords[0], nanWords[1]}, 1234, Quality::Stale));
    // isNull() is true only for an explicit null; a missing key would be undefined, so the key
    // must be there.
    EXPECT_TRUE(o.value(QStringLiteral("value")).isNull());   // JSON has no NaN
    EXPECT_EQ(o.value(QStringLiteral("quality")).toString(), QStringLiteral("stale"));
    EXPECT_EQ(o.value(QStringLiteral("ts")).toDouble(), 1234);
    EXPECT_FALSE(o.contains(QStringLiteral("unit")));
    // The same variable is reused with another type, word order and scale. High word first, the
    // words 0xFFFF and 0xFF38 form 0xFFFFFF38, which is -200 as a signed 32-bit number.
    v.type = ValueType::Int32;
    v.order = WordOrder::HighFirst;
    v.scaled = true;
    v.scale = 0.01;
    v.unit = QStringLiteral("bar");
    o = parsed(valuePayload(v, {0xFFFF, 0xFF38}, 1, Quality::Good));   // -200 * 0.01
    // 0.01 has no exact binary form, so the product is compared with a small tolerance.
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("value")).toDouble(), -2.0);
    EXPECT_EQ(o.value(QStringLiteral("unit")).toString(), QStringLiteral("bar"));
}

// A lost write keeps its reason and the link it was meant for, so a client can tell which write
// failed and why.
TEST(Payloads, AnOutcomeNamesItsWriteAndHowItEnded)
{
    const QJsonObject o = parsed(writeOutcomePayload(QStringLiteral("press"), QStringLiteral("speed"),
                                                     WriteOutcome{WriteOutcome::Kind::Lost, QStringLiteral("not sent")}, 5));
    EXPECT_EQ(o.value(QStringLiteral("outcome")).toString(), QStringLiteral("lost"));
    EXPECT_EQ(o.value(QStringLiteral("reason")).toString(), QStringLiteral("not sent"));
    EXPECT_EQ(o.value(QStringLiteral("link")).toString(), QStringLiteral("press"));
    // The gateway's own status has no timestamp, unlike the value payloads above.
    EXPECT_EQ(parsed(gatewayStatusPayload(false, QStringLiteral("connection lost"))).contains(QStringLiteral("ts")), false);
}

} // namespace
