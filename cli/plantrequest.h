// What `snpx poll CONFIG` is asked to do: the plant's config, the writes by
// name, the limits and the log, read and checked before any line is opened.
#ifndef SNPXHOST_PLANTREQUEST_H
#define SNPXHOST_PLANTREQUEST_H

#include "plantconfig.h"
#include "pollcycle.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// A write of a named variable: `--write LINK.NAME=VALUE`.
struct PlantWrite {
    int link = 0;             // index into the config's links
    int variable = 0;         // index into that link's variables
    QVector<quint16> elements;
    QString text;             // as given, for its outcome line
};

struct PlantRequest {
    QString configPath;
    PlantConfig config;
    QVector<PlantWrite> writes;
    quint64 cycles = 0;       // 0: until a signal or --seconds
    qint64 seconds = 0;       // 0: no limit
    QString logPath;
    LogFormat logFormat = LogFormat::Csv;
    QString library;
    bool reconnect = false;   // a line that fails while polling is opened again
    bool unpaced = false;     // the lines deliver bytes at once (unpaced simulators)
};

// True when `arguments` (from "poll" on) ask for a plant: a first argument that is
// no option, or --config anywhere.
bool wantsPlantPoll(const QStringList &arguments);
void addPlantPollOptions(QCommandLineParser *parser);
// False with *errors (one line each; a bad config gives one per mistake) on bad input.
bool readPlantRequest(const QCommandLineParser &parser, PlantRequest *request, QStringList *errors);
// "LINK.NAME=VALUE[,VALUE...]" against the config; false with a one-line *error.
bool parsePlantWrite(const PlantConfig &config, const QString &text, PlantWrite *write, QString *error);

#endif
