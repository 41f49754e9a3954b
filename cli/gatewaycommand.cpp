/*
 * Runs the gateway in the foreground until a stop signal or the time limit. runGateway() checks
 * the options, loads the config and the broker password, installs the signal guards and starts the
 * Gateway. From then on a timer on the main thread polls the signal flags and the clock, and
 * either leaves the event loop or reloads the config. Start and reload share loadGatewayConfig(),
 * so both apply the same checks.
 */
#include "gatewaycommand.h"

#include "commandline.h"
#include "hangupsignal.h"
#include "stopsignals.h"

#include "configparser.h"
#include "gateway.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cstdio>

namespace {

const QString command = QStringLiteral("gateway");
// How often the main thread looks at the signals' flags and the clock.
constexpr int tickMs = 50;

void addGatewayOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Polls every link of a plant's config file and publishes its values, its health and the outcomes\n"
        "of writes to the MQTT broker of the file's [mqtt] section, and takes writes from it (see\n"
        "docs/gateway.md). Runs in the foreground with its log on standard error; SIGTERM or SIGINT\n"
        "stop it cleanly (offline published), SIGHUP re-reads the file and restarts the links that changed.\n"
        "Exit status: 0 after a clean stop; 2 for bad input or a bad config (every mistake in it)."));
    parser->addHelpOption();
    addVersionOption(parser);
    parser->addPositionalArgument(QStringLiteral("CONFIG"), QStringLiteral("The plant's config file, with [mqtt]."));
    parser->addOption({QStringLiteral("log-level"), QStringLiteral("error, warning, info (the default) or debug."),
                       QStringLiteral("level")});
    parser->addOption({QStringLiteral("seconds"), QStringLiteral("Stop cleanly after this many seconds (default: no limit)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("library"), QStringLiteral("Driver library to copy for every link (default: beside snpx)."),
                       QStringLiteral("path")});
}

// False with the lines to print when the file cannot serve a gateway.
bool loadGatewayConfig(const QString &path, PlantConfig *config, QStringList *errors)
{
    QVector<ConfigError> configErrors;
    if (!loadPlantConfig(path, config, &configErrors)) {
        *errors = formatConfigErrors(path, configErrors);
        return false;
    }
    // Checked apart from the parse because a plant config can be valid without a broker and still
    // be of no use here.
    if (!config->mqtt.present) {
        *errors = QStringList{QStringLiteral("%1: no [mqtt] section: a gateway needs its broker").arg(path)};
        return false;
    }
    return true;
}

LogSink stderrSink(LogLevel threshold)
{
    // The threshold is captured by value, so the sink outlives this call. Levels rise with detail:
    // at info, debug lines are dropped and errors pass.
    return [threshold](LogLevel level, const QString &text) {
        if (level > threshold)
            return;
        std::fprintf(stderr, "snpx gateway: %s: %s\n", logLevelName(level).toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
    };
}

int runGateway(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return reportBadInput(command, positional.isEmpty() ? QStringLiteral("name the plant's config file")
                                                            : QStringLiteral("one config file, not '%1'").arg(positional.join(QLatin1Char(' '))));
    LogLevel threshold = LogLevel::Info;
    if (parser.isSet(QStringLiteral("log-level")) && !parseLogLevel(parser.value(QStringLiteral("log-level")), &threshold))
        return reportBadInput(command, QStringLiteral("--log-level must be error, warning, info or debug, not '%1'")
                                           .arg(parser.value(QStringLiteral("log-level"))));
    // Stays 0 when the option is absent, which the tick below takes as no limit.
    qint64 seconds = 0;
    QString error;
    if (!readNumber(parser, QStringLiteral("seconds"), 1, 31536000, &seconds, &error))
        return reportBadInput(command, error);
    const QString path = positional.constFirst();
    PlantConfig config;
    QStringList errors;
    if (!loadGatewayConfig(path, &config, &errors)) {
        // Prints all lines but the last, which goes through reportBadInput to give the exit status
        // as well: of three mistakes, two are printed here. A failed load must therefore return at
        // least one line, or constLast() has nothing to take.
        for (int i = 0; i + 1 < errors.size(); ++i)
            std::fprintf(stderr, "snpx gateway: %s\n", errors.at(i).toLocal8Bit().constData());
        return reportBadInput(command, errors.constLast());
    }
    GatewayOptions options;
    options.driverPath = libraryPath(parser);
    if (!readBrokerPassword(config.mqtt, &options.password, &error))
        return reportBadInput(command, QStringLiteral("%1: %2").arg(path, error));
    const LogSink sink = stderrSink(threshold);
    // Both guards are made before the gateway, so a signal during start() is kept for the first
    // tick. Being destroyed in reverse order, they also outlast the gateway.
    StopSignalGuard stopSignals;
    HangupSignalGuard hangup;
    Gateway gateway(config, options, sink);
    if (!gateway.start(&error))
        return reportBadInput(command, error);
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    // Started after the gateway, so the time start() takes does not count towards --seconds.
    clock.start();
    // The work a signal asks for is done here, in ordinary code on the main thread, at most about
    // one tick late. The captured locals stay alive because loop.exec() runs inside this same
    // function.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // elapsed() is in milliseconds, so a limit of 5 seconds is reached at 5000. Stopping is
        // tested before the hangup, so a reload is not begun when both are due.
        if (StopSignalGuard::stopRequested() || (seconds > 0 && clock.elapsed() >= seconds * 1000)) {
            loop.quit();
            return;
        }
        // Clears the flag before the file is read: a bad file is reported once, not on each tick,
        // and a SIGHUP that comes during the load triggers another one.
        if (!HangupSignalGuard::takeHangup())
            return;
        PlantConfig next;
        QStringList why;
        if (!loadGatewayConfig(path, &next, &why)) {
            // A bad file changes nothing: the gateway runs on as it was.
            for (const QString &line : why)
                sink(LogLevel::Error, QStringLiteral("config not re-read: %1").arg(line));
            return;
        }
        gateway.reload(next);
    });
    tick.start(tickMs);
    loop.exec();
    // The flag is asked again to tell the two ways out of the loop apart; both end with status 0.
    gateway.stop(StopSignalGuard::stopRequested() ? QStringLiteral("stopped by a signal") : QStringLiteral("stopped"));
    return 0;
}

} // namespace

int runGatewayCommand(const QStringList &arguments)
{
    return runCommand(arguments, command, addGatewayOptions, runGateway, true);
}
