// The one-line status `snpx poll` shows until the first complete read cycle:
// what the link is doing, in the host's words, from the session's state and figures.
#ifndef SNPXHOST_LINKSTATUS_H
#define SNPXHOST_LINKSTATUS_H

#include "hostsession.h"
#include "sessionstats.h"

#include <QtCore/QString>

// Unanswered attaches in a row after which the status suggests checking the line.
constexpr quint64 silentAttachesForHint = 3;

// "attaching: no reply x3", "attaching: rejected x2", "polling: good x5"; with a hint
// to check the port, baud and parity once every attach so far went unanswered.
QString linkStatus(SessionState state, const SessionStats &stats);

#endif
