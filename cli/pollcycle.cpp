/*
 * Puts a poll run's values on stdout, its link status on stderr, and cycles and exchanges in an
 * optional log file. The two terminal writers remember what they last put out, so that they can
 * rewrite it in place or skip a repeat. For the log, open() comes first; each line then goes out
 * under one mutex and is flushed at once. The first failed flush is remembered, and from then on
 * no further line is written.
 */
#include "pollcycle.h"

#include "exchangejson.h"
#include "streamflush.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cerrno>
#include <cstring>

QString wallClock() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

void TablePrinter::show(const QStringList &lines)
{
    QString text;
    if (redraw && !shown.isEmpty() && shown.size() == lines.size()) {
        // Up to each changed line, rewrite it, and back below the table; every
        // move starts from the first column, whatever an echoed ^C did to the cursor.
        const int n = lines.size();
        // With three lines and only the second changed (n = 3, i = 1), the cursor goes up 2 rows,
        // that row is erased and rewritten, and the cursor goes down 2 again. This holds only if
        // nothing else has moved the cursor to another row since the last call.
        for (int i = 0; i < n; ++i) {
            if (lines.at(i) != shown.at(i))
                text += QStringLiteral("\r\x1b[%1A\x1b[2K%2\r\x1b[%1B").arg(n - i).arg(lines.at(i));
        }
        text += QLatin1Char('\r');
    } else {
        // A different number of lines cannot be patched row by row: the old table is erased from
        // its first row to the end of the screen and printed whole. The first call has nothing to
        // erase.
        if (redraw && !shown.isEmpty())
            text += QStringLiteral("\r\x1b[%1A\x1b[J").arg(shown.size());
        text += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    shown = lines;
}

void StatusLine::show(const QString &text)
{
    if (redraw) {
        std::fprintf(stderr, "\r\x1b[K%s", text.toLocal8Bit().constData());
        visible = true;
    } else {
        static const QRegularExpression streak(QStringLiteral(" x\\d+"));
        // "no reply x3" and "no reply x4" both reduce to "no reply", so a growing streak prints
        // one line only.
        const QString key = QString(text).remove(streak);
        if (key == lastKey)
            return;
        lastKey = key;
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

void StatusLine::clear()
{
    if (!visible)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    visible = false;
}

void StatusLine::finish(const QString &text)
{
    clear();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool parseLogFormat(const QString &text, LogFormat *format)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("csv"))
        *format = LogFormat::Csv;
    else if (t == QLatin1String("json"))
        *format = LogFormat::Json;
    else
        return false;
    return true;
}

ValueLog::~ValueLog()
{
    if (file)
        std::fclose(file);
}

bool ValueLog::open(const QString &name, LogFormat format, bool append, QString *error)
{
    file = std::fopen(QFile::encodeName(name).constData(), append ? "a" : "w");
    if (!file) {
        *error = QStringLiteral("--log '%1': cannot write it: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    path = name;
    kind = format;
    // A header in the middle of a file would read as a row.
    headerDone = append && std::ftell(file) > 0;
    return true;
}

QString logFlushFailure(std::FILE *file, const QString &path)
{
    const QString why = flushFailure(file);
    return why.isEmpty() ? why : QStringLiteral("cannot write the log '%1': %2").arg(path, why);
}

// The caller holds the mutex, because this sets the failure that the other thread tests before it
// writes.
bool ValueLog::flushed()
{
    failure = logFlushFailure(file, path);
    return failure.isEmpty();
}

// Without an open log this reports success, so callers need no check of their own. The JSON branch
// leaves before the lock is taken, since writeJsonLine() takes the same non-recursive mutex and
// would otherwise deadlock.
bool ValueLog::write(quint64 cycle, double cycleMs, const QString &time, const QVector<AreaRange> &ranges,
                     const QVector<QVector<quint16>> &values, const DisplayFormat &display, std::optional<bool> stale,
                     std::optional<int> station)
{
    if (!file)
        return true;
    if (kind == LogFormat::Json)
        return writeJsonLine(formatValueJson(cycle, cycleMs, ranges, values, time, stale, station));
    QMutexLocker lock(&mutex);
    if (!failure.isEmpty())
        return false;
    // The column names depend on the ranges, so the header waits for the first cycle. Later calls
    // have to pass the same ranges and keep giving or omitting stale, or their rows no longer fit
    // it.
    if (!headerDone) {
        QStringList header{QStringLiteral("time"), QStringLiteral("cycle")};
        if (stale)
            header << QStringLiteral("stale");
        for (int r = 0; r < ranges.size(); ++r) {
            QStringList names = valueNames(ranges.at(r), display);
            for (QString &name : names)
                name.prepend(r < columnPrefixes.size() ? columnPrefixes.at(r) : QString());
            header << names;
        }
        std::fprintf(file, "%s\n", header.join(QLatin1Char(',')).toLocal8Bit().constData());
        headerDone = true;
    }
    QStringList row{time, QString::number(cycle)};
    if (stale)
        row << QString::number(*stale ? 1 : 0);
    // One column per value: the table's "both" form would put two in one.
    DisplayFormat plain = display;
    if (plain.display == ValueDisplay::Both)
        plain.display = ValueDisplay::Unsigned;
    for (int r = 0; r < ranges.size(); ++r) {
        const QVector<quint16> v = r < values.size() ? values.at(r) : QVector<quint16>();
        QStringList texts = valueTexts(ranges.at(r), v, plain);
        // Cells are emptied, not removed, so the columns of later stations stay under their own
        // names.
        for (QString &text : texts) {
            if (v.isEmpty() && r < columnPrefixes.size())
                text.clear();
        }
        row << texts;
    }
    std::fprintf(file, "%s\n", row.join(QLatin1Char(',')).toLocal8Bit().constData());
    return flushed();
}

QString ValueLog::writeError() const
{
    QMutexLocker lock(&mutex);
    return failure;
}

bool ValueLog::writeJsonLine(const QByteArray &line)
{
    QMutexLocker lock(&mutex);
    if (!failure.isEmpty())
        return false;
    std::fprintf(file, "%s\n", line.constData());
    return flushed();
}

// A failure here is not returned; it stays in failure, where the next write() and writeError()
// find it.
void ValueLog::writeStart(const LineSettings &line, const QString &time)
{
    if (!file || kind != LogFormat::Json)
        return;
    const QJsonObject settings{
        {QStringLiteral("baud"), line.baud},
        {QStringLiteral("parity"), QString(QLatin1Char(line.parity))},
        {QStringLiteral("dataBits"), line.dataBits},
        {QStringLiteral("stopBits"), line.stopBits},
    };
    const QJsonObject start{{QStringLiteral("log"), QStringLiteral("snpx poll")},
                            {QStringLiteral("line"), settings}, {QStringLiteral("time"), time}};
    writeJsonLine(QJsonDocument(start).toJson(QJsonDocument::Compact));
}

// file and kind are read without the lock, so open() has to be done before exchanges start to
// arrive from the other thread.
void ValueLog::writeExchange(const ExchangeRecord &record)
{
    if (!file || kind != LogFormat::Json)
        return;
    const QJsonObject line{{QStringLiteral("exchange"), exchangeJson(record)}};
    writeJsonLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

void ValueLog::writeFigures(const QStringList &figures)
{
    if (!file || kind != LogFormat::Json)
        return;
    const QJsonObject line{{QStringLiteral("figures"), QJsonArray::fromStringList(figures)}};
    writeJsonLine(QJsonDocument(line).toJson(QJsonDocument::Compact));
}
