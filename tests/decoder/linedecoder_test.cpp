// The line decoder over streams: pieces of any size, times and offsets, garbage and
// resynchronisation, one shared receiver, and the simulator's faults.
#include "decodertesthelpers.h"

#include "plcsimulator.h"
#include "simwire.h"

#include <random>

namespace {

const QByteArray attach = buildAttachFrame().bytes;
const QByteArray readR0x10 = frameBytes(buildReadFrame(plcVar(MemR, 0, 10)));
// Both frames of the write in a row, 38 bytes: the X-request of 24 and the text message of 14.
const QByteArray writeR10x3 = frameBytes(buildWriteFrames(plcVar(MemR, 10, 3, 1, wordsLowFirst({1, 2, 3}))));
const QByteArray xR10x3 = writeR10x3.left(24);
// Two bytes of start, six of data and six of ending make the 14 that the X-request announces.
const QByteArray textR10x3 = writeR10x3.mid(24);

// A frame cut down to its label and the offsets of its first and last byte, both inclusive, so a
// list of frames can be compared in one go.
struct Placed { std::string label; qint64 first, last; };

std::vector<Placed> placed(const QVector<DecodedFrame> &frames)
{
    std::vector<Placed> out;
    for (const DecodedFrame &f : frames)
        out.push_back({label(f), f.firstOffset, f.lastOffset});
    return out;
}

// Comparing two vectors of Placed looks this up through the namespace of Placed, so it must stay
// in the same one. The same holds for PrintTo, which GoogleTest calls to show a mismatch.
bool operator==(const Placed &a, const Placed &b)
{
    return a.label == b.label && a.first == b.first && a.last == b.last;
}
void PrintTo(const Placed &p, std::ostream *os) { *os << p.label << " @" << p.first << ".." << p.last; }

// Feeds `bytes` in pieces of the given sizes (cycled), then ends the stream.
QVector<DecodedFrame> inPieces(Stream stream, const QByteArray &bytes, const std::vector<int> &sizes)
{
    // A new decoder for each call, so nothing carries over from one split to the next. `sizes`
    // must not be empty and its numbers must be above zero, or the loop divides by zero or never
    // ends.
    LineDecoder line;
    QVector<DecodedFrame> frames;
    size_t next = 0;
    for (int at = 0; at < bytes.size();) {
        const int n = sizes[next++ % sizes.size()];
        // The offset of the piece serves as its time, so times never run backwards. mid() shortens
        // the last piece to what is left.
        frames += line.feed(stream, bytes.mid(at, n), at);
        at += n;
    }
    // Ending the stream brings out what feed() still held back, such as garbage or a cut frame at
    // the very end.
    return frames + line.flush(stream);
}

TEST(LineDecoder, AnySplitGivesTheSameFramesAtTheSameOffsets)
{
    // 24 + 2 + 38 + 24 = 88 bytes, with two bytes of garbage between good frames so that the
    // offsets after them are tested too.
    const QByteArray stream = attach + hexBytes("00 FF") + writeR10x3 + readR0x10;
    const std::vector<Placed> expected = {
        {"attach", 0, 23},
        {"garbage, 2 bytes", 24, 25},
        {"write %R11:3", 26, 49},
        {"write %R11:3 (data)", 50, 63},
        {"read %R1:10", 64, 87},
    };
    // One piece, single bytes, and two uneven splits. With 23, 2, 25 the attach lacks its last
    // byte after the first piece, the second piece brings that byte and half the garbage, and the
    // third ends exactly with the X-request at offset 49.
    for (const std::vector<int> &sizes : {std::vector<int>{int(stream.size())}, {1}, {3, 7}, {23, 2, 25}})
        EXPECT_EQ(placed(inPieces(Stream::Requests, stream, sizes)), expected) << "first piece " << sizes[0];
}

TEST(LineDecoder, FramesCarryTheTimesOfTheirFirstAndLastBytes)
{
    LineDecoder line;
    EXPECT_TRUE(line.feed(Stream::Requests, readR0x10.left(5), 100).isEmpty());
    EXPECT_TRUE(line.feed(Stream::Requests, readR0x10.mid(5, 10), 200).isEmpty());
    // The last 9 bytes of the read arrive together with the first 3 of the attach. The read ends
    // at time 300 and the attach starts at 300, though it comes out only with the feed at 400.
    const QVector<DecodedFrame> frames = line.feed(Stream::Requests, readR0x10.mid(15) + attach.left(3), 300);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].firstTime, 100);
    EXPECT_EQ(frames[0].lastTime, 300);
    const QVector<DecodedFrame> next = line.feed(Stream::Requests, attach.mid(3), 400);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].firstTime, 300);
    EXPECT_EQ(next[0].lastTime, 400);
    // Offsets run on over the whole stream: the read took 0 to 23.
    EXPECT_EQ(next[0].firstOffset, 24);
}

