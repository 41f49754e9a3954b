// One link of the gateway: its snpx::Link, the values it last read, whether
// they are good or stale, its health, and reopening after its line failed
// with a growing pause. Lives in the gateway's thread; the link's cycle runs
// on its own.
#ifndef SNPXGATEWAY_GATEWAYLINK_H
#define SNPXGATEWAY_GATEWAYLINK_H

#include "payloads.h"
#include "plantconfig.h"

#include "snpx/link.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>

class GatewayLink : public QObject {
    Q_OBJECT
public:
    GatewayLink(const LinkConfig &config, const QString &driverPath, QObject *parent = nullptr);
    ~GatewayLink() override;

    void open();
    // The exchange in flight ends, pending writes end lost; no reopening after.
    void close();

    const LinkConfig &config() const { return linkConfig; }
    // Polling with good replies: writes are taken.
    bool online() const;
    QString offlineReason() const;
    LinkHealth health() const;
    Quality quality() const { return stale ? Quality::Stale : Quality::Good; }
    bool hasValue(int variable) const { return readAt.at(variable) >= 0; }
    const QVector<quint16> &elements(int variable) const { return values.at(variable); }
    qint64 readAtMs(int variable) const { return readAt.at(variable); }
    snpx::Figures figures() const { return link->figures(); }
    quint64 attaches() const { return attachCount; }

    // Queues a write of a variable's elements; its end comes by writeEnded().
    int write(const VariableConfig &variable, const QVector<quint16> &elements);

signals:
    void valueChanged(int variable);      // a new value, or good again
    void wentStale();                     // once, when the link gives up or loses its line
    void healthChanged();
    void writeEnded(int id, const WriteOutcome &outcome);

private:
    void takeValues(const QVector<snpx::RangeValues> &changed);
    void stateChanged(snpx::Link::State state);
    void watch();                         // the give-ups and a lost line, every healthTickMs
    void lineLost();                      // the link reopens its line: stale until good again
    void setStale(bool now);
    void scheduleReopen();

    LinkConfig linkConfig;
    QString driverPath;
    std::unique_ptr<snpx::Link> link;
    QVector<QVector<quint16>> values;
    QVector<qint64> readAt;               // ms since the epoch; -1: never read
    bool stale = true;
    bool closing = false;
    QString lastReason;
    quint64 seenCycles = 0;
    quint64 seenGiveUps = 0;
    quint64 attachCount = 0;
    QTimer healthTick;
    QTimer reopenTimer;
    int reopenDelayMs = 0;
};

#endif
