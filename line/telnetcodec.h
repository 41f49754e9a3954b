// The telnet layer of a serial device server's connection, as pure pieces:
// escaping the data stream, building commands, and splitting what the
// server sends into data bytes and telnet events. No socket here.
#ifndef SNPXHOST_TELNETCODEC_H
#define SNPXHOST_TELNETCODEC_H

#include <QtCore/QByteArray>
#include <QtCore/QVector>

namespace Telnet {

constexpr quint8 Iac = 255;     // starts every command; IAC IAC is a data byte 0xFF
constexpr quint8 Dont = 254;
constexpr quint8 Do = 253;
constexpr quint8 Wont = 252;
constexpr quint8 Will = 251;
constexpr quint8 Sb = 250;      // sub-negotiation begins: IAC SB option ... IAC SE
constexpr quint8 Se = 240;

constexpr quint8 OptionBinary = 0;            // 8-bit data, no CR NUL stuffing
constexpr quint8 OptionEcho = 1;
constexpr quint8 OptionSuppressGoAhead = 3;
constexpr quint8 OptionComPort = 44;          // serial line settings over telnet

// Data bytes for the wire: every 0xFF doubled.
QByteArray escape(const QByteArray &data);
// IAC verb option, verb one of Will, Wont, Do, Dont.
QByteArray negotiation(quint8 verb, quint8 option);
// IAC SB option payload IAC SE, the payload escaped.
QByteArray subnegotiation(quint8 option, const QByteArray &payload);

struct Event {
    enum Kind { Negotiation, Subnegotiation, Command };
    Kind kind = Command;
    quint8 code = 0;        // the verb (Negotiation) or the command byte (Command)
    quint8 option = 0;      // Negotiation and Subnegotiation
    QByteArray payload;     // Subnegotiation: the bytes after the option, unescaped

    bool operator==(const Event &o) const
    {
        return kind == o.kind && code == o.code && option == o.option && payload == o.payload;
    }
};

// Splits the server's stream into data and events. Keeps its place between
// calls, so a command may arrive split over several reads.
class Reader {
public:
    // A sub-negotiation longer than this is cut: a babbling server must not
    // grow it without bound. The longest we read is a 4-byte baud rate.
    static constexpr int payloadLimit = 64;

    // Appends the data bytes of `wire` to *data and its events to *events.
    // With `crNul` (the server does not send binary), the CR NUL of the
    // plain telnet stream is read as CR.
    void feed(const QByteArray &wire, QByteArray *data, QVector<Event> *events);
    void setCrNul(bool on) { crNul = on; }

private:
    enum class State { Data, Cr, Iac, Verb, SbOption, SbData, SbIac };
    void dataByte(quint8 byte, QByteArray *data);
    void iacByte(quint8 byte, QByteArray *data, QVector<Event> *events);
    void sbByte(quint8 byte);
    void sbIacByte(quint8 byte, QVector<Event> *events);

    State state = State::Data;
    bool crNul = false;
    Event pending;
};

} // namespace Telnet

#endif
