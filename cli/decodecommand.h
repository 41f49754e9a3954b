// `snpx decode FILE`: the frames of a captured stream, decoded.
#ifndef SNPXHOST_DECODECOMMAND_H
#define SNPXHOST_DECODECOMMAND_H

#include <QtCore/QStringList>

int runDecodeCommand(const QStringList &arguments);

#endif
