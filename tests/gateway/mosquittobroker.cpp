/*
 * Runs mosquitto as a child process for the tests. start() settles the ports and whether TLS is
 * wanted, then leaves each attempt to launch(), which writes the config into the temporary folder,
 * starts the program and probes its ports until they accept a connection. Config, output and port
 * numbers outlive the process, so log() still works after stop() and a later start() tries the
 * same ports first.
 */
#include "mosquittobroker.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace {

const char brokerPath[] = "/usr/sbin/mosquitto";
// Bounds two waits in turn: for the process to start, then, counted anew, for its listeners to
// answer.
constexpr int startMs = 10000;

// Only a completed TCP connect counts. No MQTT is spoken, and the probe closes when it goes out of
// scope.
bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(200);
}

QString userName()
{
    // getpwuid() gives null for a uid without a passwd entry, as can happen in a container.
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

} // namespace

quint16 freeLoopbackPort()
{
    // Port 0 lets the kernel choose. The server closes on return, so the port is free for the
    // caller but not reserved.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker() { stop(); }

bool MosquittoBroker::start(QString *error, const BrokerTls *tls)
{
    if (!folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    withTls = tls != nullptr;
    if (tls)
        tlsFiles = *tls;
    // Another program may take a free port between the look and the broker's start: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Ports from an earlier start() are tried again first; only a first start or a failed
        // attempt draws new ones.
        if (plainPort == 0 || attempt > 0) {
            plainPort = freeLoopbackPort();
            securePort = withTls ? freeLoopbackPort() : 0;
        }
        if (launch(error))
            return true;
    }
    return false;
}

bool MosquittoBroker::launch(QString *error)
{
    // Ends a broker that is still running, which would otherwise hold the ports the new one needs.
    stop();
    const QString conf = folder.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QString text = QStringLiteral("per_listener_settings false\nallow_anonymous true\npersistence false\n"
                                  "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\n"
                                  // As root it would change to the user 'mosquitto', who cannot read our folder.
                                  "user %1\n"
                                  "listener %2 127.0.0.1\n").arg(userName()).arg(plainPort);
    if (withTls)
        text += QStringLiteral("listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\nrequire_certificate %5\n")
                    .arg(securePort).arg(tlsFiles.caFile, tlsFiles.certFile, tlsFiles.keyFile,
                                         tlsFiles.requireClientCertificate ? QStringLiteral("true") : QStringLiteral("false"));
    file.write(text.toUtf8());
    file.close();
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs, so log() returns that of every launch in this
    // folder.
    process->setStandardOutputFile(folder.filePath(QStringLiteral("mosquitto.log")), QIODevice::Append);
    process->start(QLatin1String(brokerPath), {QStringLiteral("-c"), conf});
    if (!process->waitForStarted(startMs)) {
        *error = QStringLiteral("%1 does not start: %2").arg(QLatin1String(brokerPath), process->errorString());
        process.reset();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < startMs) {
        // A broker that cannot take its port ends by itself. Noticing it here saves the rest of
        // the wait and lets start() go on to fresh ports.
        if (process->state() != QProcess::Running) {
            *error = QStringLiteral("mosquitto ended: %1").arg(log());
            process.reset();
            return false;
        }
        if (listening(plainPort) && (!withTls || listening(securePort)))
            return true;
        QThread::msleep(20);
    }
    *error = QStringLiteral("mosquitto does not listen on %1: %2").arg(plainPort).arg(log());
    stop();
    return false;
}

void MosquittoBroker::stop()
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        // Reached only when the broker has not ended within 5 s of being asked to.
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

QString MosquittoBroker::log() const
{
    QFile file(folder.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
