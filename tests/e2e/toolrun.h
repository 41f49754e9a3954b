// Running the `snpx` executable as a user does: with pipes, or on a terminal
// (a pseudo-terminal for its stdout and stderr), and the lines it wrote.
#ifndef E2E_TOOLRUN_H
#define E2E_TOOLRUN_H

#include "plcsimulator.h"
#include "simserver.h"
#include "rawpty.h"
#include "testwait.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QProcess;

#include <sys/types.h>

struct ToolRun {
    bool finished = false;
    int exitCode = -1;       // -1 when it did not exit normally
    int signal = 0;          // the signal that ended it, if one did
    QByteArray out;
    QByteArray err;          // on a terminal: empty, everything is in `out`
};

// Called while the tool runs with its process id and what it wrote so far; returns
// false once it has nothing more to do.
using ToolPoke = std::function<bool(pid_t pid, const QByteArray &soFar)>;

ToolRun runTool(const QStringList &arguments, const ToolPoke &poke = {});
// The same for another program (a tool the test checks the output with).
ToolRun runProgram(const QString &program, const QStringList &arguments, const ToolPoke &poke = {});
// The same with stdout and stderr on one pseudo-terminal, as in an interactive shell.
ToolRun runOnTerminal(const QStringList &arguments, const ToolPoke &poke = {});

// The tool in the background, its output read as it comes, for a test that
// changes the world while it runs (a server restarted, a port gone).
class BackgroundTool {
public:
    explicit BackgroundTool(const QStringList &arguments);
    ~BackgroundTool();   // kills it if it still runs
    BackgroundTool(const BackgroundTool &) = delete;
    BackgroundTool &operator=(const BackgroundTool &) = delete;
    // Until `done` holds for what it wrote so far; false once it ended or e2eWaitMs passed.
    bool waitFor(const std::function<bool(const QByteArray &out, const QByteArray &err)> &done);
    // Sends `signal` and waits for the end; *stopMs: how long that took.
    ToolRun stop(int signal, qint64 *stopMs);

private:
    void take();
    std::unique_ptr<QProcess> process;
    ToolRun run;
};

// `snpx sim --pty` run in the background: the slave path it announces ("pty: PATH"); empty
// when it ended or said nothing in time.
QString waitForPty(BackgroundTool &sim);

QStringList toolArgs(std::initializer_list<const char *> list);

// The tool's path and `arguments` as the argv of an exec, alive as long as it is.
class ToolArgv {
public:
    explicit ToolArgv(const QStringList &arguments);
    char **data() { return pointers.data(); }

private:
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};
QList<QByteArray> lines(const QByteArray &text);

// A simulated PLC on a pseudo-terminal for the tool to open with --port.
struct PtyPlc {
    explicit PtyPlc(const SimOptions &options = SimOptions());
    PlcSimulator plc;
    SimServer server{&plc};
    QString slave;
};

// A pseudo-terminal with nothing behind it: what the tool sends is never answered.
struct DeadLine {
    DeadLine();
    ~DeadLine();
    DeadLine(const DeadLine &) = delete;
    DeadLine &operator=(const DeadLine &) = delete;
    int master = -1;
    int slaveFd = -1;
    QString slave;
};

#endif
