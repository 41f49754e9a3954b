// `snpx poll CONFIG --log FILE`: one line per value that changed, with the
// link, the variable's name, the value, its unit and the wall-clock time;
// CSV (time,link,name,value,unit) or JSON lines.
#ifndef SNPXHOST_VALUECHANGELOG_H
#define SNPXHOST_VALUECHANGELOG_H

#include "plantconfig.h"
#include "pollcycle.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <cstdio>

// The name a value of `variable` is logged under: its name, or "name[i]" when it holds several.
QString valueName(const VariableConfig &variable, int index);
// One line without its end, e.g. `2026-01-02T03:04:05.678Z,press,speed,1500,rpm` or
// `{"link":"press","name":"speed","time":"...","unit":"rpm","value":1500}`.
QByteArray formatValueChange(LogFormat format, const QString &time, const QString &link, const QString &name,
                             const QString &value, const QString &unit);

class ValueChangeLog {
public:
    ValueChangeLog() = default;
    ~ValueChangeLog();
    ValueChangeLog(const ValueChangeLog &) = delete;
    ValueChangeLog &operator=(const ValueChangeLog &) = delete;

    bool open(const QString &name, LogFormat format, QString *error);
    bool isOpen() const { return file != nullptr; }
    // The values of `link`'s variables now (texts per variable); logs those
    // that differ from the last call (all of them the first time). False once
    // writing has failed (a full disk): writeError() says why, and nothing more is written.
    bool update(const LinkConfig &link, const QVector<QStringList> &texts, const QString &time);
    QString writeError() const { return failure; }

private:
    bool flushed();

    std::FILE *file = nullptr;
    LogFormat kind = LogFormat::Csv;
    QString path;
    QString failure;
    QHash<QString, QVector<QStringList>> last;   // per link
};

#endif
