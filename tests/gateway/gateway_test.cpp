// The gateway against a real mosquitto and a simulated PLC on a pty: values,
// status and write outcomes reach a broker's clients; writes from them reach
// the PLC, or are refused with the reason and reach nothing.
#include "gatewaybench.h"

#include "snpxdriver.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

namespace {

const QString speedTopic = QStringLiteral("plant/press/speed");
const QString statusTopic = QStringLiteral("plant/press/$status");

// A missing key or a value that is no string gives an empty string, so a comparison fails with a
// readable message.
QString text(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

// SetUp brings up the broker, the PLC and the subscriber but not the gateway, so a test can fill
// the PLC's memory first and know what the first poll will read.
class GatewayTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
    }
    // Returns only once the press link is reported online, so tests may act on the link straight
    // away.
    void startGateway()
    {
        QString error;
        ASSERT_TRUE(bench.startGateway(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port())), &error))
            << error.toStdString();
        ASSERT_TRUE(bench.waitOnline()) << bench.logLines.join(QLatin1Char('\n')).toStdString();
    }
    // Publishes a write and waits for its outcome on the response topic.
    QJsonObject writeAndWait(const QString &name, const QByteArray &payload, const QByteArray &correlation)
    {
        // connectWriter() must have run before, as both clients are used here without a check.
        const QString replies = QStringLiteral("client/replies");
        EXPECT_TRUE(writer->publish(QStringLiteral("plant/press/%1/set").arg(name), payload, replies, correlation));
        Received got;
        // All replies share one topic, so the correlation data alone tells them apart, and each
        // call within a test needs a value of its own. On a timeout the result is the last reply
        // seen, or an empty object if there was none.
        const bool came = replyTo->waitFor(replies, [&](const Received &r) {
            got = r;
            return r.correlationData == correlation;
        }, gatewayWaitMs);
        EXPECT_TRUE(came) << name.toStdString() << " " << payload.left(60).toStdString();
        return got.json();
    }
    // One client publishes and the other only listens for replies. The listener is subscribed
    // before any write goes out, so no reply can come too early for it.
    void connectWriter()
    {
        writer = std::make_unique<TestClient>(QStringLiteral("writer"));
        replyTo = std::make_unique<TestClient>(QStringLiteral("replies"));
        ASSERT_TRUE(writer->connectTo(bench.broker.port()));
        ASSERT_TRUE(replyTo->connectTo(bench.broker.port(), QStringLiteral("client/replies")));
    }

    // Members are destroyed in reverse order, so both clients go before the bench and its broker.
    GatewayBench bench;
    std::unique_ptr<TestClient> writer;
    std::unique_ptr<TestClient> replyTo;
};

