// Several PLCs on one bus, beside the cycle of hostsession.cpp. The driver's
// multi-station mode keeps no register image and no cyclic plan: a cycle
// queues one-shot reads addressed to each station, takes their data from the
// replies the driver judged good, and ends when the driver has nothing left
// to send. A station given up loses only its own queued work (the driver
// purges by station), so a dead PLC costs the others its own timeouts only.
#include "hostsession.h"

void HostSession::setBusReads(const QVector<StationReads> &bus)
{
    busReads = bus;
    int ranges = 0;
    for (const StationReads &s : bus)
        ranges += s.reads.size();
    planBlocks = ranges;
    ++planGeneration;
    QMutexLocker lock(&mutex);
    figures.stations.clear();
    for (const StationReads &s : bus)
        figures.stations.insert(s.station, StationFigures());
}

QVector<quint16> HostSession::readStationValues(int station, const AreaRange &range) const
{
    QMutexLocker lock(&mutex);
    return stationValues.values(station, range);
}

bool HostSession::serveBusIdle()
{
    if (busRoundOut) {
        busRoundOut = false;
        endCycle();
    }
    {
        QMutexLocker lock(&mutex);
        stopWhenDoneLocked();
        if (current == SessionState::Stopping)
            return true;
    }
    queueBusRound();
    return true;
}

void HostSession::queueBusRound()
{
    busGaveUp.clear();
    int tag = 0;
    for (const StationReads &s : busReads) {
        for (const AreaRange &r : s.reads) {
            PlcVar var;
            var.hostId1 = ++tag;   // hostId0 stays 0: it is the k of the give-up codes
            var.direction = DirectionRead;
            var.framingFlag = settings.sumFraming ? 1 : 0;
            var.deviceNo = settings.localDevice;
            var.text1 = rangeText(r);
            var.text2 = QString::number(r.address);
            var.memType = r.memType;
            var.station = s.station;
            var.count = r.count;
            api.addListOnceReadVar(&var, DirectNone);
        }
    }
    busRoundOut = tag > 0;
}

void HostSession::noteStationReply(const ExchangeRecord &record)
{
    if (record.attach || record.outcome == ExchangeOutcome::Abandoned)
        return;
    if (isGiveUpResult(record.result))
        busGaveUp.insert(record.var.station);
    if (record.var.direction != DirectionRead || !isGoodResult(record.result))
        return;
    const QByteArray data = record.received.mid(record.replyDataOffset, record.replyDataLength);
    QMutexLocker lock(&mutex);
    stationValues.store(record.var.station, record.var.memType, record.var.address, record.var.count, data);
}
