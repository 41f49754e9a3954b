// What `snpx poll` is asked to do: its options, read and checked before
// anything is loaded or sent.
#ifndef SNPXHOST_POLLREQUEST_H
#define SNPXHOST_POLLREQUEST_H

#include "pollcycle.h"
#include "sessionoptions.h"
#include "stationblocks.h"
#include "valuetable.h"

#include "areaaddress.h"
#include "plcsimulator.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QStringList>
#include <QtCore/QVector>

struct PollRequest {
    SessionOptions session;
    QVector<AreaRange> reads;
    QVector<AreaAssignment> writes;
    QStringList writeTexts;    // as given, for the outcome lines
    // Two or more --station: a bus of several PLCs, each with its variables (then
    // `reads` and `writes` stay empty and session.multiStation is set).
    QVector<StationBlock> bus;
    bool simulate = true;
    bool simPaced = true;      // --no-pacing: the simulator replies at once
    quint64 cycles = 0;        // 0: until a signal
    qint64 seconds = 0;        // 0: no time limit
    bool json = false;
    DisplayFormat display;
    QString logPath;
    bool logAppend = false;    // --append: after what the file holds
    LogFormat logFormat = LogFormat::Csv;
    SimOptions sim;
    QString library;
};

void addPollOptions(QCommandLineParser *parser);
// False with a one-line *error on bad input.
bool readPollRequest(const QCommandLineParser &parser, PollRequest *request, QString *error);

#endif