// Preloads one register or bit for several variables, follows each to its JSON message, then
// checks when a value is sent again and what a late subscriber is given.
TEST_F(GatewayTest, ValuesAndStatusReachASubscriberRetainedAndOnChange)
{
    // The simulator counts from 0 and the config's addresses from 1: word 0 of MemR is %R1, bit 0
    // of MemQ is %Q1.
    PlcMemory &m = bench.plc.plc.memory();
    m.setWord(MemR, 0, 50);       // speed 25 rpm
    m.setWord(MemR, 1, 0xFFFE);   // count -2
    m.setBit(MemQ, 0, true);
    // flags covers four bits from %M1, so bit 2 is its third element in the array expected below.
    m.setBit(MemM, 2, true);
    startGateway();
    TestClient &s = *bench.subscriber;
    ASSERT_TRUE(s.waitFor(speedTopic, [](const Received &r) { return r.json().value(QStringLiteral("value")).toDouble() == 25; },
                          gatewayWaitMs));
    const QJsonObject speed = s.last(speedTopic).json();
    EXPECT_EQ(text(speed, "unit"), QStringLiteral("rpm"));
    EXPECT_EQ(text(speed, "quality"), QStringLiteral("good"));
    // The timestamp is in milliseconds; one in seconds would be a thousand times smaller and fail
    // here.
    EXPECT_GT(speed.value(QStringLiteral("ts")).toDouble(), 1.7e12);
    // count and run are read below without a wait of their own. That relies on them arriving no
    // later than flags, which stands after both in the config.
    ASSERT_TRUE(s.waitFor(QStringLiteral("plant/press/flags"), [](const Received &) { return true; }, gatewayWaitMs));
    EXPECT_EQ(s.last(QStringLiteral("plant/press/count")).json().value(QStringLiteral("value")).toDouble(), -2);
    EXPECT_EQ(s.last(QStringLiteral("plant/press/run")).json().value(QStringLiteral("value")), QJsonValue(true));
    EXPECT_EQ(s.last(QStringLiteral("plant/press/flags")).json().value(QStringLiteral("value")).toArray(),
              (QJsonArray{false, false, true, false}));
    // run has no unit in the config, and then the key is left out rather than sent empty.
    EXPECT_FALSE(s.last(QStringLiteral("plant/press/run")).json().contains(QStringLiteral("unit")));
    EXPECT_EQ(text(s.last(QStringLiteral("plant/$status")).json(), "status"), QStringLiteral("online"));
    const QJsonObject status = s.last(statusTopic).json();
    EXPECT_GT(status.value(QStringLiteral("goodReplies")).toDouble(), 0);
    EXPECT_EQ(text(status, "state"), QStringLiteral("polling"));

    // A value that does not change is not published again; one that does is.
    const int speedsBefore = s.on(speedTopic).size();
    const int statusesBefore = s.on(statusTopic).size();
    ASSERT_TRUE(s.waitFor(statusTopic, [&](const Received &) { return s.on(statusTopic).size() >= statusesBefore + 2; },
                          gatewayWaitMs));
    EXPECT_EQ(s.on(speedTopic).size(), speedsBefore);
    // An odd raw word, 61 * 0.5 = 30.5, shows that scaling keeps the fraction.
    m.setWord(MemR, 0, 61);
    ASSERT_TRUE(s.waitFor(speedTopic, [](const Received &r) { return r.json().value(QStringLiteral("value")).toDouble() == 30.5; },
                          gatewayWaitMs));

    // A subscriber that comes later finds every value kept by the broker.
    TestClient late(QStringLiteral("late"));
    // The + stands for one level, so this takes in the link's values and its $status but not the
    // longer set/result topics.
    ASSERT_TRUE(late.connectTo(bench.broker.port(), QStringLiteral("plant/press/+")));
    // The broker sets the retain flag on messages it delivers from its store to a new
    // subscription, so this cannot be satisfied by a value published live.
    ASSERT_TRUE(late.waitFor(speedTopic, [](const Received &r) { return r.retained; }, gatewayWaitMs));
    EXPECT_EQ(late.last(speedTopic).json().value(QStringLiteral("value")).toDouble(), 30.5);
}

