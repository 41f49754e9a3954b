/*
 * Turns the events of one snpx::Link into stored values, a stale flag and health. New data enters
 * takeValues(), which stores and announces it; stateChanged() and the periodic watch() notice lost
 * lines and give-ups and mark everything stale through setStale(). The way back to good leads
 * through takeValues(), called for the link's signal or by watch() itself. A line in state
 * Reconnecting is left to the link, while a failed open or state Failed goes to reopenTimer, which
 * calls open() again. lastReason keeps why the link is offline until it is good again.
 */
#include "gatewaylink.h"

#include "linksetup.h"

#include <QtCore/QDateTime>

namespace {

// How often the link's give-ups are looked at: a link that only gives up
// completes no cycle, so its figures would not say so by themselves.
constexpr int healthTickMs = 200;
constexpr int firstReopenMs = 500;
constexpr int lastReopenMs = 30000;

WriteOutcome outcomeOf(const snpx::WriteResult &r)
{
    switch (r.end) {
    case snpx::WriteResult::End::Delivered: return {WriteOutcome::Kind::Delivered, QStringLiteral("delivered")};
    case snpx::WriteResult::End::Refused: return {WriteOutcome::Kind::Refused, r.reason};
    // Any end other than the two above counts as lost, so nothing is reported delivered by
    // default.
    default: return {WriteOutcome::Kind::Lost, r.reason};
    }
}

} // namespace

GatewayLink::GatewayLink(const LinkConfig &config, const QString &driver, QObject *parent)
    : QObject(parent), linkConfig(config), driverPath(driver), link(std::make_unique<snpx::Link>())
{
    values.resize(config.variables.size());
    // -1 keeps hasValue() false, and takeValues() does not announce a variable that was never
    // read.
    readAt.fill(-1, config.variables.size());
    setUpLink(link.get(), config, driverPath);
    link->setReconnect(true);
    connect(link.get(), &snpx::Link::valuesChanged, this, &GatewayLink::takeValues);
    connect(link.get(), &snpx::Link::stateChanged, this, &GatewayLink::stateChanged);
    connect(link.get(), &snpx::Link::writeFinished, this,
            [this](const snpx::WriteResult &r) { emit writeEnded(r.id, outcomeOf(r)); });
    healthTick.setInterval(healthTickMs);
    connect(&healthTick, &QTimer::timeout, this, &GatewayLink::watch);
    reopenTimer.setSingleShot(true);
    connect(&reopenTimer, &QTimer::timeout, this, &GatewayLink::open);
}

GatewayLink::~GatewayLink() { close(); }

void GatewayLink::open()
{
    closing = false;
    link->close();   // a failed link opens afresh
    seenCycles = 0;
    seenGiveUps = 0;
    if (!link->open()) {
        lastReason = link->errorString();
        setStale(true);
        emit healthChanged();
        scheduleReopen();
        return;
    }
    healthTick.start();
}

void GatewayLink::close()
{
    // Set before the link closes, so that a state change arriving on the way plans no reopen.
    closing = true;
    reopenTimer.stop();
    healthTick.stop();
    link->close();
    lastReason = QStringLiteral("stopped");
}

bool GatewayLink::online() const { return !stale && link->state() == snpx::Link::State::Polling; }

QString GatewayLink::offlineReason() const
{
    if (online())
        return QString();
    // The recorded cause goes first, then the link's own error; the state is named when both are
    // empty.
    if (!lastReason.isEmpty())
        return lastReason;
    const QString error = link->errorString();
    if (!error.isEmpty())
        return error;
    return link->state() == snpx::Link::State::Polling ? QStringLiteral("no good reply yet")
                                                        : QStringLiteral("the link is %1").arg(snpx::stateName(link->state()));
}

LinkHealth GatewayLink::health() const
{
    LinkHealth h;
    h.online = online();
    h.state = snpx::stateName(link->state());
    h.figures = link->figures();
    // While online this can still be the text of a past error, so a reason alone does not mean
    // offline.
    h.reason = h.online ? h.figures.lastError : offlineReason();
    return h;
}

int GatewayLink::write(const VariableConfig &variable, const QVector<quint16> &elements)
{
    return link->write(static_cast<snpx::Area>(variable.memType), variable.address, elements);
}

