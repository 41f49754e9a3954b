#include "threadhandover.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

namespace {

QEvent::Type handOverEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

ThreadHandOver::ThreadHandOver(QObject *parent) : QObject(parent) {}

void ThreadHandOver::post(std::function<void()> work)
{
    QEvent *wake = nullptr;
    {
        QMutexLocker lock(&mutex);
        pending.push_back(std::move(work));
        // Made under the lock, so that the receiver, which looks at it under the lock, is
        // ordered after its making.
        if (!woken) {
            woken = true;
            wake = new QEvent(handOverEvent());
        }
    }
    if (wake)
        QCoreApplication::postEvent(this, wake);
}

bool ThreadHandOver::event(QEvent *event)
{
    std::vector<std::function<void()>> work;
    {
        QMutexLocker lock(&mutex);
        if (event->type() != handOverEvent()) {
            lock.unlock();
            return QObject::event(event);
        }
        work.swap(pending);
        woken = false;
    }
    for (const auto &w : work)
        w();
    return true;
}