// Whatever comes first, the good frame after it is found whole, and what came before is shown.
TEST(LineDecoder, ResynchronisesAfterGarbage)
{
    struct Case { const char *what; QByteArray garbage; const char *label; };
    // A garbage run that ends in ESC puts 1B 1B 58 on the line, and the frame must be taken from
    // the second ESC. A request cut to 18 bytes still holds code, selector, address and count and
    // is named by them; one cut to 9 ends before the code at byte 10, so just its length can be
    // told. The missing ETB case has its block check worked out anew, so that one problem shows
    // alone.
    const Case cases[] = {
        {"noise without ESC", hexBytes("00 FF 17 58 54 69"), "garbage, 6 bytes"},
        {"ESC followed by other types", hexBytes("1B 00 1B 1B 41 1B"), "garbage, 6 bytes"},
        {"a lone ESC", hexBytes("1B"), "garbage, 1 byte"},
        {"an X-request cut short", readR0x10.left(18), "read %R1:10: wrong length (24 expected)"},
        {"an X-request cut too short to tell", readR0x10.left(9), "request, 9 bytes: wrong length (24 expected)"},
        {"an X-request with a bad block check", withBadLast(readR0x10), "read %R1:10: bad block check"},
        {"an X-request without its ETB", rechecked(withByte(readR0x10, 18, 0)), "read %R1:10: no end of block"},
        {"a text message nobody announced", textR10x3, "write data, 6 bytes: unannounced"},
    };
    for (const Case &c : cases) {
        const std::string expected = std::string(c.label) + " | read %R1:10";
        // Byte by byte the decoder has to decide with far less in view than in one go, and must
        // still reach the same frames.
        EXPECT_EQ(labels(decodeAll(Stream::Requests, c.garbage + readR0x10, RequestFraming::Snpx)), expected) << c.what;
        EXPECT_EQ(labels(inPieces(Stream::Requests, c.garbage + readR0x10, {1})), expected) << c.what;
    }
}

// A frame that fails its check, with an ESC among its bytes, might be cut short by a frame that
// starts there: that is known only when the bytes after it come, or the line falls silent.
TEST(LineDecoder, ABadFrameWithAnEscInsideWaitsForTheBytesThatTellOrTheSilence)
{
    const QByteArray readWords = frameBytes(buildReadFrame(plcVar(MemR, 0, 2)));
    // The word 0x1B00 goes out low byte first as 00 1B, which puts an ESC inside the data.
    const QByteArray reply = SimWire::dataReply(wordsLowFirst({0x1B00, 0x0000}));
    QByteArray corrupt = reply;
    corrupt[11] = 0x55;
    LineDecoder line;
    decodeAll(line, Stream::Requests, readWords);
    // All 19 bytes of the reply are there, yet nothing comes out: a frame could still begin at the
    // ESC inside. flush() stands for the silence that settles it as one bad frame.
    EXPECT_TRUE(line.feed(Stream::Replies, corrupt, 0).isEmpty());
    EXPECT_EQ(labels(line.flush(Stream::Replies)), "reply read %R1:2, 2 words: bad block check");
}

TEST(LineDecoder, AFrameCutShortByTheNextIsShownCutShort)
{
    const QByteArray readWords = frameBytes(buildReadFrame(plcVar(MemR, 0, 8)));
    const QByteArray reply = SimWire::dataReply(wordsLowFirst({1, 2, 3, 4, 5, 6, 7, 8}));
    LineDecoder line;
    decodeAll(line, Stream::Requests, readWords);
    // Of the 43 bytes, the first 31 would be 12 of the cut reply and 19 of the whole one. The
    // whole reply is found at offset 12 instead. It is still judged against the read, so a reply
    // cut short must not use up the request that waits.
    EXPECT_EQ(labels(line.feed(Stream::Replies, reply.left(12) + reply, 0)),
              "reply read %R1:8: wrong length (31 expected) | reply read %R1:8, 8 words");
}