// Each write is checked twice: by the outcome sent back, and by the word or bit in the simulated
// PLC.
TEST_F(GatewayTest, AWriteReachesThePlcAndItsOutcomeComesBackWithTheCorrelationData)
{
    startGateway();
    connectWriter();
    TestClient results(QStringLiteral("results"));
    // Subscribed before the first write, so it also records the outcome of request-1, which is
    // checked near the end.
    ASSERT_TRUE(results.connectTo(bench.broker.port(), QStringLiteral("plant/press/+/set/result")));
    PlcMemory &m = bench.plc.plc.memory();

    // A write undoes the scale: 12.5 / 0.5 = 25 is what the register must hold.
    QJsonObject outcome = writeAndWait(QStringLiteral("speed"), "12.5", "request-1");
    EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("delivered")) << text(outcome, "reason").toStdString() << bench.logLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m.word(MemR, 0), 25);
    // The explicit length keeps the correlation data's leading zero byte; taken as a C string it
    // would be empty. It must come back byte for byte for writeAndWait to match it.
    outcome = writeAndWait(QStringLiteral("temp"), R"({"value": -1.5})", QByteArray("\x00\x01binary", 8));
    EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("delivered"));
    EXPECT_EQ(m.word(MemR, 2), 0x0000);   // -1.5f is 0xBFC00000, low word first
    EXPECT_EQ(m.word(MemR, 3), 0xBFC0);
    outcome = writeAndWait(QStringLiteral("run"), "true", "request-3");
    EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("delivered"));
    EXPECT_TRUE(m.bit(MemQ, 0));
    // Numbers 1 and 0 are accepted as bools in an array, and three values are enough for a
    // variable of four: they fill it from its first bit.
    outcome = writeAndWait(QStringLiteral("flags"), "[1, 0, 1]", "request-4");
    EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("delivered"));
    EXPECT_TRUE(m.bit(MemM, 0));
    EXPECT_FALSE(m.bit(MemM, 1));
    EXPECT_TRUE(m.bit(MemM, 2));

    // An older client without a response topic reads the outcome beside the value.
    ASSERT_TRUE(writer->publish(QStringLiteral("plant/press/count/set"), "-7"));
    ASSERT_TRUE(results.waitFor(QStringLiteral("plant/press/count/set/result"), [](const Received &r) {
        return r.json().value(QStringLiteral("outcome")) == QLatin1String("delivered");
    }, gatewayWaitMs));
    // -7 as a 16-bit two's complement word is 65536 - 7 = 65529, which is 0xFFF9.
    EXPECT_EQ(m.word(MemR, 1), 0xFFF9);
    // That request named a response topic, yet its outcome stands on the result topic as well,
    // with the same correlation data.
    EXPECT_EQ(results.last(QStringLiteral("plant/press/speed/set/result")).correlationData, QByteArray("request-1"));
    // And the subscriber sees the written value as the PLC has it now.
    ASSERT_TRUE(bench.subscriber->waitFor(speedTopic, [](const Received &r) {
        return r.json().value(QStringLiteral("value")).toDouble() == 12.5;
    }, gatewayWaitMs));
}

// Sends each payload in the table, expects a refusal with the matching reason, then checks that
// the PLC's write counter and two marked registers have not moved.
TEST_F(GatewayTest, EachBadPayloadGetsItsErrorAndNothingReachesThePlc)
{
    startGateway();
    connectWriter();
    PlcMemory &m = bench.plc.plc.memory();
    // Marker values: word 1 is count, the target of many cases, and word 9 is limit at %R10, which
    // the config does not make writable.
    m.setWord(MemR, 1, 5);
    m.setWord(MemR, 9, 77);
    // Read after the gateway is online, so whatever the start may have written is already in the
    // count.
    const quint64 writesBefore = bench.plc.plc.stats().writes;
    struct Case {
        const char *name;
        QByteArray payload;
        const char *reason;   // a part of the reason given
    };
    // Each reason is only a fragment and is matched with contains(). The numbers sit past their
    // limits: 40000 is above int16's 32767, 1e39 above a float's largest value of about 3.4e38,
    // and 5000 bytes above the 4096 allowed. speed has no type in the config, hence uint16 in its
    // message.
    const Case cases[] = {
        {"speed", "fast", "bad value 'fast' for uint16: a number"},
        {"count", "40000", "out of range for int16"},
        {"count", "1.5", "int16 takes whole numbers, not 1.5"},
        {"count", R"({"value": "7"})", "wrong type for 'count': a number, not a string"},
        {"count", "[1, 2]", "2 values for 'count', which holds 1"},
        {"count", R"({"val": 1})", "a JSON write is {\"value\": ...}"},
        {"count", "{\"value\": 1", "not JSON"},
        {"count", "", "no value to write"},
        {"count", "nan", "a number"},
        {"run", "on", "bad value 'on' for a bool"},
        {"run", "2", "bad value '2' for a bool"},
        {"run", R"({"value": 7})", "wrong type for 'run': a bool"},
        {"temp", "1e39", "does not fit a float"},
        {"speed", QByteArray(5000, '1'), "oversized: 5000 bytes, at most 4096"},
        {"limit", "1", "'limit' is not writable"},
        {"nosuch", "1", "unknown name 'nosuch' in link 'press'"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The running number is the correlation data, so a late reply to one case is not taken for
        // the next one's.
        const QJsonObject outcome = writeAndWait(QLatin1String(c.name), c.payload, QByteArray::number(++n));
        EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("refused")) << c.name << " " << c.payload.left(40).toStdString();
        EXPECT_TRUE(text(outcome, "reason").contains(QLatin1String(c.reason)))
            << c.name << " " << c.payload.left(40).toStdString() << "\n got: " << text(outcome, "reason").toStdString();
        // The name is echoed even when it is not configured, as with nosuch, so a client can tell
        // which write was refused.
        EXPECT_EQ(text(outcome, "name"), QLatin1String(c.name));
    }
    // A write to a link that is not there, answered on its result topic.
    TestClient results(QStringLiteral("results"));
    // The link level is a wildcard here because oven is no configured link; the refusal still
    // appears under the topic the write came on.
    ASSERT_TRUE(results.connectTo(bench.broker.port(), QStringLiteral("plant/+/+/set/result")));
    ASSERT_TRUE(writer->publish(QStringLiteral("plant/oven/temp/set"), "1"));
    ASSERT_TRUE(results.waitFor(QStringLiteral("plant/oven/temp/set/result"), [](const Received &r) {
        return r.json().value(QStringLiteral("reason")).toString().contains(QLatin1String("unknown link 'oven'"));
    }, gatewayWaitMs));
    // Checked after the last refusal has arrived, so it covers the table's cases and the write to
    // oven.
    EXPECT_EQ(bench.plc.plc.stats().writes, writesBefore);
    EXPECT_EQ(m.word(MemR, 1), 5);
    EXPECT_EQ(m.word(MemR, 9), 77);
}

