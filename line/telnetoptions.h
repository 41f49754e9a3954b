// Which telnet options the host takes on a device server's connection, and
// the answers that follow from it: binary both ways, no go-ahead, the serial
// settings option from us; nothing else. Pure: bytes in, bytes out.
#ifndef SNPXHOST_TELNETOPTIONS_H
#define SNPXHOST_TELNETOPTIONS_H

#include <QtCore/QByteArray>

#include <array>

class TelnetOptions {
public:
    // What the host asks for at connect: it will speak COM-PORT-OPTION and
    // binary, and wants binary and no go-ahead from the server.
    QByteArray offers();
    // The answer to a WILL, WONT, DO or DONT from the server (empty when
    // none is due: an acknowledgement, or a state already in force).
    QByteArray answer(quint8 verb, quint8 option);

    bool local(quint8 option) const { return us[option].enabled; }      // we do it
    bool remote(quint8 option) const { return them[option].enabled; }   // the server does it
    // The server said DONT to our COM-PORT-OPTION.
    bool comPortRefused() const { return comPortDenied; }

private:
    struct Side {
        bool enabled = false;
        bool asked = false;    // we asked, the answer is still to come
    };
    QByteArray ask(bool local, quint8 option);
    QByteArray onOffer(Side *side, bool acceptable, quint8 yes, quint8 no, quint8 option);
    QByteArray onWithdraw(Side *side, quint8 no, quint8 option);

    std::array<Side, 256> us{};
    std::array<Side, 256> them{};
    bool comPortDenied = false;
};

#endif
