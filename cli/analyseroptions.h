// The options `snpx tap`, `snpx sniff` and `snpx decode` share: the output and the line's
// character format (which the utilisation needs).
#ifndef SNPXHOST_ANALYSEROPTIONS_H
#define SNPXHOST_ANALYSEROPTIONS_H

#include "frameanalysis.h"

#include "linesettingoptions.h"

#include <QtCore/QCommandLineParser>

struct AnalysisRequest {
    AnalysisOutput output;
    QString pcapPath;          // empty: no capture
    LineSettings line;
    qint64 seconds = 0;        // tap and sniff: stop after this long (0: at SIGINT or SIGTERM)
};

// --json --pcap --no-figures and the line settings.
void addAnalysisOptions(QCommandLineParser *parser);
// Also --seconds, for the commands that watch a live line.
void addWatchOptions(QCommandLineParser *parser);
bool readAnalysisOptions(const QCommandLineParser &parser, AnalysisRequest *request, QString *error);

// Sets up the analysis the request asks for `command`; false with *error when the capture
// cannot be written.
bool startAnalysis(const AnalysisRequest &request, const QString &command, qint64 epochUs,
                   std::unique_ptr<FrameAnalysis> *analysis, QString *error);

#endif
