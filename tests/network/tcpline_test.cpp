// The network backends against a scripted device server on loopback: the
// connection's errors and their kinds, the COM-PORT-OPTION set-up and its
// refusals, the data stream's escaping both ways, telnet traffic amid a
// reply, and a server that goes away.
#include "line.h"
#include "networkhelpers.h"
#include "replyend.h"
#include "telnetoptions.h"
#include "testbytes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <thread>

#include <gtest/gtest.h>

namespace {

// What ser2net in telnet mode with RFC 2217 sends right after the connect.
const QByteArray serverGreeting = hexBytes("FF FB 03 FF FD 03 FF FB 01 FF FE 01 FF FD 00 FF FB 00 FF FD 2C");
// The host's four settings for 19200 baud, 8 data bits, odd parity, 1 stop bit.
const QByteArray settingRequests = hexBytes("FF FA 2C 01 00 00 4B 00 FF F0 FF FA 2C 02 08 FF F0"
                                            "FF FA 2C 03 02 FF F0 FF FA 2C 04 01 FF F0");
const QByteArray settingAnswers = hexBytes("FF FA 2C 65 00 00 4B 00 FF F0 FF FA 2C 66 08 FF F0"
                                           "FF FA 2C 67 02 FF F0 FF FA 2C 68 01 FF F0");

LineOptions networkLine(LineOptions::Kind kind, quint16 port)
{
    LineOptions options;
    options.kind = kind;
    options.host = QStringLiteral("127.0.0.1");
    options.port = port;
    options.exactTimeout = true;
    return options;
}

using Kind = LineError::Kind;

std::string kindName(Kind kind) { return lineErrorKindName(kind).toStdString(); }

// Greets, then answers the settings with `answers` once they have come.
void negotiate(int fd, const QByteArray &answers)
{
    ScriptedServer::writeAll(fd, serverGreeting);
    const QByteArray offers = ScriptedServer::readQuiet(fd, 200);
    QByteArray requests = offers;
    if (!requests.contains(settingRequests))
        requests += ScriptedServer::readQuiet(fd, 200);
    if (requests.contains(settingRequests))
        ScriptedServer::writeAll(fd, answers);
}

struct Shared {
    QMutex mutex;
    QByteArray seen;
    void add(const QByteArray &bytes)
    {
        QMutexLocker lock(&mutex);
        seen += bytes;
    }
    QByteArray get()
    {
        QMutexLocker lock(&mutex);
        return seen;
    }
};

} // namespace

TEST(NetworkLine, ConnectFailuresNameTheServer)
{
    const quint16 closed = freeLoopbackPort();
    struct Case { const char *name; LineOptions::Kind kind; QString host; const char *says; };
    const Case cases[] = {
        {"refused raw", LineOptions::Kind::RawTcp, QStringLiteral("127.0.0.1"), "connection refused"},
        {"refused rfc2217", LineOptions::Kind::Rfc2217, QStringLiteral("127.0.0.1"), "connection refused"},
        // Refused by the resolver without a question on the network.
        {"no such host", LineOptions::Kind::RawTcp, QStringLiteral("a..b"), "cannot resolve host 'a..b'"},
    };
    for (const Case &c : cases) {
        LineOptions options = networkLine(c.kind, closed);
        options.host = c.host;
        const std::unique_ptr<Line> line = makeLine(options);
        EXPECT_EQ(line->fatalError().kind, Kind::NotOpen) << c.name;
        LineError error;
        EXPECT_FALSE(line->open(&error)) << c.name;
        EXPECT_EQ(error.kind, Kind::OpenFailed) << c.name << ": " << kindName(error.kind);
        EXPECT_TRUE(error.text.contains(QLatin1String(c.says))) << c.name << ": " << error.text.toStdString();
        EXPECT_EQ(line->fatalError().kind, Kind::NotOpen) << c.name;
        EXPECT_FALSE(line->transmit(hexBytes("00"), 100, &error)) << c.name;
        EXPECT_EQ(error.kind, Kind::NotOpen) << c.name << ": " << kindName(error.kind);
    }
}