// The panel's requests and the PLC's replies, in the order a tap sees them, including an
// acknowledgement that is lost and the text message the panel then sends again.
TEST(LineDecoder, RequestsAndRepliesOfOneLink)
{
    struct Exchange { Stream stream; QByteArray bytes; const char *label; };
    // The text message appears twice with no ack between, which is what a tap sees when the ack is
    // lost. The second one needs the announcement to outlast the first.
    const Exchange exchanges[] = {
        {Stream::Requests, attach, "attach"},
        {Stream::Replies, SimWire::attachReply(), "reply attach"},
        {Stream::Requests, xR10x3, "write %R11:3"},
        {Stream::Replies, SimWire::ackReply(), "ack"},
        {Stream::Requests, textR10x3, "write %R11:3 (data)"},
        {Stream::Requests, textR10x3, "write %R11:3 (data)"},
        {Stream::Replies, SimWire::ackReply(), "ack"},
        {Stream::Requests, readR0x10, "read %R1:10"},
        {Stream::Replies, SimWire::dataReply(QByteArray(20, '\0')), "reply read %R1:10, 10 words"},
    };
    // One decoder for both streams: each reply gets its meaning from the request decoded just
    // before it, so the order of the table matters.
    LineDecoder line;
    for (const Exchange &e : exchanges)
        EXPECT_EQ(labels(decodeAll(line, e.stream, e.bytes)), e.label);
}

// The text message is as long as its X-request announced; one cut short is shown so, and the
// whole one sent again after it is found.
TEST(LineDecoder, TextMessagesCutShort)
{
    LineDecoder line;
    decodeAll(line, Stream::Requests, xR10x3);
    // Six bytes of the first try and the 14 of the second. Taking 14 from the start would eat
    // eight bytes of the good message.
    EXPECT_EQ(labels(line.feed(Stream::Requests, textR10x3.left(6) + textR10x3, 0)),
              "write %R11:3 (data): wrong length (14 expected) | write %R11:3 (data)");
    // Nothing follows these nine bytes, so the end of the input shows them to be cut short. The
    // expected 14 still comes from the X-request at the top of the test.
    EXPECT_EQ(labels(decodeAll(line, Stream::Requests, textR10x3.left(9))),
              "write %R11:3 (data): wrong length (14 expected)");
}

TEST(LineDecoder, OneReceiverHearsBothSides)
{
    // Here both directions run together in one stream, so the decoder has to tell requests from
    // replies by the bytes and by what is due.
    const QByteArray line = attach + SimWire::attachReply() + writeR10x3.left(24) + SimWire::ackReply()
                            + textR10x3 + SimWire::ackReply() + readR0x10 + SimWire::dataReply(QByteArray(20, '\0'));
    const char *expected = "attach | reply attach | write %R11:3 | ack | write %R11:3 (data) | ack"
                           " | read %R1:10 | reply read %R1:10, 10 words";
    for (const std::vector<int> &sizes : {std::vector<int>{int(line.size())}, {1}, {5}})
        EXPECT_EQ(labels(inPieces(Stream::Both, line, sizes)), expected);
}

TEST(LineDecoder, ByteSumRequestsAndTheirReplies)
{
    const QByteArray read = buildSumReadFrame(plcVar(MemR, 0, 4))[0].bytes;
    const QByteArray write = buildSumWriteFrame(plcVar(MemR, 4, 1, 1, wordsLowFirst({9})))[0].bytes;
    // The replies are the same kind as for X-requests: 15 bytes plus the data, 23 for the four
    // words, and a bare 15 for the ack.
    const QByteArray heard = read + SimWire::dataReply(QByteArray(8, '\0')) + write + SimWire::ackReply();
    EXPECT_EQ(labels(inPieces(Stream::Both, heard, {1})),
              "sum read %R1:4 | reply read %R1:4, 4 words | sum write %R5 = 0x0009 | ack");
    // The bad sum does not cost the frame its length: the read is shown with its problem and the
    // write right after it is found whole.
    EXPECT_EQ(labels(decodeAll(Stream::Requests, withBadLast(read) + write, RequestFraming::Sum)),
              "sum read %R1:4: bad sum | sum write %R5 = 0x0009");
}

