#include "telnetcodec.h"

namespace Telnet {

namespace {

constexpr char cr = '\r';

} // namespace

QByteArray escape(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.count(char(Iac)));
    for (char c : data) {
        out.append(c);
        if (quint8(c) == Iac)
            out.append(c);
    }
    return out;
}

QByteArray negotiation(quint8 verb, quint8 option)
{
    QByteArray out;
    out.append(char(Iac)).append(char(verb)).append(char(option));
    return out;
}

QByteArray subnegotiation(quint8 option, const QByteArray &payload)
{
    QByteArray out;
    out.append(char(Iac)).append(char(Sb)).append(char(option));
    out.append(escape(payload));
    out.append(char(Iac)).append(char(Se));
    return out;
}

void Reader::feed(const QByteArray &wire, QByteArray *data, QVector<Event> *events)
{
    for (char c : wire) {
        const quint8 byte = quint8(c);
        switch (state) {
        case State::Data:
        case State::Cr: dataByte(byte, data); break;
        case State::Iac: iacByte(byte, data, events); break;
        case State::Verb:
            pending.option = byte;
            events->append(pending);
            state = State::Data;
            break;
        case State::SbOption:
            pending.option = byte;
            state = State::SbData;
            break;
        case State::SbData: sbByte(byte); break;
        case State::SbIac: sbIacByte(byte, events); break;
        }
    }
}

void Reader::dataByte(quint8 byte, QByteArray *data)
{
    const bool afterCr = state == State::Cr;
    state = State::Data;
    if (byte == Iac) {
        state = State::Iac;
        return;
    }
    if (afterCr && byte == 0)
        return;   // CR NUL stands for CR alone
    data->append(char(byte));
    if (crNul && byte == quint8(cr))
        state = State::Cr;
}

void Reader::iacByte(quint8 byte, QByteArray *data, QVector<Event> *events)
{
    pending = Event();
    switch (byte) {
    case Iac:
        data->append(char(Iac));
        state = State::Data;
        return;
    case Will:
    case Wont:
    case Do:
    case Dont:
        pending.kind = Event::Negotiation;
        pending.code = byte;
        state = State::Verb;
        return;
    case Sb:
        pending.kind = Event::Subnegotiation;
        state = State::SbOption;
        return;
    default:
        // NOP, go-ahead, data mark, break, are-you-there and the rest: no data.
        pending.kind = Event::Command;
        pending.code = byte;
        events->append(pending);
        state = State::Data;
        return;
    }
}

void Reader::sbByte(quint8 byte)
{
    if (byte == Iac)
        state = State::SbIac;
    else if (pending.payload.size() < payloadLimit)
        pending.payload.append(char(byte));
}

void Reader::sbIacByte(quint8 byte, QVector<Event> *events)
{
    if (byte == Se) {
        events->append(pending);
        state = State::Data;
        return;
    }
    state = State::SbData;
    if (byte == Iac && pending.payload.size() < payloadLimit)
        pending.payload.append(char(Iac));
    // IAC and any other byte inside a sub-negotiation: a server's slip, skipped.
}

} // namespace Telnet
