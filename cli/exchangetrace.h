// The --trace view of an exchange, read from the exchange record: one line per
// frame with its time, direction, what the frame is (from the line analyser's
// decoder), its bytes in hex and, on the reply line, the outcome.
//
//     1.2345 > read %R1:8                  1B 58 00 ...
//     1.2512 < reply read %R1:8, 8 words   1B 00 ...  [good, result 1]
#ifndef SNPXHOST_EXCHANGETRACE_H
#define SNPXHOST_EXCHANGETRACE_H

#include "exchangerecord.h"

#include "framedecoder.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <cstdio>

class ExchangeTrace {
public:
    explicit ExchangeTrace(bool sumFraming);
    ~ExchangeTrace();
    ExchangeTrace(const ExchangeTrace &) = delete;
    ExchangeTrace &operator=(const ExchangeTrace &) = delete;

    // Where print() writes: `path`, or stderr when it is empty. False, with *error, when
    // the file does not open.
    bool open(const QString &path, QString *error);
    // A bus of several PLCs: each frame's line names the station its request is for.
    void showStations(bool on) { stations = on; }

    // The two lines of an exchange, with a "late reply discarded" line before them for stale
    // bytes thrown away before the request, and after them for a reply that began too early. Frames are decoded in the order they went out, so that
    // the text message of a multi-word write is known for the write it belongs to.
    QStringList lines(const ExchangeRecord &record);
    // Writes them whole, from any thread; once a write has failed (a full disk), nothing more.
    void print(const ExchangeRecord &record);
    // Why the trace could not be written; empty while it could. Any thread.
    QString writeError() const;

private:
    FrameDecode::DecodeContext context;
    mutable QMutex mutex;
    std::FILE *out = stderr;
    QString path;              // empty: stderr
    QString failure;
    bool ownsFile = false;
    bool stations = false;
};

// "[no reply, result 0: retrying]", "[good, result 1]", "[no reply, result 41: given up]".
QString outcomeNote(const ExchangeRecord &record);

#endif
