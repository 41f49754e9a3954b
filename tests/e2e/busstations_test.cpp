// The PLCs a configuration may put on one line: several stations on a
// byte-sum bus, one PLC on an SNP-X line, a port named once.
#include "busstations.h"

#include <gtest/gtest.h>

namespace {

// Builds a plan in one expression so the tables below can hold plans inline; fields other than
// these three keep the defaults BusPlan gives them.
BusPlan bus(const char *port, bool sumFraming, const QVector<int> &stations)
{
    BusPlan plan;
    plan.port = QLatin1String(port);
    plan.sumFraming = sumFraming;
    plan.stations = stations;
    return plan;
}

} // namespace

TEST(BusPlans, OneBusIsRefusedWithItsReason)
{
    struct Case { const char *name; BusPlan plan; const char *says; };
    const Case cases[] = {
        {"one SNP-X PLC", bus("/dev/ttyS0", false, {1}), ""},
        {"three byte-sum stations", bus("/dev/ttyS0", true, {1, 2, 7}), ""},
        {"station 0 and 255", bus("/dev/ttyS0", true, {0, 255}), ""},
        {"two SNP-X stations", bus("/dev/ttyS0", false, {1, 2}), "an SNP-X line keeps one PLC, not stations 1 and 2"},
        {"no station", bus("/dev/ttyS1", true, {}), "port '/dev/ttyS1' lists no station"},
        {"a station twice", bus("/dev/ttyS0", true, {3, 4, 3}), "station 3 is listed twice"},
        {"a station too high", bus("/dev/ttyS0", true, {1, 256}), "station 256 is not in 0..255"},
        {"a negative station", bus("/dev/ttyS0", false, {-1}), "station -1 is not in 0..255"},
    };
    for (const Case &c : cases) {
        const QString refusal = busRefusal(c.plan);
        // An accepted plan leaves the loop here, because the text and port checks below only make
        // sense for a refusal.
        if (*c.says == '\0') {
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains(QLatin1String(c.says))) << c.name << ": " << refusal.toStdString();
        // Checked apart from the text, since most of the expected texts do not contain the port.
        EXPECT_TRUE(refusal.contains(c.plan.port)) << c.name << ": names the port";
    }
    // The same plan as "two SNP-X stations" above; a case holds one expected piece of text, so the
    // other half of that message is checked here.
    EXPECT_TRUE(busRefusal(bus("/dev/ttyS0", false, {1, 2})).contains(QLatin1String("carries no station")));
}

TEST(BusPlans, APortIsNamedByOneBusOnly)
{
    // Station 1 stands on both ports and is accepted: station numbers need to differ only within
    // one bus.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1, 2}), bus("/dev/ttyS1", false, {1})}).isEmpty());
    // Each bus is good by itself and their stations differ, so only the shared port can cause the
    // refusal.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1}), bus("/dev/ttyS0", true, {2})})
                    .contains(QLatin1String("port '/dev/ttyS0' is named by two buses")));
    // The first bus is good, so the reason must come from the second one, with its port in front.
    EXPECT_TRUE(busesRefusal({bus("/dev/ttyS0", true, {1}), bus("/dev/ttyS1", false, {1, 2})})
                    .contains(QLatin1String("port '/dev/ttyS1': an SNP-X line keeps one PLC")));
}
