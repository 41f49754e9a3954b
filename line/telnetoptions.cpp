#include "telnetoptions.h"

#include "telnetcodec.h"

namespace {

bool weTake(quint8 option)
{
    return option == Telnet::OptionBinary || option == Telnet::OptionSuppressGoAhead || option == Telnet::OptionComPort;
}

// Echo stays off: the PLC's replies must not be echoed back to it.
bool theyMay(quint8 option) { return option == Telnet::OptionBinary || option == Telnet::OptionSuppressGoAhead; }

} // namespace

QByteArray TelnetOptions::ask(bool local, quint8 option)
{
    Side &side = local ? us[option] : them[option];
    side.asked = true;
    return Telnet::negotiation(local ? Telnet::Will : Telnet::Do, option);
}

QByteArray TelnetOptions::offers()
{
    return ask(true, Telnet::OptionComPort) + ask(true, Telnet::OptionBinary) + ask(false, Telnet::OptionBinary)
        + ask(false, Telnet::OptionSuppressGoAhead);
}

// A WILL (for them) or a DO (for us): taken or refused; no answer to the
// answer of our own question, nor to a state already in force.
QByteArray TelnetOptions::onOffer(Side *side, bool acceptable, quint8 yes, quint8 no, quint8 option)
{
    const bool asked = side->asked;
    side->asked = false;
    if (!acceptable)
        return Telnet::negotiation(no, option);
    const bool wasOn = side->enabled;
    side->enabled = true;
    return asked || wasOn ? QByteArray() : Telnet::negotiation(yes, option);
}

QByteArray TelnetOptions::onWithdraw(Side *side, quint8 no, quint8 option)
{
    const bool asked = side->asked;
    const bool wasOn = side->enabled;
    side->asked = false;
    side->enabled = false;
    return wasOn && !asked ? Telnet::negotiation(no, option) : QByteArray();
}

QByteArray TelnetOptions::answer(quint8 verb, quint8 option)
{
    switch (verb) {
    case Telnet::Will: return onOffer(&them[option], theyMay(option), Telnet::Do, Telnet::Dont, option);
    case Telnet::Wont: return onWithdraw(&them[option], Telnet::Dont, option);
    case Telnet::Do: return onOffer(&us[option], weTake(option), Telnet::Will, Telnet::Wont, option);
    case Telnet::Dont:
        if (option == Telnet::OptionComPort)
            comPortDenied = true;
        return onWithdraw(&us[option], Telnet::Wont, option);
    default: return QByteArray();
    }
}
