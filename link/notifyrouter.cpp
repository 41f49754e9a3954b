#include "notifyrouter.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <limits>

namespace {

struct Routes {
    QMutex mutex;
    QHash<int, NotifySink> sinks;
    int lastHandle = 0;
};

Routes &routes()
{
    static Routes table;
    return table;
}

} // namespace

int attachNotifySink(NotifySink sink)
{
    Routes &r = routes();
    QMutexLocker lock(&r.mutex);
    do {
        // Never 0 and, after a wrap, never one in use.
        r.lastHandle = r.lastHandle == std::numeric_limits<int>::max() ? 1 : r.lastHandle + 1;
    } while (r.sinks.contains(r.lastHandle));
    r.sinks.insert(r.lastHandle, std::move(sink));
    return r.lastHandle;
}

void detachNotifySink(int handle)
{
    Routes &r = routes();
    QMutexLocker lock(&r.mutex);
    r.sinks.remove(handle);
}

void SNPX_CALL routeNotification(int handle, int hostId0, int hostId1, int outcome)
{
    Routes &r = routes();
    QMutexLocker lock(&r.mutex);
    const auto found = r.sinks.constFind(handle);
    if (found != r.sinks.constEnd())
        found.value()(hostId0, hostId1, outcome);
}
