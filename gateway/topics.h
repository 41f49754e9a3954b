// The gateway's topics under its prefix: a value at PREFIX/LINK/NAME, its
// writes at PREFIX/LINK/NAME/set and their outcomes at .../set/result; a
// link's health at PREFIX/LINK/$status and the gateway's at PREFIX/$status.
// Link and variable names are plain (letters, digits, '_', '-'), so '$'
// levels never meet a name. Pure.
#ifndef SNPXGATEWAY_TOPICS_H
#define SNPXGATEWAY_TOPICS_H

#include <QtCore/QString>

QString valueTopic(const QString &prefix, const QString &link, const QString &name);
QString setTopic(const QString &prefix, const QString &link, const QString &name);
QString setResultTopic(const QString &prefix, const QString &link, const QString &name);
QString linkStatusTopic(const QString &prefix, const QString &link);
QString gatewayStatusTopic(const QString &prefix);
// What the gateway subscribes to for writes.
QString setFilter(const QString &prefix);

// The link and name of a write's topic; false for any other topic.
bool parseSetTopic(const QString &prefix, const QString &topic, QString *link, QString *name);

#endif
