// `snpx sim` argument handling: bad input is refused before anything is served.
#include "simcommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// Runs runSimCommand() inside the test process and judges it by its exit status and by what it
// wrote to stdout and stderr. Refused arguments give status 2 and one line on stderr; help and
// completed runs give 0. A run that serves needs an end, either --duration or a SIGTERM, since the
// call returns only when the run is over. Each stream's capture is started before the call and
// taken after it, so that no output leaks into the next check.
QStringList args(std::initializer_list<const char *> list)
{
    QStringList out{QStringLiteral("sim")};
    for (const char *a : list)
        out.append(QString::fromLatin1(a));
    return out;
}

TEST(SimCommand, BadInputExitsWithTwo)
{
    // An accepted case such as {"--pty", "extra"} would start serving with no --duration to end
    // it, so the loop would hang rather than fail.
    const std::initializer_list<const char *> cases[] = {
        {},
        {"--pty", "--port", "/dev/null"},
        {"--pty", "--bogus"},
        {"--pty", "extra"},
        {"--pty", "--faults", "drop=2"},
        {"--pty", "--faults", "jam=0.1"},
        {"--pty", "--preset", "%X1=1"},
        {"--pty", "--preset", "%Q1=2"},
        {"--pty", "--preset", "%R32768=1,2"},
        {"--pty", "--ramp", "%R0"},
        {"--pty", "--baud", "fast"},
        {"--pty", "--parity", "mark"},
        {"--pty", "--data-bits", "9"},
        {"--pty", "--stop-bits", "3"},
        {"--pty", "--seed", "-4"},
        {"--pty", "--duration", "0"},
        {"--pty", "--ramp-interval", "0"},
        {"--pty", "--turnaround", "-1"},
        {"--pty", "--turnaround", "soon"},
        {"--pty", "--no-pacing=yes"},
        {"--port", "/nonexistent/ttyS99"},
        {"--port", "/dev/null"},
        {"--port"},
    };
    for (const auto &c : cases) {
        const QStringList a = args(c);
        testing::internal::CaptureStderr();
        const int status = runSimCommand(a);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << a.join(QLatin1Char(' ')).toStdString();
        // Exactly one newline: a silent refusal counts 0, and usage text printed after the message
        // would count more than 1.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(SimCommand, HelpExitsWithZero)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(runSimCommand(args({"--help"})), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--faults"), std::string::npos);
}

TEST(SimCommand, PtyRunPrintsTheSlavePathFirstAndStats)
{
    testing::internal::CaptureStdout();
    const int status = runSimCommand(args({"--pty", "--duration", "0.2", "--stats", "--preset", "%R1=1,2",
                                           "--preset", "%Q3=1", "--ramp", "%R5:2", "--ramp-interval", "10",
                                           "--faults", "drop=0.5", "--seed", "9"}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // rfind() with position 0 matches only at the very start, so any output before the path fails
    // the test.
    EXPECT_EQ(out.rfind("pty: /dev/", 0), 0u) << out;
    // The test never opens the slave end, so the request count is still 0 when the 0.2 s are over.
    EXPECT_NE(out.find("requests 0"), std::string::npos) << out;
}

TEST(SimCommand, UnpacedRunWithTurnaroundServes)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = runSimCommand(args({"--pty", "--no-pacing", "--turnaround", "5", "--duration", "0.1"}));
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("unpaced"), std::string::npos) << err;
}

TEST(SimCommand, TerminationSignalStopsTheRun)
{
    struct sigaction before = {};
    // A null new action only reads the handler in force, to compare against below.
    sigaction(SIGTERM, nullptr, &before);
    int status = -1;
    testing::internal::CaptureStdout();
    // Without --duration the call blocks until the signal, hence its own thread. status is shared
    // without a lock, so it may be read only after join().
    std::thread run([&status] { status = runSimCommand(args({"--pty"})); });
    // Signal only once the command has its handler in place, or the test process would die.
    bool installed = false;
    // Waits at most 1000 times 10 ms, about 10 s.
    for (int wait = 0; wait < 1000 && !installed; ++wait) {
        struct sigaction now = {};
        sigaction(SIGTERM, nullptr, &now);
        installed = now.sa_handler != before.sa_handler;
        if (!installed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(installed);
    kill(getpid(), SIGTERM);
    run.join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    // The command must put the earlier handler back, or it would outlive the run in this process.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
