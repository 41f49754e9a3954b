/*
 * Turns a small CSV text into area ranges appended to the caller's list. readVariableCsv checks
 * the size and the number of lines on the raw bytes, decodes them as UTF-8 and hands the text to
 * parseVariableCsv, which rebuilds each line as one address for parseAreaRange. The first bad line
 * ends the reading with false and a message in *error; ranges from the lines before it stay in
 * *reads.
 */
#include "variablecsv.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace {

bool isHeader(const QString &line)
{
    // Case and spaces do not count: "Area, Address, Count" is a header too.
    QString compact = line.toLower();
    compact.remove(QLatin1Char(' '));
    return compact == QLatin1String("area,address,count");
}

// The parser's message speaks of the range it was given; the user wrote a CSV line.
QString aboutLine(QString problem, const QString &written)
{
    // The longer pattern goes first; the other way round, " in '%R0:10'" would leave " in it" in
    // the message.
    problem.replace(QStringLiteral(" in '%1'").arg(written), QString());
    problem.replace(QStringLiteral("'%1'").arg(written), QStringLiteral("it"));
    return problem;
}

} // namespace

bool parseVariableCsv(const QString &text, const QString &fileName, QVector<AreaRange> *reads, QString *error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool seenVariable = false;
    for (int n = 0; n < lines.size(); ++n) {
        QString asWritten = lines.at(n);
        if (asWritten.endsWith(QLatin1Char('\r')))
            asWritten.chop(1);
        const QString line = asWritten.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A header is taken only before the first variable; blank lines and comments may precede
        // it. Further down, the same text is handled as a variable.
        if (!seenVariable && isHeader(line)) {
            seenVariable = true;
            continue;
        }
        seenVariable = true;
        const QStringList fields = line.split(QLatin1Char(','));
        QString problem;
        AreaRange range;
        if (fields.size() != 3) {
            problem = QStringLiteral("want 'area,address,count'");
        } else {
            // "%R, 1, 10" becomes "%R1:10".
            const QString written = QStringLiteral("%1%2:%3")
                                        .arg(fields.at(0).trimmed(), fields.at(1).trimmed(), fields.at(2).trimmed());
            if (!parseAreaRange(written, &range, &problem))
                problem = aboutLine(problem, written);
        }
        if (!problem.isEmpty()) {
            *error = QStringLiteral("%1:%2: '%3': %4").arg(fileName).arg(n + 1).arg(asWritten, problem);
            return false;
        }
        reads->append(range);
    }
    return true;
}

bool readVariableCsv(const QString &path, QVector<AreaRange> *reads, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    const QString tooBig = QStringLiteral("'%1' is too big for a list of variables (at most %2 bytes and %3 lines)")
                               .arg(path).arg(maxCsvBytes).arg(maxCsvLines);
    // A pipe reports no size: read one byte past the limit to tell.
    if (file.size() > maxCsvBytes) {
        *error = tooBig;
        return false;
    }
    const QByteArray bytes = file.read(maxCsvBytes + 1);
    // Newlines are counted, so blank and comment lines use up the limit too.
    if (bytes.size() > maxCsvBytes || bytes.count('\n') > maxCsvLines) {
        *error = tooBig;
        return false;
    }
    return parseVariableCsv(QString::fromUtf8(bytes), path, reads, error);
}