// What the simulator's faults do to its replies shows in the decode of both directions.
TEST(LineDecoder, TheSimulatorsFaultsShowInTheDecode)
{
    // problem: what the label must say; nullptr, any problem at all.
    struct Case { const char *what; FaultRates rates; QByteArray request; bool replies; const char *problem; };
    // A rate of 1 makes the fault strike each time, so the cases can demand it for all the seeds.
    FaultRates corrupt, truncate, drop, reject;
    corrupt.corrupt = 1;
    truncate.truncate = 1;
    drop.drop = 1;
    reject.rejectAttach = 1;
    const Case cases[] = {
        {"corrupt", corrupt, readR0x10, true, nullptr},   // bad block check or bad start byte, wherever it hits
        {"truncate", truncate, readR0x10, true, "wrong length"},
        {"reject the attach", reject, attach, true, "rejected"},
        {"drop", drop, readR0x10, false, nullptr},
    };
    for (const Case &c : cases) {
        // The seed moves the place the fault hits, and forty of them try many places. Each run has
        // its own simulator and decoder, so no fault leaks into the next.
        for (quint32 seed = 1; seed <= 40; ++seed) {
            SimOptions options;
            options.faults = c.rates;
            options.seed = seed;
            PlcSimulator sim(options);
            LineDecoder line;
            // The request must go to the decoder before the reply, or the reply would be shown as
            // one without a request.
            decodeAll(line, Stream::Requests, c.request);
            QByteArray reply;
            for (const SimReply &r : sim.feed(c.request))
                reply += r.bytes;
            const QVector<DecodedFrame> frames = decodeAll(line, Stream::Replies, reply);
            // A dropped reply leaves no bytes, so there must be no frame, not even garbage.
            if (!c.replies) {
                EXPECT_TRUE(frames.isEmpty()) << c.what;
                continue;
            }
            // However damaged, the reply must stay one frame and not fall apart into pieces of
            // garbage.
            ASSERT_EQ(frames.size(), 1) << c.what << " seed " << seed << ": " << labels(frames);
            EXPECT_TRUE(frames[0].isReply()) << c.what;
            const QString problems = problemText(frames[0]);
            const bool shown = c.problem ? problems.contains(QLatin1String(c.problem)) : !problems.isEmpty();
            EXPECT_TRUE(shown) << c.what << " seed " << seed << ": " << label(frames[0]);
        }
    }
}

TEST(LineDecoder, NoiseNeverCrashesAndTheLineRecovers)
{
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(4711);
    for (Stream stream : {Stream::Requests, Stream::Replies, Stream::Both}) {
        for (RequestFraming framing : {RequestFraming::Snpx, RequestFraming::Sum, RequestFraming::Either}) {
            LineDecoder line(framing);
            // Bytes put in and bytes seen again in frames. They may differ while the decoder holds
            // some back and must agree after the last flush.
            qint64 fed = 0, covered = 0;
            for (int round = 0; round < 200; ++round) {
                QByteArray noise(int(random() % 64), '\0');
                for (char &c : noise)
                    c = char(random() & 0xFF);
                // The start of a real request, 0 to 23 of its 24 bytes, so it is never whole.
                if (round % 5 == 0)
                    noise.append(readR0x10.left(int(random() % 24)));   // near-misses
                // A data reply full of ESC bytes, cut at up to 39 bytes: it offers many false
                // starts, and may be whole when the data is short.
                if (round % 7 == 0)
                    noise.append(SimWire::dataReply(QByteArray(int(random() % 30), '\x1B')).left(int(random() % 40)));
                fed += noise.size();
                // The round number serves as the time, so time moves on with each feed.
                for (const DecodedFrame &f : line.feed(stream, noise, round))
                    covered += f.bytes.size();
                // Ending the stream now and then, in the middle of whatever is pending, tests that
                // the decoder can go on after a flush without losing or repeating bytes.
                if (round % 3 == 0)
                    for (const DecodedFrame &f : line.flush(stream))
                        covered += f.bytes.size();
            }
            // Without this last flush, bytes still held back would be missing from `covered`.
            for (const DecodedFrame &f : line.flush(stream))
                covered += f.bytes.size();
            // Every byte is in exactly one frame, garbage included.
            EXPECT_EQ(covered, fed);
            // A decoder set to byte-sum frames takes no X-request, so it gets a byte-sum read; the
            // two other settings get the X-request.
            const QByteArray good =
                framing == RequestFraming::Sum ? buildSumReadFrame(plcVar(MemR, 0, 10))[0].bytes : readR0x10;
            // A request is not looked for on the reply side, so recovery is tested where requests
            // are heard. The one clean frame shows that no leftover noise was joined to it.
            if (stream != Stream::Replies) {
                const QVector<DecodedFrame> frames = decodeAll(line, stream, good);
                ASSERT_EQ(frames.size(), 1);
                EXPECT_TRUE(frames[0].isClean());
                EXPECT_EQ(frames[0].kind, FrameKind::Read);
            }
        }
    }
}

} // namespace
