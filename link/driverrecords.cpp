#include "driverrecords.h"

#include <QtCore/QMutex>

#include <map>

#include <algorithm>

ComInfo linkRecord(const SessionOptions &options)
{
    ComInfo info{};
    info.blockSize = std::max(options.blockSize, 1);
    info.defaultStation = options.defaultStation;
    info.retryLimit = std::max(options.retryLimit, 0);
    info.multiStation = options.multiStation ? 1 : 0;
    info.sumFraming = options.sumFraming ? 1 : 0;
    info.localDevice = options.localDevice;
    info.writeMode = WriteModeQueue;
    info.hostHandle = options.hostHandle;
    // A byte-sum write completes at its first good reply only while
    // cycleLimit is at most 1 (no read has set it yet on such a link).
    info.cycleLimit = 1;
    return info;
}

ComInfo *installLinkRecord(const DriverApi &api, const ComInfo &record)
{
    // One record per loaded copy of the driver (each copy keeps its own address);
    // a map's elements never move.
    static QMutex guard;
    static std::map<const void *, ComInfo> installed;
    ComInfo *kept = nullptr;
    {
        QMutexLocker lock(&guard);
        kept = &installed[reinterpret_cast<const void *>(api.setComInfo)];
    }
    *kept = record;
    api.setComInfo(kept);
    return kept;
}

ReadItem readItem(const AreaRange &range)
{
    ReadItem item;
    item.memType = static_cast<quint8>(range.memType);
    item.addressText = QString::number(range.address);
    item.text1 = rangeText(range);
    item.count = range.count;
    return item;
}

void ReadList::assign(const QVector<AreaRange> &reads)
{
    items.clear();
    items.reserve(reads.size());
    for (const AreaRange &r : reads)
        items.append(readItem(r));
    pointers.clear();
    for (ReadItem &item : items)
        pointers.append(&item);
}

int ReadList::install(const DriverApi &api) { return api.reCreatReadVarList(&pointers); }