TEST(NetworkLine, Rfc2217SetUpFailures)
{
    // What the server sends after the host's offers, and after its settings.
    struct Case { const char *name; QByteArray first; QByteArray then; Kind kind; const char *says; };
    const QByteArray doComPort = hexBytes("FF FD 2C");
    const Case cases[] = {
        {"COM-PORT-OPTION refused", hexBytes("FF FE 2C"), {}, Kind::SettingsRefused, "refuses COM-PORT-OPTION"},
        {"another baud rate applied", doComPort,
         hexBytes("FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 02 FF F0 FF FA 2C 68 01 FF F0"),
         Kind::SettingsRefused, "set baud rate 9600, not baud rate 19200"},
        {"parity not applied", doComPort,
         hexBytes("FF FA 2C 65 00 00 4B 00 FF F0 FF FA 2C 66 08 FF F0 FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"),
         Kind::SettingsRefused, "set parity none, not parity odd"},
        {"settings never answered", doComPort, {}, Kind::TimedOut, "did not answer the serial settings within 250 ms"},
        {"no telnet at all (a raw server)", {}, {}, Kind::TimedOut, "did not answer the COM-PORT-OPTION"},
    };
    const int offerBytes = TelnetOptions().offers().size();
    for (const Case &c : cases) {
        ScriptedServer server([&](int fd) {
            ScriptedServer::readCount(fd, offerBytes);
            ScriptedServer::writeAll(fd, c.first);
            if (c.first == doComPort)
                ScriptedServer::readCount(fd, settingRequests.size());
            ScriptedServer::writeAll(fd, c.then);
            ScriptedServer::readQuiet(fd, 4000, 4000);   // until the host hangs up
        });
        LineOptions options = networkLine(LineOptions::Kind::Rfc2217, server.port());
        // A server that does not answer is given up soon.
        options.network.negotiationMs = 250;
        const std::unique_ptr<Line> line = makeLine(options);
        LineError error;
        EXPECT_FALSE(line->open(&error)) << c.name;
        EXPECT_EQ(error.kind, c.kind) << c.name << ": " << kindName(error.kind);
        EXPECT_TRUE(error.text.contains(QLatin1String(c.says))) << c.name << ": " << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(QStringLiteral("127.0.0.1:%1").arg(server.port()))) << error.text.toStdString();
    }
}

// A word 0xFFFF goes out as FF FF FF FF and comes back as FF FF; telnet
// traffic in the middle of a reply is answered and leaves no data.
TEST(NetworkLine, Rfc2217EscapesDataBothWaysAmidTelnetTraffic)
{
    Shared fromHost;
    ScriptedServer server([&](int fd) {
        negotiate(fd, settingAnswers);
        fromHost.add(ScriptedServer::readCount(fd, 6));
        // Reply 01 FF FF 02, split by a modem state notice, a NOP and an echo offer.
        ScriptedServer::writeAll(fd, hexBytes("01 FF FF FF FA 2C 6B 00 FF F0 FF F1 FF"));
        ScriptedServer::writeAll(fd, hexBytes("FF FF FB 01 02"));
        fromHost.add(ScriptedServer::readQuiet(fd, 1000));   // the next request, with the echo refusal
    });
    const std::unique_ptr<Line> line = makeLine(networkLine(LineOptions::Kind::Rfc2217, server.port()));
    LineError error;
    ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    ASSERT_TRUE(line->transmit(hexBytes("1B FF FF 00"), 500, &error)) << error.text.toStdString();
    EXPECT_EQ(line->collect(4, 2000), hexBytes("01 FF FF 02"));
    ASSERT_TRUE(line->transmit(hexBytes("05"), 500, &error)) << error.text.toStdString();
    line->collect(1, 100);
    EXPECT_FALSE(line->fatalError().failed());
    line->close();
    server.wait();
    EXPECT_EQ(fromHost.get(), hexBytes("1B FF FF FF FF 00  FF FE 01 05"));
}

