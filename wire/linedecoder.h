// The frames of a line as its bytes arrive: the requests one way, the replies the other (or both
// on one receiver), in chunks of any size. Each reply is judged against the request before it.
//
//   LineDecoder line;
//   for (const DecodedFrame &f : line.feed(Stream::Requests, bytes, now))
//       print(f.firstTime, frameLabel(f));
//   ... line.flush(Stream::Requests) when the stream falls silent.
#ifndef SNPXSIM_LINEDECODER_H
#define SNPXSIM_LINEDECODER_H

#include "framedecoder.h"

#include <QtCore/QVector>

namespace FrameDecode {

class LineDecoder {
public:
    explicit LineDecoder(RequestFraming framing = RequestFraming::Either);

    // Bytes of one stream, all received at `time` (any clock and unit the caller likes). Returns
    // the frames they complete, in order, garbage included; a frame still coming is kept.
    QVector<DecodedFrame> feed(Stream stream, const QByteArray &bytes, qint64 time);
    // The stream fell silent (or ended): what is left of it is all there is of its last frame.
    // Bytes in which no frame starts, where a reply is due, are judged as that reply.
    QVector<DecodedFrame> flush(Stream stream);

    const DecodeContext &context() const { return state; }

private:
    struct Chunk { qint64 offset; qint64 time; };
    struct Input {
        QByteArray buffer;        // bytes not yet given out as frames
        qint64 bufferOffset = 0;  // stream offset of buffer[0]
        int garbage = 0;          // bytes at the front of buffer that start no frame
        QVector<Chunk> chunks;    // arrival times of the bytes in buffer
    };
    struct Step {
        int skip = 0;            // bytes that start no frame
        bool needMore = false;
        bool cut = false;        // the frame was cut short by a good one that starts inside it
        DecodedFrame frame;
    };

    Input &input(Stream stream);
    Step step(const char *bytes, int size, Stream stream, bool complete) const;
    void scan(Stream stream, bool complete, QVector<DecodedFrame> *out);
    void emitGarbage(Stream stream, QVector<DecodedFrame> *out);
    void emitFrame(Stream stream, DecodedFrame frame, QVector<DecodedFrame> *out, bool advance = true);
    qint64 timeAt(const Input &in, qint64 offset) const;

    DecodeContext state;
    Input inputs[3];   // by Stream
};

} // namespace FrameDecode

#endif
