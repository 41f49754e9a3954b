// What `snpx report` shows of a run, from the exchanges of a capture or a poll log: each
// exchange in time with its decode and how it ended, the distributions, the values over
// time, the figures and the input's particulars. Pure: the readers fill a ReportSource,
// buildReportModel() does the rest, the HTML writer lays it out.
#ifndef SNPXHOST_REPORTMODEL_H
#define SNPXHOST_REPORTMODEL_H

#include "linesettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <algorithm>

// How the reply of an exchange went.
enum class ReplyOutcome { Good, Bad, None };      // None: nothing came (or the frame never left)
// What the host did about the exchange, where a mark of its own shows it.
enum class ExchangeEvent { None, Retry, GiveUp, Attach, Reattach };

QString replyOutcomeName(ReplyOutcome outcome);    // "good", "bad", "none"
QString exchangeEventName(ExchangeEvent event);    // "", "retry", "give-up", "attach", "re-attach"

// One exchange as a reader found it; times in microseconds from the start of the input.
struct ReportExchangeInput {
    QByteArray request;
    QByteArray reply;
    qint64 sendStartUs = 0;
    qint64 sendEndUs = 0;
    qint64 replyStartUs = -1;      // -1: no reply
    qint64 replyEndUs = -1;
    ReplyOutcome outcome = ReplyOutcome::Good;
    ExchangeEvent event = ExchangeEvent::None;
    int link = 0;                  // which of the input's links, an index into ReportSource::links
};

// A read cycle of one link: from its first exchange, or the end of the cycle before, to its end.
struct CycleSpan {
    int link = 0;
    qint64 startUs = 0;
    qint64 endUs = 0;
};

// One polled element over time: a bit (drawn as steps) or a word.
struct ReportSeries {
    QString name;                  // "%R1", "%M3"
    bool bit = false;
    QVector<qint64> timesUs;
    QVector<int> values;
};

// The polled elements' values as a reader finds them, one series per element, at most
// `maxSeries` of them (a screen's worth); the first past them is said among the skipped.
class SeriesCollector {
public:
    static constexpr int maxSeries = 256;
    void add(const QString &name, bool bit, qint64 timeUs, int value, QStringList *skipped);
    QVector<ReportSeries> series;

private:
    QHash<QString, int> index;
    bool tooMany = false;
};

struct ReportSource {
    QString inputName;
    QString inputKind;             // "capture", "poll log"
    QString startTime;             // wall clock at time 0, ISO 8601; empty when not known
    LineSettings line;
    QString lineFrom;              // where the settings came from: "the log", "the command line"
    // The input dates each frame by its first byte only (a capture): the frames' decodes then
    // time them as `snpx decode` does, by that time alone, while the timeline draws each frame
    // for as long as its bytes take at the line's speed.
    bool framesTimedAtStart = false;
    QStringList figures;           // as the figures of `snpx poll` (or `snpx decode`) print
    QStringList skipped;           // what the reader could not use, one line each
    QStringList notes;             // what else the reader found worth saying of the input
    // The names of the links a log holds several of, in the order they first appear; empty
    // for the one line of a capture or of a log of one link.
    QStringList links;
    QVector<ReportExchangeInput> exchanges;   // put in time order by buildReportModel()
    QVector<ReportSeries> series;
    QVector<CycleSpan> cycles;     // where the input tells them
    int linkCount() const { return std::max<int>(1, links.size()); }
};

struct ReportExchange {
    ReportExchangeInput in;
    QString label;                 // the request's: "read %R1:4"
    QString requestText;           // as `snpx decode` prints the frame
    QString replyText;             // the reply's, or the no-reply notice
    bool isFault() const;
};

// Counts of values in bins of equal width from `lowMs` on.
struct Histogram {
    double lowMs = 0;
    double binMs = 1;
    QVector<int> counts;
};

struct ReportModel {
    ReportSource source;
    QVector<ReportExchange> exchanges;
    qint64 spanUs = 0;             // from time 0 to the end of the last exchange
    int faults = 0;
    Histogram roundTrip;           // request's first byte out to the reply's first byte
    Histogram turnaround;          // request's last byte to the reply's first byte
    // Per link (one for one line): each cycle's start and length, and the line's use, the
    // share of each bin of `useBinUs` it carried characters.
    struct LinkCycles {
        QVector<qint64> startUs;
        QVector<double> ms;
    };
    QVector<LinkCycles> cycles;
    qint64 useBinUs = 0;
    QVector<QVector<double>> lineUse;
};

// Bins `values` (ms) into at most `maxBins` bins of a round width; empty for no values.
Histogram makeHistogram(const QVector<double> &valuesMs, int maxBins);

// The share of each of `bins` equal spans of [0, spanUs) that the intervals cover; an
// interval over a boundary counts in both bins.
struct Interval { qint64 startUs; qint64 endUs; };
QVector<double> lineUse(const QVector<Interval> &busy, qint64 spanUs, int bins);

ReportModel buildReportModel(const ReportSource &source);

#endif
