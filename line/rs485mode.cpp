/*
 * Switches an RS-485 transmitter in one of two ways: the kernel driver does it by itself, or
 * beforeSend() and afterSend() move RTS around each transmit. enable() sets the port up and
 * remembers its former kernel settings, and restore() puts them back. All port access goes through
 * PortControl, whose calls return 0 or an errno value. The descriptor is borrowed and never closed
 * here, so restore() has to run while it is still open.
 */
#include "rs485mode.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/ioctl.h>
#include <thread>

namespace {

class KernelPortControl : public PortControl {
public:
    int getRs485(int fd, serial_rs485 *settings) override { return call(fd, TIOCGRS485, settings); }
    int setRs485(int fd, serial_rs485 *settings) override { return call(fd, TIOCSRS485, settings); }
    int setRts(int fd, bool on) override
    {
        int bits = TIOCM_RTS;
        return call(fd, on ? TIOCMBIS : TIOCMBIC, &bits);
    }

private:
    // Hands errno back as the result, so callers need not read it before another call overwrites
    // it.
    static int call(int fd, unsigned long request, void *argument)
    {
        return ::ioctl(fd, request, argument) == 0 ? 0 : errno;
    }
};

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Clamped before the cast: -1 becomes 0, where a bare cast would make it 4294967295.
quint32 clampedDelay(int ms) { return static_cast<quint32>(std::clamp(ms, 0, Rs485Limits::maxDelayMs)); }

void pauseMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The errors of a driver that has no such call: the kernel's own "not here" answers.
bool lacksCall(int error) { return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

} // namespace

std::shared_ptr<PortControl> kernelPortControl() { return std::make_shared<KernelPortControl>(); }

serial_rs485 rs485Request(const Rs485Settings &settings, const serial_rs485 &previous)
{
    // Only the bus termination is the port's own business; addressing modes
    // would change the characters on the wire, so they go.
    serial_rs485 request{};
    // RTS_AFTER_SEND stays clear, so RTS is up while sending and down afterwards, the same
    // polarity as beforeSend() and afterSend() use.
    request.flags = (previous.flags & SER_RS485_TERMINATE_BUS) | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    if (settings.rxDuringTx)
        request.flags |= SER_RS485_RX_DURING_TX;
    request.delay_rts_before_send = clampedDelay(settings.delayBeforeMs);
    request.delay_rts_after_send = clampedDelay(settings.delayAfterMs);
    return request;
}

// Empty when the driver kept what was asked. With a delay of 5 ms asked and 0 kept, the text reads
// "--rs485-delay-before 0 ms, not 5". Differences in other flags, such as bus termination, are not
// mentioned.
QString rs485Changes(const serial_rs485 &asked, const serial_rs485 &kept)
{
    QStringList changes;
    const auto differs = [&](quint32 flag) { return (asked.flags & flag) != (kept.flags & flag); };
    if (differs(SER_RS485_RTS_ON_SEND) || differs(SER_RS485_RTS_AFTER_SEND))
        changes << QStringLiteral("RTS is %1 while sending and %2 after")
                       .arg(onOff(kept.flags & SER_RS485_RTS_ON_SEND), onOff(kept.flags & SER_RS485_RTS_AFTER_SEND));
    if (differs(SER_RS485_RX_DURING_TX))
        changes << QStringLiteral("the receiver is %1 while sending").arg(onOff(kept.flags & SER_RS485_RX_DURING_TX));
    if (asked.delay_rts_before_send != kept.delay_rts_before_send)
        changes << QStringLiteral("--rs485-delay-before %1 ms, not %2")
                       .arg(kept.delay_rts_before_send).arg(asked.delay_rts_before_send);
    if (asked.delay_rts_after_send != kept.delay_rts_after_send)
        changes << QStringLiteral("--rs485-delay-after %1 ms, not %2")
                       .arg(kept.delay_rts_after_send).arg(asked.delay_rts_after_send);
    return changes.join(QStringLiteral("; "));
}

QString rs485Refusal(const QString &device, int error)
{
    if (lacksCall(error))
        return QStringLiteral("serial port '%1' has no RS-485 mode: its driver does not support TIOCSRS485 (%2); "
                              "--rts-toggle switches RTS from the tool instead, with approximate timing")
            .arg(device, systemText(error));
    return QStringLiteral("serial port '%1': cannot set its RS-485 mode: %2").arg(device, systemText(error));
}

Rs485Mode::Rs485Mode(std::shared_ptr<PortControl> portControl) : control(std::move(portControl)) {}

Rs485Mode::~Rs485Mode() { restore(); }

bool Rs485Mode::enable(int descriptor, const QString &name, const Rs485Settings &settings, LineError *error, QString *warning)
{
    // A second enable() first puts the earlier port back, before the fields that describe it are
    // overwritten.
    restore();
    QStringList notes;
    if (settings.kernelMode) {
        serial_rs485 before{};
        // Reading also probes for support: if it fails, nothing is set and this error is the one
        // reported.
        int failed = control->getRs485(descriptor, &before);
        const serial_rs485 asked = rs485Request(settings, before);
        // A copy, because the driver writes the settings it really took back into the structure;
        // asked stays as it was for the comparison.
        serial_rs485 kept = asked;
        if (failed == 0)
            failed = control->setRs485(descriptor, &kept);
        if (failed != 0) {
            *error = {LineError::Kind::SettingsRefused, rs485Refusal(name, failed)};
            return false;
        }
        // The call can succeed and still leave the mode off. The former settings go back here by
        // hand, since restore() does not know of the change yet.
        if ((kept.flags & SER_RS485_ENABLED) == 0) {
            control->setRs485(descriptor, &before);
            *error = {LineError::Kind::SettingsRefused,
                      QStringLiteral("serial port '%1' has no RS-485 mode: its driver left the mode off").arg(name)};
            return false;
        }
        // Recorded only once the mode is on, because kernelSet is what makes restore() write
        // previous back.
        previous = before;
        kernelSet = true;
        const QString changes = rs485Changes(asked, kept);
        if (!changes.isEmpty())
            notes << QStringLiteral("serial port '%1' keeps its RS-485 mode otherwise: %2").arg(name, changes);
    }
    // Set before the RTS step, because restore() does nothing without fd and must be able to undo
    // the kernel mode if that step fails.
    fd = descriptor;
    device = name;
    wanted = settings;
    if (settings.rtsToggle) {
        // RTS down is the receiving state: it must work before the first request.
        const int failed = control->setRts(descriptor, false);
        if (failed != 0) {
            // Keeps restore() from trying the RTS call that has just failed; a kernel mode set
            // above is still undone.
            wanted.rtsToggle = false;
            restore();
            *error = {LineError::Kind::SettingsRefused,
                      lacksCall(failed)
                          ? QStringLiteral("serial port '%1' cannot switch RTS: its driver has no modem control lines (%2)")
                                .arg(name, systemText(failed))
                          : QStringLiteral("serial port '%1' cannot switch RTS: %2").arg(name, systemText(failed))};
            return false;
        }
        notes << QStringLiteral("--rts-toggle: the tool switches RTS itself, so its timing is only approximate "
                                "(a reply that begins within a few ms of the request may be cut); "
                                "--rs485 is exact where the port supports it");
    }
    // Written on success only, and emptied when there is nothing to tell, so an old warning does
    // not linger.
    if (warning)
        *warning = notes.join(QStringLiteral("\n"));
    return true;
}

// May be called repeatedly: fd is -1 after the first run, which turns later ones into no-ops.
// Errors are ignored, as there is no caller to act on them in the destructor.
void Rs485Mode::restore()
{
    if (fd >= 0 && kernelSet) {
        // The call takes a writable structure, so it gets a copy and previous stays intact.
        serial_rs485 own = previous;
        control->setRs485(fd, &own);
    }
    if (fd >= 0 && wanted.rtsToggle)
        control->setRts(fd, false);
    kernelSet = false;
    wanted = Rs485Settings();
    fd = -1;
}

bool Rs485Mode::beforeSend(LineError *error)
{
    // Nothing to do when the port is not enabled or the kernel alone switches the transmitter.
    if (fd < 0 || !wanted.rtsToggle)
        return true;
    const int failed = control->setRts(fd, true);
    if (failed != 0) {
        *error = {LineError::Kind::IoError, QStringLiteral("serial port '%1' cannot raise RTS: %2").arg(device, systemText(failed))};
        return false;
    }
    // The transmitter gets this long to come on before the first byte; zero or less means no
    // pause.
    pauseMs(wanted.delayBeforeMs);
    return true;
}

// Call it only once the bytes have left the port: nothing here waits for the output to drain, and
// lowering RTS early would cut off the end of the request.
bool Rs485Mode::afterSend(LineError *error)
{
    if (fd < 0 || !wanted.rtsToggle)
        return true;
    // The pause comes before RTS drops, holding the transmitter on past the last byte. A reply
    // starting within it may be lost, so a longer delay is not harmless.
    pauseMs(wanted.delayAfterMs);
    const int failed = control->setRts(fd, false);
    if (failed != 0) {
        *error = {LineError::Kind::IoError, QStringLiteral("serial port '%1' cannot lower RTS: %2").arg(device, systemText(failed))};
        return false;
    }
    return true;
}
