// The telnet and COM-PORT-OPTION pieces from byte tables: what goes on the
// wire for given data and settings, and what the host reads out of what a
// device server sends, however the reads split it.
#include "comportoption.h"
#include "hostport.h"
#include "telnetcodec.h"
#include "telnetoptions.h"
#include "testbytes.h"

#include <gtest/gtest.h>

namespace {

using Telnet::Event;

Event negotiationEvent(quint8 verb, quint8 option) { return {Event::Negotiation, verb, option, {}}; }
Event subEvent(quint8 option, const char *payloadHex) { return {Event::Subnegotiation, 0, option, hexBytes(payloadHex)}; }
Event commandEvent(quint8 code) { return {Event::Command, code, 0, {}}; }

struct ReadCase {
    const char *name;
    const char *wire;
    const char *data;
    QVector<Event> events;
};

// Feeds `wire` whole, then byte by byte: the result must not depend on where reads split it.
void expectRead(const ReadCase &c, bool crNul = false)
{
    const QByteArray wire = hexBytes(c.wire);
    for (const int chunk : {int(wire.size()), 1, 2}) {
        Telnet::Reader reader;
        reader.setCrNul(crNul);
        QByteArray data;
        QVector<Event> events;
        for (int at = 0; at < wire.size(); at += chunk)
            reader.feed(wire.mid(at, chunk), &data, &events);
        EXPECT_EQ(data, hexBytes(c.data)) << c.name << " in pieces of " << chunk;
        EXPECT_TRUE(events == c.events) << c.name << " in pieces of " << chunk << ": " << events.size() << " events";
    }
}

} // namespace

TEST(TelnetCodec, EscapingDoublesEveryFF)
{
    const struct { const char *data; const char *wire; } cases[] = {
        {"", ""},
        {"01 02 03", "01 02 03"},
        {"FF", "FF FF"},
        {"FF FF", "FF FF FF FF"},                   // a word 0xFFFF
        {"1B 58 FF 00 FF", "1B 58 FF FF 00 FF FF"},
        {"0D 00 0A", "0D 00 0A"},                   // binary: CR and NUL pass as they are
    };
    for (const auto &c : cases)
        EXPECT_EQ(Telnet::escape(hexBytes(c.data)), hexBytes(c.wire)) << c.data;
}

TEST(TelnetCodec, ReaderSplitsDataFromCommands)
{
    const ReadCase cases[] = {
        {"plain data", "1B 58 00 11", "1B 58 00 11", {}},
        {"escaped FF", "01 FF FF 02 FF FF FF FF", "01 FF 02 FF FF", {}},
        {"negotiation amid data", "01 FF FB 03 02", "01 02", {negotiationEvent(Telnet::Will, 3)}},
        {"what a device server sends at connect", "FF FB 03 FF FD 03 FF FB 01 FF FE 01 FF FD 00 FF FB 00 FF FD 2C", "",
         {negotiationEvent(Telnet::Will, 3), negotiationEvent(Telnet::Do, 3), negotiationEvent(Telnet::Will, 1),
          negotiationEvent(Telnet::Dont, 1), negotiationEvent(Telnet::Do, 0), negotiationEvent(Telnet::Will, 0),
          negotiationEvent(Telnet::Do, 44)}},
        {"settings answer", "FF FA 2C 65 00 00 4B 00 FF F0", "", {subEvent(44, "65 00 00 4B 00")}},
        {"FF inside a sub-negotiation", "FF FA 2C 65 00 00 FF FF FF F0", "", {subEvent(44, "65 00 00 FF")}},
        {"modem state notice, then data", "FF FA 2C 6B 00 FF F0 1B", "1B", {subEvent(44, "6B 00")}},
        {"NOP, go-ahead, data mark", "01 FF F1 02 FF F9 FF F2 03", "01 02 03",
         {commandEvent(241), commandEvent(249), commandEvent(242)}},
        {"a stray command inside a sub-negotiation is skipped", "FF FA 18 01 FF F1 02 FF F0 04", "04",
         {subEvent(24, "01 02")}},
        {"CR NUL is data in binary", "0D 00", "0D 00", {}},
    };
    for (const ReadCase &c : cases)
        expectRead(c);
}

