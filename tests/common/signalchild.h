// Signals a process the test started, and only that one.
#ifndef TESTS_SIGNALCHILD_H
#define TESTS_SIGNALCHILD_H

#include <QtCore/QtGlobal>

#include <csignal>
#include <sys/types.h>

// A QProcess that has ended has the id 0, and kill(0, ...) signals the whole process
// group: the test runner and everything it runs. A child that is gone gets nothing.
inline bool signalChild(qint64 pid, int signal) { return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0; }

#endif