TEST(NetworkLine, RawTcpPassesBytesAsTheyAre)
{
    Shared fromHost;
    ScriptedServer server([&](int fd) {
        fromHost.add(ScriptedServer::readCount(fd, 4));
        ScriptedServer::writeAll(fd, hexBytes("FF FF FF FA 00"));
        ScriptedServer::readQuiet(fd, 300);
    });
    const std::unique_ptr<Line> line = makeLine(networkLine(LineOptions::Kind::RawTcp, server.port()));
    LineError error;
    ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    ASSERT_TRUE(line->transmit(hexBytes("1B FF FF 00"), 500, &error));
    EXPECT_EQ(line->collect(5, 2000), hexBytes("FF FF FF FA 00"));
    line->close();
    server.wait();
    EXPECT_EQ(fromHost.get(), hexBytes("1B FF FF 00"));
}

// Surplus bytes after a complete reply, within the gap, show in the reply;
// a reply of unknown length ends with the gap.
TEST(NetworkLine, ReplyEndsWithTheBackendsGap)
{
    ScriptedServer server([&](int fd) {
        ScriptedServer::readCount(fd, 1);
        ScriptedServer::writeAll(fd, hexBytes("01 02 03 04"));
        ScriptedServer::readCount(fd, 1);
        ScriptedServer::writeAll(fd, hexBytes("05 06"));
        ScriptedServer::readQuiet(fd, 300);
    });
    LineOptions options = networkLine(LineOptions::Kind::RawTcp, server.port());
    const std::unique_ptr<Line> line = makeLine(options);
    LineError error;
    ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    EXPECT_GT(line->endOfReplyGapMs(), 2);   // more than the serial line's own gap
    line->transmit(hexBytes("00"), 500, &error);
    EXPECT_EQ(line->collect(2, 2000), hexBytes("01 02 03 04"));
    line->transmit(hexBytes("00"), 500, &error);
    EXPECT_EQ(line->collect(-1, 2000), hexBytes("05 06"));
}

TEST(NetworkLine, ServerThatClosesIsFatal)
{
    for (const LineOptions::Kind kind : {LineOptions::Kind::RawTcp, LineOptions::Kind::Rfc2217}) {
        ScriptedServer server([&](int fd) {
            if (kind == LineOptions::Kind::Rfc2217)
                negotiate(fd, settingAnswers);
            ScriptedServer::readCount(fd, 1);
            ScriptedServer::writeAll(fd, hexBytes("01"));   // half a reply, then gone
        });
        const std::unique_ptr<Line> line = makeLine(networkLine(kind, server.port()));
        LineError error;
        ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
        ASSERT_TRUE(line->transmit(hexBytes("00"), 500, &error));
        EXPECT_EQ(line->collect(2, 3000), hexBytes("01"));
        EXPECT_EQ(line->fatalError().kind, Kind::ClosedByPeer) << kindName(line->fatalError().kind);
        EXPECT_TRUE(line->fatalError().text.contains(QLatin1String("closed the connection")))
            << line->fatalError().text.toStdString();
        EXPECT_FALSE(line->transmit(hexBytes("00"), 500, &error));
        EXPECT_EQ(error.kind, Kind::ClosedByPeer) << kindName(error.kind);
    }
}

// Without --timeout the wait for a reply has a network margin on top.
TEST(NetworkLine, ReplyTimeoutHasANetworkMarginUnlessGivenByHand)
{
    for (const bool exact : {true, false}) {
        ScriptedServer server([&](int fd) { ScriptedServer::readQuiet(fd, 1500, 1500); });
        LineOptions options = networkLine(LineOptions::Kind::RawTcp, server.port());
        options.exactTimeout = exact;
        const std::unique_ptr<Line> line = makeLine(options);
        LineError error;
        ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(line->collect(4, 100).isEmpty());
        const qint64 waited = clock.elapsed();
        // The margin is 250 ms: by hand the wait ends before it would.
        if (exact)
            EXPECT_LT(waited, 100 + 250) << "waited " << waited;
        else
            EXPECT_GE(waited, 100 + 250) << "waited " << waited;
        line->close();
    }
}

