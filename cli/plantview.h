// What `snpx poll CONFIG` shows of each link: a block per link on a terminal,
// a line per change elsewhere, and the figures at the end. Pure formatting.
#ifndef SNPXHOST_PLANTVIEW_H
#define SNPXHOST_PLANTVIEW_H

#include "plantconfig.h"

#include "snpx/linktypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// One link as the screen shows it now.
struct LinkView {
    QString name;
    QString line;                  // where it goes, as the config names it
    QString state;                 // "polling", "attaching", ...
    snpx::Figures figures;
    QStringList values;            // per variable: "speed 1500 rpm", "alarms false true ..."
};

// Per variable of `link`, its values as shown (one text per value, see valueText()).
QVector<QStringList> variableTexts(const LinkConfig &link, const QVector<QVector<quint16>> &elements);
// "speed 1500 rpm": the name, the values, the unit.
QString variableText(const VariableConfig &variable, const QStringList &texts);

// A block of lines: the link's head line, its last error, then its values a few to a line.
QStringList formatLinkBlock(const LinkView &view);
// The same in one line, for a log-like output off a terminal.
QString formatLinkLine(const LinkView &view);

// The end figures: one row per link and a total.
QStringList formatPlantFigures(const QVector<LinkView> &links);

#endif