// Hangs up the PLC's side of the pty and checks three things: the offline status, a single stale
// message for the speed, and an immediate refusal of writes.
TEST_F(GatewayTest, ALinkThatLosesItsLineGoesStaleOnceAndRefusesWritesAtOnce)
{
    bench.plc.plc.memory().setWord(MemR, 0, 8);
    startGateway();
    connectWriter();
    TestClient &s = *bench.subscriber;
    // A good value has to be out before the line drops, since the stale message repeats it: 8 *
    // 0.5 = 4.
    ASSERT_TRUE(s.waitFor(speedTopic, [](const Received &r) { return r.json().value(QStringLiteral("value")).toDouble() == 4; },
                          gatewayWaitMs));
    // Taken before the hang-up, so the waits below skip older messages but miss nothing the fault
    // brings about.
    const int mark = s.mark();
    bench.plc.hangUp();
    QJsonObject offline;
    ASSERT_TRUE(s.waitFor(statusTopic, [&](const Received &r) {
        offline = r.json();
        return offline.value(QStringLiteral("status")) == QLatin1String("offline");
    }, gatewayWaitMs, mark));
    EXPECT_FALSE(text(offline, "reason").isEmpty());
    ASSERT_TRUE(s.waitFor(speedTopic, [](const Received &r) { return r.json().value(QStringLiteral("quality")) == QLatin1String("stale"); },
                          gatewayWaitMs, mark));
    // Stale changes only the quality; the last value read is still given.
    EXPECT_EQ(s.last(speedTopic).json().value(QStringLiteral("value")).toDouble(), 4);

    // The write is neither held for the line's return nor reported as lost: it is refused with the
    // link's state as the reason.
    const QJsonObject outcome = writeAndWait(QStringLiteral("speed"), "1", "while-down");
    EXPECT_EQ(text(outcome, "outcome"), QStringLiteral("refused"));
    EXPECT_TRUE(text(outcome, "reason").contains(QLatin1String("link 'press' is offline"))) << text(outcome, "reason").toStdString();

    // Several status rounds later (and attempts to reopen), still one stale value.
    const int statuses = s.on(statusTopic).size();
    ASSERT_TRUE(s.waitFor(statusTopic, [&](const Received &) { return s.on(statusTopic).size() >= statuses + 4; }, gatewayWaitMs));
    int stale = 0;
    // Counts over everything the subscriber has received, not just from the mark, so exactly one
    // stale speed exists in the whole test.
    for (const Received &r : s.on(speedTopic))
        stale += int(r.json().value(QStringLiteral("quality")) == QLatin1String("stale"));
    EXPECT_EQ(stale, 1);
}

} // namespace