// A peer that sends without pause, or loops over the telnet options, before
// or after the line is set up: the line fails with a clear reason, soon, and
// no read keeps more than a bounded share of the flood.
TEST(NetworkLine, FloodingPeerFailsTheLine)
{
    using Kind = LineOptions::Kind;
    struct Case { const char *name; Kind kind; bool afterSetUp; QByteArray pattern; const char *says; };
    const Case cases[] = {
        {"raw data from the connect", Kind::RawTcp, false, hexBytes("55"), "sends without pause"},
        {"raw data after a request", Kind::RawTcp, true, hexBytes("55 AA"), "sends without pause"},
        {"WILL ECHO again and again", Kind::Rfc2217, false, hexBytes("FF FB 01"), "a negotiation loop"},
        {"DO and DONT BINARY in turn", Kind::Rfc2217, false, hexBytes("FF FD 00 FF FE 00"), "a negotiation loop"},
        {"NOP without end", Kind::Rfc2217, false, hexBytes("FF F1"), "sends without pause"},
        {"a sub-negotiation that never ends", Kind::Rfc2217, false, hexBytes("FF FA 2C 01 00 00 4B"), "sends without pause"},
        {"data during the set-up", Kind::Rfc2217, false, hexBytes("55"), "sends without pause"},
        {"WILL ECHO after the set-up", Kind::Rfc2217, true, hexBytes("FF FB 01"), "a negotiation loop"},
        {"data after the set-up", Kind::Rfc2217, true, hexBytes("55"), "sends without pause"},
    };
    for (const Case &c : cases) {
        ScriptedServer server([&](int fd) {
            if (c.afterSetUp) {
                if (c.kind == Kind::Rfc2217)
                    negotiate(fd, settingAnswers);
                ScriptedServer::readCount(fd, 1);
            }
            ScriptedServer::flood(fd, c.pattern);
        });
        const std::unique_ptr<Line> line = makeLine(networkLine(c.kind, server.port()));
        LineError error;
        const bool opened = line->open(&error);
        // A raw flood may come only after the open has looked; the set-up of RFC 2217 waits for it.
        if (c.kind == Kind::Rfc2217) {
            EXPECT_EQ(opened, c.afterSetUp) << c.name << ": " << error.text.toStdString();
        }
        if (opened) {
            ASSERT_TRUE(line->transmit(hexBytes("00"), 500, &error)) << c.name << ": " << error.text.toStdString();
            EXPECT_LE(line->collect(4, 500).size(), 4 + replySurplusLimit) << c.name;
            // A peer thread of a loaded machine may pause for longer than the
            // line's gap: each exchange discards again, as the session does.
            QElapsedTimer clock;
            clock.start();
            while (!line->fatalError().failed() && clock.elapsed() < 20000) {
                EXPECT_LE(line->collect(4, 20).size(), 4 + replySurplusLimit) << c.name;
                EXPECT_LE(line->discardInput(), 2 * 64 * 1024) << c.name;
            }
            error = line->fatalError();
            EXPECT_FALSE(line->transmit(hexBytes("00"), 500, &error)) << c.name;
            EXPECT_TRUE(line->collect(4, 100).isEmpty()) << c.name;
        }
        EXPECT_EQ(error.kind, LineError::Kind::Babbling) << c.name << ": " << kindName(error.kind);
        EXPECT_TRUE(error.text.contains(QLatin1String(c.says))) << c.name << ": " << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(QStringLiteral("127.0.0.1:%1").arg(server.port()))) << c.name << ": " << error.text.toStdString();
        line->close();
    }
}

// interrupt() cuts the set-up short whatever the server sends meanwhile.
TEST(NetworkLine, InterruptEndsTheSetUp)
{
    ScriptedServer server([&](int fd) { ScriptedServer::readQuiet(fd, 3000, 3000); });
    const std::unique_ptr<Line> line = makeLine(networkLine(LineOptions::Kind::Rfc2217, server.port()));
    std::thread stopper([&] {
        QThread::msleep(200);
        line->interrupt();
    });
    LineError error;
    EXPECT_FALSE(line->open(&error));
    stopper.join();
    // Not "did not answer within 3 s": the wait ended at the interrupt.
    EXPECT_EQ(error.kind, Kind::Interrupted) << kindName(error.kind);
    EXPECT_TRUE(error.text.contains(QLatin1String("interrupted"))) << error.text.toStdString();
}