TEST(TelnetCodec, ReaderOutsideBinaryTakesCrNulForCr)
{
    expectRead({"CR NUL", "01 0D 00 02 0D 0A", "01 0D 02 0D 0A", {}}, true);
    expectRead({"CR then FF FF", "0D FF FF", "0D FF", {}}, true);
}

TEST(TelnetCodec, OverlongSubnegotiationIsCutAndTheStreamGoesOn)
{
    QByteArray wire = hexBytes("FF FA 2C");
    wire.append(QByteArray(1000, 'x'));
    wire.append(hexBytes("FF F0 42"));
    Telnet::Reader reader;
    QByteArray data;
    QVector<Event> events;
    reader.feed(wire, &data, &events);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].payload.size(), Telnet::Reader::payloadLimit);
    EXPECT_EQ(data, QByteArray("B"));
}

TEST(TelnetCodec, SubnegotiationEscapesItsValue)
{
    EXPECT_EQ(Telnet::subnegotiation(44, hexBytes("01 00 00 4B 00")), hexBytes("FF FA 2C 01 00 00 4B 00 FF F0"));
    EXPECT_EQ(Telnet::subnegotiation(44, hexBytes("01 00 00 00 FF")), hexBytes("FF FA 2C 01 00 00 00 FF FF FF F0"));
}

TEST(TelnetOptions, TakesBinaryAndComPortRefusesEcho)
{
    TelnetOptions options;
    EXPECT_EQ(options.offers(), hexBytes("FF FB 2C FF FB 00 FF FD 00 FF FD 03"));
    const struct { quint8 verb; quint8 option; const char *answer; } steps[] = {
        {Telnet::Will, 3, ""},            // answers our DO 3
        {Telnet::Do, 3, "FF FB 03"},      // we take it
        {Telnet::Will, 1, "FF FE 01"},    // no echo
        {Telnet::Dont, 1, ""},            // already off
        {Telnet::Do, 0, ""},              // answers our WILL 0
        {Telnet::Will, 0, ""},            // answers our DO 0
        {Telnet::Do, 44, ""},             // answers our WILL 44
        {Telnet::Do, 44, ""},             // again: already on, no loop
        {Telnet::Do, 24, "FF FC 18"},     // terminal type: refused
        {Telnet::Will, 31, "FF FE 1F"},   // window size: refused
        {Telnet::Wont, 0, "FF FE 00"},    // the server stops binary: agreed
        {Telnet::Wont, 0, ""},            // and not again
        {Telnet::Will, 0, "FF FD 00"},    // back on, at its request
    };
    for (const auto &s : steps)
        EXPECT_EQ(options.answer(s.verb, s.option), hexBytes(s.answer)) << int(s.verb) << " " << int(s.option);
    EXPECT_TRUE(options.local(Telnet::OptionComPort));
    EXPECT_TRUE(options.local(Telnet::OptionBinary));
    EXPECT_TRUE(options.remote(Telnet::OptionBinary));
    EXPECT_FALSE(options.remote(Telnet::OptionEcho));
    EXPECT_FALSE(options.comPortRefused());
}

TEST(TelnetOptions, DontComPortIsARefusal)
{
    TelnetOptions options;
    options.offers();
    EXPECT_EQ(options.answer(Telnet::Dont, 44), QByteArray());
    EXPECT_TRUE(options.comPortRefused());
    EXPECT_FALSE(options.local(Telnet::OptionComPort));
}

