// What a decoded frame says, in words: everything a trace line, a JSON object
// or a report shows of one frame, made here so that every output lays out the
// same words and none makes its own.
#ifndef SNPXWIRE_FRAMEWORDS_H
#define SNPXWIRE_FRAMEWORDS_H

#include "decodedframe.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace FrameDecode {

struct FrameWords {
    QString label;          // frameLabel()
    QString kind;           // kindName()
    QString framing;        // "snpx" or "sum"
    bool namesArea = false; // the frame names an area in the host's terms
    QString area;           // "%R"; with address and count only where namesArea
    qint64 address = 0;
    int count = 0;
    QString check;          // "good", "bad", "absent"
    QStringList problems;   // "bad-check", "wrong-length", ...: stable names
    QString hex;            // "1B 58 00 ..."
    QString packedHex;      // "1B5800..."
};

FrameWords frameWords(const DecodedFrame &frame);

// "good", "bad", "absent".
QString checkName(CheckState state);
// The stable names of the frame's problems, in a fixed order.
QStringList problemNames(const DecodedFrame &frame);

} // namespace FrameDecode

#endif
