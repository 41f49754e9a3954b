/*
 * Builds topics by joining levels with '/', the longer ones from the shorter, so a change to
 * valueTopic() moves the set and result topics too. parseSetTopic() undoes setTopic() and must
 * change with it.
 */
#include "topics.h"

#include <QtCore/QStringList>

QString valueTopic(const QString &prefix, const QString &link, const QString &name)
{
    return prefix + QLatin1Char('/') + link + QLatin1Char('/') + name;
}

QString setTopic(const QString &prefix, const QString &link, const QString &name)
{
    return valueTopic(prefix, link, name) + QStringLiteral("/set");
}

QString setResultTopic(const QString &prefix, const QString &link, const QString &name)
{
    return setTopic(prefix, link, name) + QStringLiteral("/result");
}

QString linkStatusTopic(const QString &prefix, const QString &link)
{
    return prefix + QLatin1Char('/') + link + QStringLiteral("/$status");
}

QString gatewayStatusTopic(const QString &prefix) { return prefix + QStringLiteral("/$status"); }

QString setFilter(const QString &prefix) { return prefix + QStringLiteral("/+/+/set"); }

bool parseSetTopic(const QString &prefix, const QString &topic, QString *link, QString *name)
{
    const QString head = prefix + QLatin1Char('/');
    if (!topic.startsWith(head))
        return false;
    const QStringList levels = topic.mid(head.size()).split(QLatin1Char('/'));
    // With prefix "plant", "plant/press/speed/set" gives press and speed;
    // "plant/press/speed/set/result" has four levels left and is refused. The outputs are written
    // only on success.
    if (levels.size() != 3 || levels.at(2) != QLatin1String("set") || levels.at(0).isEmpty() || levels.at(1).isEmpty())
        return false;
    *link = levels.at(0);
    *name = levels.at(1);
    return true;
}
