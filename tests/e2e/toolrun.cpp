/*
 * Runs programs for the tests and provides the pseudo-terminals they talk to. A program runs to
 * its end over pipes or on a terminal, with an optional poke called meanwhile, or in the
 * background, where one ToolRun gathers the output across calls so that a condition sees
 * everything read since the start. A run that had to be killed comes back with finished false, so
 * callers check that before the exit code.
 */
#include "toolrun.h"

#include "signalchild.h"
#include "testwait.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

ToolRun runTool(const QStringList &arguments, const ToolPoke &poke)
{
    return runProgram(QStringLiteral(SNPX_TOOL_PATH), arguments, poke);
}

// A program that does not start returns the defaults: finished false and exit code -1. The poke is
// given stderr alone; stdout is collected at the end.
ToolRun runProgram(const QString &program, const QStringList &arguments, const ToolPoke &poke)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(e2eWaitMs))
        return run;
    QElapsedTimer clock;
    clock.start();
    bool poking = static_cast<bool>(poke);
    QByteArray err;
    while (poking && process.state() == QProcess::Running && clock.elapsed() < e2eWaitMs) {
        // Waits in slices of 20 ms, so the poke gets its turn even when the program writes
        // nothing.
        process.waitForReadyRead(20);
        err += process.readAllStandardError();
        // Ended meanwhile: no id, and nothing left to poke.
        const qint64 pid = process.processId();
        poking = pid > 0 && poke(static_cast<pid_t>(pid), err);
    }
    // Gets what is left of e2eWaitMs, but at least a second: a poke that used up the whole time
    // still leaves the program a chance to end.
    run.finished = process.waitForFinished(static_cast<int>(std::max<qint64>(e2eWaitMs - clock.elapsed(), 1000)));
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    // The loop has already taken part of stderr out of the process, so that part goes in front.
    run.err = err + process.readAllStandardError();
    return run;
}

ToolRun runOnTerminal(const QStringList &arguments, const ToolPoke &poke)
{
    ToolRun run;
    // Built before the fork, which leaves the child nothing to do but exec.
    ToolArgv argv(arguments);
    struct winsize size = {};
    size.ws_row = 50;
    size.ws_col = 200;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return run;
    if (pid == 0) {
        execv(argv.data()[0], argv.data());
        // Leaves without running the exit handlers or flushing the buffers copied from the test
        // process. A failed exec thus shows as exit code 127.
        _exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    bool poking = static_cast<bool>(poke);
    int status = 0;
    bool exited = false;
    for (;;) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.out.append(buffer, static_cast<int>(n));
                continue;
            }
            // The read can fail before waitpid() has reported the end, so the loop goes on until
            // the status is in.
            if (exited)
                break;   // EIO: the child's side has closed
        }
        // Seeing the child end does not stop the loop: output may still wait in the terminal, and
        // the loop leaves on a later pass that reads nothing.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
            exited = true;   // drain what is left, then stop
        else if (exited)
            break;
        if (poking)
            poking = poke(pid, run.out);
        if (clock.elapsed() > e2eWaitMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(master);
            return run;
        }
    }
    close(master);
    run.finished = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

QStringList toolArgs(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}

ToolArgv::ToolArgv(const QStringList &arguments)
{
    storage.push_back(QByteArray(SNPX_TOOL_PATH));
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    // A second pass, once storage has stopped growing, so the pointers refer to the arrays in
    // their final place. The null after them ends the argv.
    for (QByteArray &a : storage)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
}

// Only empty lines at the end are dropped: "a\n\nb\n" gives "a", "" and "b".
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    while (!out.isEmpty() && out.constLast().isEmpty())
        out.removeLast();
    return out;
}

BackgroundTool::BackgroundTool(const QStringList &arguments) : process(std::make_unique<QProcess>())
{
    process->start(QStringLiteral(SNPX_TOOL_PATH), arguments);
}

BackgroundTool::~BackgroundTool()
{
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// The condition is tried before the time and the process state, so output already collected can
// satisfy it at once, even after the tool has ended.
bool BackgroundTool::waitFor(const std::function<bool(const QByteArray &out, const QByteArray &err)> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done(run.out, run.err)) {
        if (clock.elapsed() > e2eWaitMs || process->state() == QProcess::NotRunning)
            return false;
        process->waitForReadyRead(50);
        take();
    }
    return true;
}

ToolRun BackgroundTool::stop(int signal, qint64 *stopMs)
{
    QElapsedTimer clock;
    clock.start();
    signalChild(process->processId(), signal);
    run.finished = process->waitForFinished(e2eWaitMs);
    *stopMs = clock.elapsed();
    run.exitCode = run.finished && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    // Picks up what was written between the last waitFor() and the end; the result holds the
    // output of the whole run.
    take();
    return run;
}

void BackgroundTool::take()
{
    run.out += process->readAllStandardOutput();
    run.err += process->readAllStandardError();
}

PtyPlc::PtyPlc(const SimOptions &options) : plc(options)
{
    QString error;
    // EXPECT, because a constructor cannot use the ASSERT forms. The pty is opened before the
    // server starts on it.
    EXPECT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
    EXPECT_TRUE(server.start(&error)) << error.toStdString();
}

DeadLine::DeadLine()
{
    char name[256] = {};
    EXPECT_EQ(openpty(&master, &slaveFd, name, nullptr, nullptr), 0);
    slave = QString::fromLocal8Bit(name);
}

QString waitForPty(BackgroundTool &sim)
{
    QString slave;
    sim.waitFor([&](const QByteArray &out, const QByteArray &) {
        const int at = out.indexOf("pty: ");
        // The newline is required so that a path read only in part is not taken. For "pty:
        // /dev/pts/7\n" at is 0 and end is 15, which gives the 10 characters from index 5.
        const int end = out.indexOf('\n', at);
        if (at < 0 || end < 0)
            return false;
        slave = QString::fromLocal8Bit(out.mid(at + 5, end - at - 5)).trimmed();
        return true;
    });
    return slave;
}

DeadLine::~DeadLine()
{
    if (slaveFd >= 0)
        close(slaveFd);
    if (master >= 0)
        close(master);
}
