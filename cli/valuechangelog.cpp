#include "valuechangelog.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// A CSV field, quoted when it holds a separator, a quote or a line end.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A value as JSON: a bool or a number as such; nan and inf (no JSON numbers) as text.
QJsonValue jsonValue(const QString &text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number))
        return number;
    return text;
}

} // namespace

QString valueName(const VariableConfig &variable, int index)
{
    return variable.count == 1 ? variable.name : QStringLiteral("%1[%2]").arg(variable.name).arg(index);
}

QByteArray formatValueChange(LogFormat format, const QString &time, const QString &link, const QString &name,
                             const QString &value, const QString &unit)
{
    if (format == LogFormat::Csv)
        return QStringList{time, csvField(link), csvField(name), value, csvField(unit)}.join(QLatin1Char(',')).toUtf8();
    QJsonObject object;
    object.insert(QStringLiteral("time"), time);
    object.insert(QStringLiteral("link"), link);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("value"), jsonValue(value));
    if (!unit.isEmpty())
        object.insert(QStringLiteral("unit"), unit);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ValueChangeLog::~ValueChangeLog()
{
    if (file)
        std::fclose(file);
}

bool ValueChangeLog::open(const QString &name, LogFormat format, QString *error)
{
    file = std::fopen(QFile::encodeName(name).constData(), "w");
    if (!file) {
        *error = QStringLiteral("--log '%1': cannot write it: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    path = name;
    kind = format;
    if (kind == LogFormat::Csv)
        std::fputs("time,link,name,value,unit\n", file);
    flushed();   // a full disk is said by writeError(), as later
    return true;
}

bool ValueChangeLog::flushed()
{
    failure = logFlushFailure(file, path);
    return failure.isEmpty();
}

bool ValueChangeLog::update(const LinkConfig &link, const QVector<QStringList> &texts, const QString &time)
{
    if (!file || !failure.isEmpty())
        return failure.isEmpty();
    const QVector<QStringList> before = last.value(link.name);
    for (int v = 0; v < texts.size() && v < link.variables.size(); ++v) {
        const VariableConfig &variable = link.variables.at(v);
        const QStringList now = texts.at(v);
        for (int i = 0; i < now.size(); ++i) {
            if (v < before.size() && i < before.at(v).size() && before.at(v).at(i) == now.at(i))
                continue;
            const QByteArray line =
                formatValueChange(kind, time, link.name, valueName(variable, i), now.at(i), variable.unit);
            std::fprintf(file, "%s\n", line.constData());
        }
    }
    last.insert(link.name, texts);
    return flushed();
}
