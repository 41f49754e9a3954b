// Writes queued by the screen side land in the PLC's memory: single bits
// (on and off), one word, and multi-word writes, also those cut into
// several requests; the polled image then shows the written values.
#include "linkfixture.h"

#include <gtest/gtest.h>

namespace {

struct WriteCase {
    QString write;
    QString covers;      // the elements the write sets
};

QVector<WriteCase> writeCases()
{
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << QString::number(1000 + i);
    return {
        {QStringLiteral("%Q3=1"), QStringLiteral("%Q3")},
        {QStringLiteral("%M100=0"), QStringLiteral("%M100")},   // preset on below
        {QStringLiteral("%T256=1"), QStringLiteral("%T256")},
        {QStringLiteral("%G7680=1"), QStringLiteral("%G7680")},
        {QStringLiteral("%SC1=1"), QStringLiteral("%SC1")},
        {QStringLiteral("%R5=0x1234"), QStringLiteral("%R5")},
        {QStringLiteral("%AQ10001=0xFFFF"), QStringLiteral("%AQ10001")},
        {QStringLiteral("%R200=7,8"), QStringLiteral("%R200:2")},
        {QStringLiteral("%AI7=1,2,3"), QStringLiteral("%AI7:3")},
        // 40 words with a block size of 32: two write requests.
        {QStringLiteral("%R100=") + forty.join(QLatin1Char(',')), QStringLiteral("%R100:40")},
    };
}

AreaAssignment parsedWrite(const QString &text)
{
    AreaAssignment out;
    QString error;
    EXPECT_TRUE(parseAreaAssignment(text, &out, &error)) << error.toStdString();
    return out;
}

AreaRange parsedRange(const QString &text)
{
    AreaRange out;
    QString error;
    EXPECT_TRUE(parseAreaRange(text, &out, &error)) << error.toStdString();
    return out;
}

using WriteTest = LinkFixture;

} // namespace

TEST_F(WriteTest, BitWordAndMultiWordWritesLandInMemory)
{
    QVector<AreaAssignment> writes;
    QVector<AreaRange> covered;
    for (const WriteCase &c : writeCases()) {
        writes << parsedWrite(c.write);
        covered << parsedRange(c.covers);
    }
    // The polled ranges overlap the written ones, so the image is checked too.
    const QVector<AreaRange> reads = {range("%R1:8"), range("%Q1:16"), range("%R100:40")};
    SessionOptions options = fastOptions();
    options.replyTimeoutMs = 1000;
    startLink(SimOptions(), options, reads, writes);
    plc->memory().setBit(MemM, 99, true);

    auto landed = [&] {
        for (int w = 0; w < writes.size(); ++w) {
            const AreaAssignment &a = writes.at(w);
            for (int i = 0; i < a.values.size(); ++i) {
                if (memoryValue(plc->memory(), a.memType, a.address - 1 + i) != a.values.at(i))
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(landed)) << "not every write reached the simulator";
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);
    // Elements that are not polled show the written value through the image.
    expectValuesMatchMemory(covered);
    EXPECT_EQ(session->readValues(range("%R5")), QVector<quint16>{0x1234});
    EXPECT_EQ(session->stats().giveUps(), 0u);
}

TEST_F(WriteTest, WritesWithoutReadPlanCompleteOnIdleLink)
{
    SessionOptions options = fastOptions();
    options.maxCycles = 1;   // without reads: ends once the writes have
    startLink(SimOptions(), options, {}, {assignment("%R9=0xCAFE"), assignment("%I2=1")});
    ASSERT_TRUE(waitUntil([this] { return plc->memory().word(MemR, 8) == 0xCAFE && plc->memory().bit(MemI, 1); }));
    // The run ends by itself, with no read cycle counted and both writes delivered.
    EXPECT_TRUE(session->waitUntilStopped(e2eWaitMs));
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_EQ(session->stats().readCycles, 0u);
    EXPECT_TRUE(session->writes().allDelivered());
}