TEST(ComPort, RequestsForTheLineSettings)
{
    LineSettings line;
    line.baud = 9600;
    line.dataBits = 7;
    line.parity = 'E';
    line.stopBits = 2;
    QByteArray wire;
    for (const ComPort::Setting &s : ComPort::settingsFor(line))
        wire += ComPort::request(s);
    EXPECT_EQ(wire, hexBytes("FF FA 2C 01 00 00 25 80 FF F0  FF FA 2C 02 07 FF F0"
                             "FF FA 2C 03 03 FF F0  FF FA 2C 04 02 FF F0"));
    line.baud = 19200;
    line.dataBits = 8;
    line.parity = 'O';
    line.stopBits = 1;
    wire.clear();
    for (const ComPort::Setting &s : ComPort::settingsFor(line))
        wire += ComPort::request(s);
    EXPECT_EQ(wire, hexBytes("FF FA 2C 01 00 00 4B 00 FF F0  FF FA 2C 02 08 FF F0"
                             "FF FA 2C 03 02 FF F0  FF FA 2C 04 01 FF F0"));
    // A rate with an FF byte is escaped inside the value.
    EXPECT_EQ(ComPort::request({ComPort::SetBaudRate, 0x1FF}), hexBytes("FF FA 2C 01 00 00 01 FF FF FF F0"));
    line.parity = 'N';
    EXPECT_EQ(ComPort::settingsFor(line)[2].value, ComPort::ParityNone);
}

TEST(ComPort, ServerAnswers)
{
    const struct { const char *payload; bool isAnswer; ComPort::Setting setting; } cases[] = {
        {"65 00 00 4B 00", true, {ComPort::SetBaudRate, 19200}},
        {"65 00 01 C2 00", true, {ComPort::SetBaudRate, 115200}},
        {"66 07", true, {ComPort::SetDataSize, 7}},
        {"67 03", true, {ComPort::SetParity, ComPort::ParityEven}},
        {"68 02", true, {ComPort::SetStopSize, ComPort::StopTwo}},
        {"6B 00", false, {}},              // modem state notice
        {"6A 60", false, {}},              // line state notice
        {"01 00 00 4B 00", false, {}},     // a request, not an answer
        {"65 00 4B", false, {}},           // baud rate cut short
        {"66", false, {}},                 // no value
        {"66 07 07", false, {}},           // one byte too many
        {"", false, {}},
    };
    for (const auto &c : cases) {
        ComPort::Setting got;
        EXPECT_EQ(ComPort::readAnswer(hexBytes(c.payload), &got), c.isAnswer) << c.payload;
        if (c.isAnswer) {
            EXPECT_TRUE(got == c.setting) << c.payload << ": " << ComPort::describe(got).toStdString();
        }
    }
    EXPECT_EQ(ComPort::describe({ComPort::SetParity, ComPort::ParityEven}), QStringLiteral("parity even"));
    EXPECT_EQ(ComPort::describe({ComPort::SetBaudRate, 9600}), QStringLiteral("baud rate 9600"));
}

TEST(HostPort, Parses)
{
    const struct { const char *text; bool portAlone; bool anyPort; bool ok; const char *host; quint16 port; } cases[] = {
        {"plc-gw.local:4001", false, false, true, "plc-gw.local", 4001},
        {"127.0.0.1:2000", false, false, true, "127.0.0.1", 2000},
        {"[::1]:2000", false, false, true, "::1", 2000},
        {"2000", false, false, false, "", 0},
        {"2000", true, false, true, "", 2000},
        {"0", true, true, true, "", 0},
        {"host:0", false, false, false, "", 0},
        {"host:65536", false, false, false, "", 0},
        {"host:", false, false, false, "", 0},
        {":2000", false, false, false, "", 0},
        {"host:+20", false, false, false, "", 0},
        {"host:20x", false, false, false, "", 0},
        {"", true, true, false, "", 0},
    };
    for (const auto &c : cases) {
        HostPort got;
        QString error;
        EXPECT_EQ(parseHostPort(QLatin1String(c.text), c.portAlone, c.anyPort, &got, &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(error.contains(QLatin1String(c.text))) << c.text << ": " << error.toStdString();
            continue;
        }
        EXPECT_EQ(got.host, QLatin1String(c.host)) << c.text;
        EXPECT_EQ(got.port, c.port) << c.text;
    }
}
