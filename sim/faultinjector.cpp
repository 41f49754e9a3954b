#include "plcsimulator.h"

#include "simwire.h"

void FaultInjector::reset(const FaultRates &newRates, quint32 seed)
{
    rates = newRates;
    random.seed(seed);
    echoRandom.seed(seed ^ 0x9E3779B9u);
}

FaultInjector::Kind FaultInjector::applyToEcho(QByteArray *echo)
{
    const quint32 draw = echoRandom();
    const quint32 detail = echoRandom();
    const quint32 detail2 = echoRandom();
    if (echo->isEmpty() || !hits(rates.echo, draw))
        return None;
    const int at = int(detail % quint32(echo->size()));
    (*echo)[at] = static_cast<char>((*echo)[at] ^ char(1 + detail2 % 255));
    return Echo;
}

bool FaultInjector::hits(double rate, quint32 draw)
{
    // Integer draws rather than a distribution: mt19937's output is the same on every platform.
    if (!(rate > 0))
        return false;
    if (rate >= 1)
        return true;
    return double(draw) < rate * 4294967296.0;
}

FaultInjector::Kind FaultInjector::apply(SimReply *reply, bool isAttach)
{
    quint32 draws[6];
    for (quint32 &d : draws)
        d = random();
    const quint32 detail = random();
    const quint32 detail2 = random();
    QByteArray &bytes = reply->bytes;
    const int size = bytes.size();

    if (isAttach && hits(rates.rejectAttach, draws[5])) {
        // A PLC that is not ready: the driver looks only at the last byte.
        bytes[size - 1] = 0x00;
        return RejectAttach;
    }
    if (hits(rates.drop, draws[0]))
        return Drop;
    if (hits(rates.truncate, draws[2]) && size > 1) {
        bytes.truncate(1 + int(detail % quint32(size - 1)));
        return Truncate;
    }
    if (hits(rates.corrupt, draws[1])) {
        // The driver checks only the first and last byte of an attach reply.
        const int at = isAttach ? ((detail & 1) ? 0 : size - 1) : int(detail % quint32(size));
        bytes[at] = static_cast<char>(bytes[at] ^ char(1 + detail2 % 255));
        return Corrupt;
    }
    if (hits(rates.append, draws[3])) {
        bytes.append(static_cast<char>(detail & 0xFF));
        return Append;
    }
    if (hits(rates.delay, draws[4])) {
        reply->delayed = true;
        return Delay;
    }
    return None;
}
