// `snpx report INPUT -o report.html`: one self-contained page of a capture or a poll log.
#ifndef SNPXHOST_REPORTCOMMAND_H
#define SNPXHOST_REPORTCOMMAND_H

#include <QtCore/QStringList>

int runReportCommand(const QStringList &arguments);

#endif
