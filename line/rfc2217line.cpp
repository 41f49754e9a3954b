#include "rfc2217line.h"

#include "inputdrain.h"

#include <QtCore/QElapsedTimer>

namespace {

// A device server answers the options and the settings at once; its serial
// port may take a moment to reconfigure.
constexpr int negotiationTimeoutMs = 3000;
constexpr int sendTimeoutMs = 1000;
// A server's greeting and answers take a few dozen bytes: past this it is
// not setting up, it is sending without pause.
constexpr qint64 setUpWireLimit = 16 * 1024;
// A few answers settle the options on a connection; a server that keeps
// asking for more loops (WILL after our DONT, DO and DONT in turn).
constexpr int answerLimit = 64;

} // namespace

Rfc2217Line::Rfc2217Line(const LineOptions &lineOptions) : TcpLine(lineOptions) {}

bool Rfc2217Line::await(const std::function<bool()> &done, const QString &what, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const int left = negotiationTimeoutMs - static_cast<int>(clock.elapsed());
        if (!answers.isEmpty() && !send(std::exchange(answers, QByteArray()), sendTimeoutMs, error))
            return false;
        QByteArray early;   // data before the line is set up is stale
        const bool came = left > 0 && awaitData(left, &early);
        if (came && wireSeen > setUpWireLimit)
            failForGood(babblingError(QStringLiteral("the server at %1 (setting up the line)").arg(endpoint()),
                                      DrainResult{wireSeen, static_cast<int>(clock.elapsed()), true}));
        const QString lost = fatalError();
        if (!lost.isEmpty() || interrupted()) {
            *error = !lost.isEmpty() ? lost : QStringLiteral("interrupted");
            return false;
        }
        if (!came) {
            *error = QStringLiteral("%1 did not %2 within %3 s").arg(endpoint(), what).arg(negotiationTimeoutMs / 1000);
            return false;
        }
    }
    return answers.isEmpty() || send(std::exchange(answers, QByteArray()), sendTimeoutMs, error);
}

bool Rfc2217Line::takeComPort(QString *error)
{
    if (!send(telnet.offers(), sendTimeoutMs, error))
        return false;
    const auto settled = [this] { return telnet.local(Telnet::OptionComPort) || telnet.comPortRefused(); };
    if (!await(settled, QStringLiteral("answer the COM-PORT-OPTION (is it in telnet mode with RFC 2217?)"), error))
        return false;
    if (telnet.comPortRefused()) {
        *error = QStringLiteral("the server at %1 refuses COM-PORT-OPTION: it cannot set the serial line (RFC 2217 off?)")
                     .arg(endpoint());
        return false;
    }
    return true;
}

bool Rfc2217Line::setLine(QString *error)
{
    const QVector<ComPort::Setting> wanted = ComPort::settingsFor(options.settings);
    QByteArray requests;
    for (const ComPort::Setting &s : wanted)
        requests += ComPort::request(s);
    applied.clear();
    if (!send(requests, sendTimeoutMs, error))
        return false;
    const auto allAnswered = [&] {
        for (const ComPort::Setting &s : wanted)
            if (!applied.contains(s.command))
                return false;
        return true;
    };
    if (!await(allAnswered, QStringLiteral("answer the serial settings"), error))
        return false;
    for (const ComPort::Setting &s : wanted) {
        const ComPort::Setting got{s.command, applied.value(s.command)};
        if (!(got == s)) {
            *error = QStringLiteral("the server at %1 set %2, not %3 as asked")
                         .arg(endpoint(), ComPort::describe(got), ComPort::describe(s));
            return false;
        }
    }
    return true;
}

bool Rfc2217Line::negotiate(QString *error)
{
    // A new connection: the options and the counts start afresh.
    reader = Telnet::Reader();
    telnet = TelnetOptions();
    answers.clear();
    answered = 0;
    wireSeen = 0;
    return takeComPort(error) && setLine(error);
}

QByteArray Rfc2217Line::toWire(const QByteArray &data)
{
    QByteArray wire = std::exchange(answers, QByteArray());
    QByteArray escaped = Telnet::escape(data);
    if (!telnet.local(Telnet::OptionBinary))
        escaped.replace("\r", QByteArray("\r\0", 2));   // the plain telnet stream's CR
    return wire + escaped;
}

void Rfc2217Line::fromWire(const QByteArray &wire, QByteArray *data)
{
    wireSeen += wire.size();
    QVector<Telnet::Event> events;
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
        if (++answered > answerLimit) {
            failForGood(QStringLiteral("the server at %1 keeps renegotiating telnet options (%2 answers asked for): "
                                       "a negotiation loop").arg(endpoint()).arg(answered));
            return;
        }
        answers += answer;
        return;
    }
    ComPort::Setting answer;
    if (event.kind == Telnet::Event::Subnegotiation && event.option == Telnet::OptionComPort
        && ComPort::readAnswer(event.payload, &answer))
        applied[answer.command] = answer.value;
    // Line and modem state notices, other options, NOP and the like change nothing here.
}
