// `snpx gateway CONFIG`: the plant's links polled and published to the MQTT
// broker of the config's [mqtt], writes taken back; in the foreground, its
// log with levels on standard error; SIGTERM or SIGINT stop it cleanly,
// SIGHUP re-reads the config.
#ifndef SNPXHOST_GATEWAYCOMMAND_H
#define SNPXHOST_GATEWAYCOMMAND_H

#include <QtCore/QStringList>

int runGatewayCommand(const QStringList &arguments);   // arguments[0] is "gateway"

#endif
