/*
 * Sets up a device server's serial port over telnet, then translates data to and from the telnet
 * stream. negotiate() first gets COM-PORT-OPTION agreed, then sends the settings and compares what
 * the server reports back. Both steps wait in await(), while fromWire() decodes incoming bytes and
 * handle() records their effect in telnet, applied and answers. Replies owed to the server collect
 * in answers until await() or toWire() sends them.
 */
#include "rfc2217line.h"

#include "inputdrain.h"

#include <QtCore/QElapsedTimer>

namespace {

// A server's greeting and answers take a few dozen bytes: past this it is
// not setting up, it is sending without pause.
constexpr qint64 setUpWireLimit = 16 * 1024;
// A few answers settle the options on a connection; a server that keeps
// asking for more loops (WILL after our DONT, DO and DONT in turn).
constexpr int answerLimit = 64;

} // namespace

Rfc2217Line::Rfc2217Line(const LineOptions &lineOptions) : TcpLine(lineOptions) {}

// Each call has its own negotiationMs, so the two steps of negotiate() may together take twice
// that, 6 s at the default 3000 ms. `what` completes the timeout text "... did not ... within
// ...".
bool Rfc2217Line::await(const std::function<bool()> &done, const QString &what, LineError *error)
{
    const int timeoutMs = options.network.negotiationMs;
    const int sendMs = options.network.sendMs;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        // Owed answers go out before the next wait, since the server may hold back until it has
        // them. The exchange empties the buffer, so none is sent twice.
        if (!answers.isEmpty() && !send(std::exchange(answers, QByteArray()), sendMs, error))
            return false;
        QByteArray early;   // data before the line is set up is stale
        const bool came = left > 0 && awaitData(left, &early);
        // wireSeen runs over the whole connection, so both set-up steps share the one limit, and
        // discarded data counts too.
        if (came && wireSeen > setUpWireLimit)
            failForGood(babblingError(QStringLiteral("the server at %1 (setting up the line)").arg(endpoint()),
                                      DrainResult{wireSeen, static_cast<int>(clock.elapsed()), true}));
        // Looked at before the timeout, so that a lost connection or an interrupt is reported as
        // such and not as a slow server.
        const LineError lost = fatalError();
        if (lost.failed() || interrupted()) {
            *error = lost.failed() ? lost : interruptedError();
            return false;
        }
        if (!came) {
            *error = {LineError::Kind::TimedOut,
                      QStringLiteral("%1 did not %2 within %3").arg(endpoint(), what, durationText(timeoutMs))};
            return false;
        }
    }
    // The bytes that fulfilled done() may also have asked for answers; these must still leave
    // before the next step.
    return answers.isEmpty() || send(std::exchange(answers, QByteArray()), sendMs, error);
}

bool Rfc2217Line::takeComPort(LineError *error)
{
    if (!send(telnet.offers(), options.network.sendMs, error))
        return false;
    // A refusal also ends the wait, so it is reported at once and not as a timeout.
    const auto settled = [this] { return telnet.local(Telnet::OptionComPort) || telnet.comPortRefused(); };
    if (!await(settled, QStringLiteral("answer the COM-PORT-OPTION (is it in telnet mode with RFC 2217?)"), error))
        return false;
    if (telnet.comPortRefused()) {
        *error = {LineError::Kind::SettingsRefused,
                  QStringLiteral("the server at %1 refuses COM-PORT-OPTION: it cannot set the serial line (RFC 2217 off?)")
                      .arg(endpoint())};
        return false;
    }
    return true;
}

bool Rfc2217Line::setLine(LineError *error)
{
    const QVector<ComPort::Setting> wanted = ComPort::settingsFor(options.settings);
    QByteArray requests;
    for (const ComPort::Setting &s : wanted)
        requests += ComPort::request(s);
    // Cleared before the requests leave: an answer kept from earlier would otherwise pass for an
    // answer to these.
    applied.clear();
    if (!send(requests, options.network.sendMs, error))
        return false;
    const auto allAnswered = [&] {
        for (const ComPort::Setting &s : wanted)
            if (!applied.contains(s.command))
                return false;
        return true;
    };
    if (!await(allAnswered, QStringLiteral("answer the serial settings"), error))
        return false;
    // An answer alone is not consent: the server reports the value it really uses, which may
    // differ from the one requested.
    for (const ComPort::Setting &s : wanted) {
        const ComPort::Setting got{s.command, applied.value(s.command)};
        if (!(got == s)) {
            *error = {LineError::Kind::SettingsRefused, QStringLiteral("the server at %1 set %2, not %3 as asked")
                                                            .arg(endpoint(), ComPort::describe(got), ComPort::describe(s))};
            return false;
        }
    }
    return true;
}

bool Rfc2217Line::negotiate(LineError *error)
{
    // A new connection: the options and the counts start afresh.
    reader = Telnet::Reader();
    // Options agreed on the last connection do not hold on this one, and old counts would use up
    // the limits early.
    telnet = TelnetOptions();
    answers.clear();
    answered = 0;
    wireSeen = 0;
    return takeComPort(error) && setLine(error);
}

QByteArray Rfc2217Line::toWire(const QByteArray &data)
{
    // Owed answers go ahead of the data and outside the escaping, which would double their IAC
    // bytes.
    QByteArray wire = std::exchange(answers, QByteArray());
    QByteArray escaped = Telnet::escape(data);
    // Without binary mode a CR needs a NUL after it: 41 0D 42 goes out as 41 0D 00 42.
    if (!telnet.local(Telnet::OptionBinary))
        escaped.replace("\r", QByteArray("\r\0", 2));   // the plain telnet stream's CR
    return wire + escaped;
}

void Rfc2217Line::fromWire(const QByteArray &wire, QByteArray *data)
{
    wireSeen += wire.size();
    QVector<Telnet::Event> events;
    // Set anew for each chunk, because handle() may have changed the binary option since the last
    // one.
    reader.setCrNul(!telnet.remote(Telnet::OptionBinary));
    reader.feed(wire, data, &events);
    for (const Telnet::Event &event : events)
        handle(event);
}

void Rfc2217Line::handle(const Telnet::Event &event)
{
    if (event.kind == Telnet::Event::Negotiation) {
        const QByteArray answer = telnet.answer(event.code, event.option);
        if (answer.isEmpty())
            return;   // an acknowledgement asks for nothing: it cannot loop
        // The count covers the whole connection: 64 answers are given, and the 65th request for
        // one fails the line.
        if (++answered > answerLimit) {
            failForGood(QStringLiteral("the server at %1 keeps renegotiating telnet options (%2 answers asked for): "
                                       "a negotiation loop").arg(endpoint()).arg(answered));
            return;
        }
        answers += answer;
        return;
    }
    // Stored by command, so a repeated answer replaces the earlier one; setLine() waits on this
    // map and judges the values.
    ComPort::Setting answer;
    if (event.kind == Telnet::Event::Subnegotiation && event.option == Telnet::OptionComPort
        && ComPort::readAnswer(event.payload, &answer))
        applied[answer.command] = answer.value;
    // Line and modem state notices, other options, NOP and the like change nothing here.
}