void GatewayLink::takeValues(const QVector<snpx::RangeValues> &changed)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool wasStale = stale;
    QVector<bool> fresh(linkConfig.variables.size(), false);
    for (const snpx::RangeValues &rv : changed) {
        for (int i = 0; i < linkConfig.variables.size(); ++i) {
            // Matched by range and without stopping at the first hit: two variables over the same
            // range both get the values.
            if (variableRange(linkConfig.variables.at(i)) != rv.range)
                continue;
            values[i] = rv.values;
            readAt[i] = now;
            fresh[i] = true;
        }
    }
    if (wasStale) {
        // Good again: every value is published afresh, changed or not.
        lastReason.clear();
        // Cleared before the signals go out, so a slot that asks quality() gets Good.
        stale = false;
        for (int i = 0; i < readAt.size(); ++i)
            if (readAt.at(i) >= 0) {
                // Held values that were not in `changed` get the new time too.
                readAt[i] = now;
                emit valueChanged(i);
            }
        emit healthChanged();
        return;
    }
    // Announced once the whole batch is stored, so a slot that looks at another variable finds its
    // new value.
    for (int i = 0; i < fresh.size(); ++i)
        if (fresh.at(i))
            emit valueChanged(i);
}

void GatewayLink::stateChanged(snpx::Link::State state)
{
    if (state == snpx::Link::State::Attaching)
        ++attachCount;
    if (state == snpx::Link::State::Reconnecting)
        lineLost();   // the link opens its line again by itself; meanwhile its values are stale
    if (state == snpx::Link::State::Failed || state == snpx::Link::State::Closed) {
        healthTick.stop();
        if (state == snpx::Link::State::Failed && !closing) {
            lastReason = link->errorString().isEmpty() ? QStringLiteral("the line failed") : link->errorString();
            scheduleReopen();
        }
        setStale(true);
    }
    emit healthChanged();
}

void GatewayLink::watch()
{
    const snpx::Figures f = link->figures();
    // With 7 cycles and 2 give-ups seen, finding 7 and 3 means a request was given up and no cycle
    // ended since: stale. Finding 8 and 3 counts as a completed cycle, and a good link stays good.
    const bool cycled = f.readCycles > seenCycles;
    seenCycles = f.readCycles;
    if (link->state() == snpx::Link::State::Reconnecting) {
        // Said by the state alone when the line failed between two exchanges.
        lineLost();
        return;
    }
    if (cycled) {
        reopenDelayMs = 0;      // it works again: the next failure starts the pauses afresh
        seenGiveUps = f.giveUps;   // a whole cycle came after them
        if (stale && f.goodReplies > 0 && link->state() == snpx::Link::State::Polling) {
            // Good again without a changed value: publish what it holds as good.
            QVector<snpx::RangeValues> all;
            for (const VariableConfig &v : linkConfig.variables)
                all.append(snpx::RangeValues{variableRange(v), link->values(variableRange(v))});
            takeValues(all);
        }
    } else if (f.giveUps > seenGiveUps) {
        seenGiveUps = f.giveUps;
        if (!stale) {
            lastReason = f.lastError.isEmpty() ? QStringLiteral("given up") : f.lastError;
            setStale(true);
            emit healthChanged();
        }
    }
}

void GatewayLink::lineLost()
{
    // watch() calls this on each tick while the link reconnects, so the first cause is kept and
    // not announced again. A link stale from the start has no reason yet and passes on to get one.
    if (stale && !lastReason.isEmpty())
        return;
    lastReason = link->errorString().isEmpty() ? QStringLiteral("the line failed; reconnecting") : link->errorString();
    setStale(true);
    emit healthChanged();
}

void GatewayLink::setStale(bool now)
{
    if (stale == now)
        return;
    stale = now;
    if (stale) {
        // Good again only after a cycle completed from here on: one that ended
        // before the line failed says nothing of it.
        seenCycles = link->figures().readCycles;
        emit wentStale();
    }
}

void GatewayLink::scheduleReopen()
{
    // open() and stateChanged() can both ask after one failure; the running timer keeps the pause
    // from doubling twice.
    if (closing || reopenTimer.isActive())
        return;
    // Successive pauses are 500, 1000, 2000, 4000, 8000, 16000 and then 30000 ms, where 32000
    // would pass the cap.
    reopenDelayMs = reopenDelayMs == 0 ? firstReopenMs : qMin(reopenDelayMs * 2, lastReopenMs);
    reopenTimer.start(reopenDelayMs);
}
