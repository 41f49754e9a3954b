// Debian's mosquitto on a free loopback port with a config of its own, for
// as long as the object lives: stop() and start() again keep the port, so a
// client sees the broker go and come back.
#ifndef GATEWAYTESTS_MOSQUITTOBROKER_H
#define GATEWAYTESTS_MOSQUITTOBROKER_H

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

struct BrokerTls {
    QString caFile;
    QString certFile;
    QString keyFile;
    bool requireClientCertificate = false;
};

class MosquittoBroker {
public:
    MosquittoBroker();
    ~MosquittoBroker();

    // A plain listener, and with `tls` a second one that speaks TLS.
    bool start(QString *error, const BrokerTls *tls = nullptr);
    void stop();
    quint16 port() const { return plainPort; }
    quint16 tlsPort() const { return securePort; }
    QString dir() const { return folder.path(); }
    QString log() const;

private:
    bool launch(QString *error);
    QTemporaryDir folder;
    std::unique_ptr<QProcess> process;
    quint16 plainPort = 0;
    quint16 securePort = 0;
    bool withTls = false;
    BrokerTls tlsFiles;
};

// A port nobody listens on now on 127.0.0.1.
quint16 freeLoopbackPort();

#endif
