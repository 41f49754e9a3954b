// Work handed from any thread to the thread of a QObject, run there in order.
#ifndef LINE_THREADHANDOVER_H
#define LINE_THREADHANDOVER_H

#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <functional>
#include <vector>

// The work waits in a queue under a lock of our own, and one plain event wakes the
// receiving thread for all that has come meanwhile. A queued call per closure would
// carry each one through Qt's event queue, whose locks are taken inside Qt Core, where
// ThreadSanitizer cannot see them: every closure would look like a race.
//
// Destroyed with its parent: work not yet run then is dropped, as a queued call's is.
class ThreadHandOver : public QObject {
public:
    explicit ThreadHandOver(QObject *parent);   // runs the work in parent's thread

    void post(std::function<void()> work);       // any thread

protected:
    bool event(QEvent *event) override;

private:
    QMutex mutex;
    std::vector<std::function<void()>> pending;  // `mutex`
    bool woken = false;                          // `mutex`: a wake-up is on its way
};

#endif
