// A raw pseudo-terminal for tests that play the far end of a line.
#ifndef TESTS_RAWPTY_H
#define TESTS_RAWPTY_H

#include <QtCore/QString>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Its master, -1 on failure; *slavePath the end a line opens.
inline int openRawPty(QString *slavePath)
{
    struct termios raw = {};
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return -1;
    *slavePath = QString::fromLocal8Bit(ttyname(slave));
    ::close(slave);
    return master;
}

#endif
