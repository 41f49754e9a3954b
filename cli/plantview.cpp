/*
 * Formats what the plant poll shows of its links as plain text and keeps no state. Raw elements
 * become texts per variable in variableTexts(), variableText() joins them with name and unit, and
 * the caller puts the results into a LinkView. formatLinkBlock() and formatLinkLine() each lay out
 * one view under the same head line, and formatPlantFigures() sets all views in one table.
 */
#include "plantview.h"

#include "variablevalue.h"

#include <algorithm>

namespace {

constexpr int valuesPerLine = 3;
constexpr int valueWidth = 26;

// The share is a fraction of 1: 0.123 gives 12.3%.
QString percent(double share) { return QStringLiteral("%1%").arg(share * 100, 0, 'f', 1); }

QString headLine(const LinkView &v)
{
    return QStringLiteral("%1  %2  cycle %3  %4 ms  line use %5  %6")
        .arg(v.name, v.state)
        .arg(v.figures.readCycles)
        .arg(v.figures.lastCycleMs, 0, 'f', 1)
        .arg(percent(v.figures.lineUse), v.line);
}

} // namespace

// The result has one entry per configured variable even when elements is shorter; a missing entry
// is treated like an empty one, a variable not read yet.
QVector<QStringList> variableTexts(const LinkConfig &link, const QVector<QVector<quint16>> &elements)
{
    QVector<QStringList> all;
    for (int i = 0; i < link.variables.size(); ++i) {
        const VariableConfig &v = link.variables.at(i);
        QStringList texts;
        for (double value : variableValues(v, i < elements.size() ? elements.at(i) : QVector<quint16>()))
            texts << valueText(v, value);
        all.append(texts);
    }
    return all;
}

QString variableText(const VariableConfig &variable, const QStringList &texts)
{
    QString text = variable.name + QLatin1Char(' ') + texts.join(QLatin1Char(' '));
    if (!variable.unit.isEmpty())
        text += QLatin1Char(' ') + variable.unit;
    return text;
}

QStringList formatLinkBlock(const LinkView &view)
{
    QStringList lines{headLine(view)};
    if (!view.figures.lastError.isEmpty())
        lines << QStringLiteral("  last error: %1").arg(view.figures.lastError);
    // Seven values make lines of 3, 3 and 1. Padding to 26 characters lines up the columns but
    // cuts nothing, so a longer text pushes the rest of its line to the right.
    for (int first = 0; first < view.values.size(); first += valuesPerLine) {
        QString line = QStringLiteral(" ");
        for (int i = first; i < view.values.size() && i < first + valuesPerLine; ++i)
            line += QLatin1Char(' ') + view.values.at(i).leftJustified(valueWidth);
        // Trimming drops the padding after the last value, and the indent it takes along is put
        // back.
        lines << line.trimmed().prepend(QStringLiteral("  "));
    }
    return lines;
}

QString formatLinkLine(const LinkView &view)
{
    QString line = headLine(view);
    if (!view.values.isEmpty())
        line += QStringLiteral("  ") + view.values.join(QStringLiteral(", "));
    if (!view.figures.lastError.isEmpty())
        line += QStringLiteral("  (last error: %1)").arg(view.figures.lastError);
    return line;
}

QStringList formatPlantFigures(const QVector<LinkView> &links)
{
    // Room for the word "total" even when every link name is shorter.
    int width = 5;
    for (const LinkView &l : links)
        width = std::max(width, static_cast<int>(l.name.size()));
    // The widths here and in the header below have to match for the columns to line up. Line use
    // is a parameter of its own because the total row shows an average that is not stored in its
    // figures.
    const auto row = [width](const QString &name, const snpx::Figures &f, double lineUse, const QString &error) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
            .arg(name.leftJustified(width))
            .arg(f.readCycles, 8)
            .arg(QString::number(f.averageCycleMs, 'f', 1), 9)
            .arg(percent(lineUse), 9)
            .arg(f.exchanges, 10)
            .arg(f.goodReplies, 8)
            .arg(f.retries, 8)
            .arg(f.giveUps, 9)
            .arg(QStringLiteral("%1/%2").arg(f.bytesSent).arg(f.bytesReceived), 16)
            .arg(error.isEmpty() ? QStringLiteral("-") : error)
            .trimmed();
    };
    QStringList lines{QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
                          .arg(QStringLiteral("link").leftJustified(width))
                          .arg(QStringLiteral("cycles"), 8).arg(QStringLiteral("cycle ms"), 9)
                          .arg(QStringLiteral("line use"), 9).arg(QStringLiteral("exchanges"), 10)
                          .arg(QStringLiteral("good"), 8).arg(QStringLiteral("retries"), 8)
                          .arg(QStringLiteral("give-ups"), 9).arg(QStringLiteral("bytes out/in"), 16)
                          .arg(QStringLiteral("last error"))};
    snpx::Figures total;
    double lineUse = 0;
    double cycleMs = 0;
    for (const LinkView &l : links) {
        lines << row(l.name, l.figures, l.figures.lineUse, l.figures.lastError);
        total.readCycles += l.figures.readCycles;
        total.exchanges += l.figures.exchanges;
        total.goodReplies += l.figures.goodReplies;
        total.retries += l.figures.retries;
        total.giveUps += l.figures.giveUps;
        total.bytesSent += l.figures.bytesSent;
        total.bytesReceived += l.figures.bytesReceived;
        lineUse += l.figures.lineUse;
        cycleMs += l.figures.averageCycleMs;
    }
    // With one link a total would only repeat its row. The averages are not weighted by cycles:
    // links at 100 and 300 ms give 200.0 ms however many cycles each one made.
    if (links.size() > 1) {
        // The total's cycle time and line use are the links' average.
        total.averageCycleMs = cycleMs / links.size();
        lines << row(QStringLiteral("total"), total, lineUse / links.size(), QString());
    }
    return lines;
}
