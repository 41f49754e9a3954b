// What `snpx poll` shows while it runs: the status line until the first
// complete read cycle, the value table at each cycle, and the --log file.
#ifndef SNPXHOST_POLLCYCLE_H
#define SNPXHOST_POLLCYCLE_H

#include "exchangerecord.h"
#include "linesettings.h"
#include "valuetable.h"

#include <QtCore/QMutex>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdio>

// Wall-clock time in UTC with milliseconds: "2026-01-02T03:04:05.678Z".
QString wallClock();

// The value table on stdout: redrawn in place when `inPlace`, else printed below the last.
// In place, only the lines that changed are written again.
class TablePrinter {
public:
    explicit TablePrinter(bool inPlace) : redraw(inPlace) {}
    void show(const QStringList &lines);
    bool inPlace() const { return redraw; }

private:
    bool redraw;
    QStringList shown;
};

// The link's status on stderr: rewritten in place when `inPlace`; otherwise one line
// each time it says something new (a longer streak of the same outcome is not new).
class StatusLine {
public:
    explicit StatusLine(bool inPlace) : redraw(inPlace) {}
    void show(const QString &text);
    void clear();                        // before other output takes the terminal
    void finish(const QString &text);    // the last status, as a line of its own

private:
    bool redraw;
    bool visible = false;
    QString lastKey;
};

enum class LogFormat { Csv, Json };
bool parseLogFormat(const QString &text, LogFormat *format);   // "csv", "json"
// Flushes a log's file; empty when all it was given is written, else why not, naming the log.
QString logFlushFailure(std::FILE *file, const QString &path);

// Each completed cycle as a CSV row (time, cycle, then every value shown) or a JSON line.
// A JSON log also holds what `snpx report` draws: a first line with the line's settings
// ({"log": "snpx poll", "line": {...}, "time": ...}), one {"exchange": {...}} line per
// exchange as it ends, and {"figures": [...]} at the end of the run. The exchanges come
// from the communication thread, the cycles from the screen's: each line is written whole.
class ValueLog {
public:
    ValueLog() = default;
    ~ValueLog();
    ValueLog(const ValueLog &) = delete;
    ValueLog &operator=(const ValueLog &) = delete;

    // `append`: after what the file holds (the CSV header only into an empty file); else from
    // the start.
    bool open(const QString &path, LogFormat format, bool append, QString *error);
    bool isOpen() const { return file != nullptr; }
    // One cycle, put on disk; false once writing has failed (a full disk): writeError() says
    // why, and nothing more is written. With `stale` (--reconnect) a "stale" column after
    // "cycle" (0 or 1), or the JSON member; `station` a JSON member too.
    bool write(quint64 cycle, double cycleMs, const QString &time, const QVector<AreaRange> &ranges,
               const QVector<QVector<quint16>> &values, const DisplayFormat &display,
               std::optional<bool> stale = std::nullopt, std::optional<int> station = std::nullopt);
    // JSON only; the CSV log holds the values alone.
    void writeStart(const LineSettings &line, const QString &time);
    void writeExchange(const ExchangeRecord &record);
    void writeFigures(const QStringList &figures);
    QString writeError() const;
    // A bus of several PLCs: each range's columns are named after this prefix
    // ("station 2 %R1"), and a range without values (its station did not answer
    // in the cycle) has empty cells. Before open().
    void setColumnPrefixes(const QStringList &prefixes) { columnPrefixes = prefixes; }

private:
    bool writeJsonLine(const QByteArray &line);
    bool flushed();

    mutable QMutex mutex;
    std::FILE *file = nullptr;
    LogFormat kind = LogFormat::Csv;
    bool headerDone = false;
    QString path;
    QString failure;
    QStringList columnPrefixes;
};

#endif
