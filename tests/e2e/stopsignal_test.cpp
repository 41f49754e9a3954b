// Ctrl-C twice: the first asks the run to stop, the second ends it at once,
// and the serial port's settings that the tool changed are back either way.
// The tool is kept from stopping cleanly by its output: a pipe nobody reads.
#include "toolrun.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A serial port in the settings a terminal would leave: cooked, echoing, 9600 baud.
termios cookedSettings(int fd)
{
    termios mode = {};
    tcgetattr(fd, &mode);
    mode.c_lflag |= ICANON | ECHO | ISIG;
    mode.c_iflag |= ICRNL;
    mode.c_oflag |= OPOST;
    cfsetspeed(&mode, B9600);
    tcsetattr(fd, TCSANOW, &mode);
    tcgetattr(fd, &mode);
    return mode;
}

// `snpx ARGS` with stdout into a small pipe the test holds but does not read.
pid_t spawnWithStuckOutput(const QStringList &arguments, int *outRead)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    fcntl(out[0], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ToolArgv argv(arguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv.data()[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    *outRead = out[0];
    return pid;
}

// Whether the main thread of `pid` is in a write to its stdout.
bool writingStdout(pid_t pid)
{
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = call.readAll().trimmed().split(' ');
    return fields.size() > 1 && fields.at(0).toLong() == SYS_write && fields.at(1).toULongLong(nullptr, 0) == 1;
}

// Whether SIGINT still waits to be taken by the process `pid`.
bool signalPending(pid_t pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            if (mask & (quint64(1) << (signal - 1)))
                return true;
        }
    }
    return false;
}

bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > e2eWaitMs)
            return false;
        usleep(2000);
    }
    return true;
}

// The status of `pid` once it has ended; a process still there after the
// generous wait is killed, so that a fault fails the test instead of hanging it.
bool reap(pid_t pid, int *status)
{
    const bool ended = waitUntil([&] { return waitpid(pid, status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
    }
    return ended;
}

} // namespace

#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER 1
#endif
#endif

TEST(StopSignals, SecondCtrlCStillPutsThePortSettingsBack)
{
#ifdef UNDER_THREAD_SANITIZER
    // The sanitizer's own handler takes the signal and holds it until the thread
    // next enters an intercepted call: a thread blocked in a write never does.
    GTEST_SKIP() << "signals wait for the blocked write under ThreadSanitizer";
#endif
    PtyPlc plc;
    const int port = ::open(QFile::encodeName(plc.slave).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    const termios before = cookedSettings(port);
    int out = -1;
    const pid_t pid = spawnWithStuckOutput(
        toolArgs({"poll", "--port"}) << plc.slave << toolArgs({"--unpaced", "--json", "--read", "%R1:1000"}), &out);
    ASSERT_GT(pid, 0);
    // Running, with the port in the tool's settings, and stuck: the pipe holds a
    // page, a line is 2 KB, and the write of the second waits.
    const bool stuck = waitUntil([&] {
        termios now = {};
        int queued = 0;
        return tcgetattr(port, &now) == 0 && !sameSettings(now, before) && ioctl(out, FIONREAD, &queued) == 0
            && queued >= 2048 && writingStdout(pid);
    });
    EXPECT_TRUE(stuck);
    kill(pid, SIGINT);
    // Taken, not merged with the next one: then the second.
    EXPECT_TRUE(waitUntil([&] { return !signalPending(pid, SIGINT); }));
    termios during = {};
    tcgetattr(port, &during);
    EXPECT_FALSE(sameSettings(during, before)) << "the first Ctrl-C got through the held-up output";
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(reap(pid, &status)) << "the second Ctrl-C did not end the tool";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    termios after = {};
    ASSERT_EQ(tcgetattr(port, &after), 0);
    EXPECT_TRUE(sameSettings(after, before));
    ::close(out);
    ::close(port);
}

// The simulator on a serial port sets it up for the line, and leaves it as it found it.
TEST(StopSignals, SimOnAPortPutsItsSettingsBackAtTheEnd)
{
    DeadLine line;
    const termios before = cookedSettings(line.slaveFd);
    BackgroundTool sim(toolArgs({"sim", "--port"}) << line.slave);
    ASSERT_TRUE(sim.waitFor([](const QByteArray &, const QByteArray &err) { return err.contains("serving on"); }));
    termios serving = {};
    tcgetattr(line.slaveFd, &serving);
    EXPECT_FALSE(sameSettings(serving, before));
    qint64 stopMs = 0;
    const ToolRun run = sim.stop(SIGINT, &stopMs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    termios after = {};
    ASSERT_EQ(tcgetattr(line.slaveFd, &after), 0);
    EXPECT_TRUE(sameSettings(after, before));
}
