// "HOST:PORT" as users write a network endpoint on the command line.
#ifndef SNPXLINE_HOSTPORT_H
#define SNPXLINE_HOSTPORT_H

#include <QtCore/QString>

struct HostPort {
    QString host;        // a name or an address; an IPv6 address without its brackets
    quint16 port = 0;
};

// Reads "HOST:PORT" or "[IPV6]:PORT". With `portAlone`, a bare "PORT" is
// taken too and leaves host empty. Port 0 is refused unless `anyPort` (a
// server that lets the system choose).
bool parseHostPort(const QString &text, bool portAlone, bool anyPort, HostPort *out, QString *error);

#endif
