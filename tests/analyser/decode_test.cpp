// `snpx decode` as a user runs it: a poll's trace, its own output, hex text, raw bytes and
// its own captures (pcap, and pcapng as Wireshark saves it) give the same frames; bad input
// gives one line and status 2.
#include "toolchecks.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns the path so that a call can stand inside an argument list. The QFile is closed, and so
// flushed, when it goes out of scope, so the tool started next finds the whole content. A file
// that cannot be opened is not reported here: the path comes back all the same.
QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a frame object that the inputs are compared by. A key the object lacks becomes an
// empty string, as toString() gives for a missing value.
struct FrameSeen { QString from, kind, label, hex; };

QVector<FrameSeen> framesOf(const ToolRun &run)
{
    QVector<FrameSeen> out;
    for (const QJsonObject &o : jsonLines(run.out)) {
        if (o.contains(QStringLiteral("kind")))
            out.append({o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("kind")).toString(),
                        o.value(QStringLiteral("label")).toString(), o.value(QStringLiteral("hex")).toString()});
    }
    return out;
}

ToolRun decodeJson(const QString &path, const QStringList &more = {})
{
    return runTool(QStringList{QStringLiteral("decode"), path, QStringLiteral("--json")} + more);
}

} // namespace

TEST(DecodeTool, ReadsAPollTraceItsOwnOutputHexAndRawAlike)
{
    QTemporaryDir dir;
    // --trace puts the frames on standard error, which is why poll.err and not poll.out is parsed
    // and decoded below.
    const ToolRun poll = runTool({QStringLiteral("poll"), QStringLiteral("--simulate"), QStringLiteral("--cycles"), QStringLiteral("2"),
                                  QStringLiteral("--trace"), QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--read"),
                                  QStringLiteral("%M1:8"), QStringLiteral("--write"), QStringLiteral("%R2=5,6,7")});
    ASSERT_EQ(poll.exitCode, 0) << poll.err.constData();
    QByteArray hexText, raw;
    int traceFrames = 0;
    for (const QByteArray &line : lines(poll.err)) {
        // indexOf gives -1 for a marker that is absent, so the larger of the two is the position
        // of the one present, and -1 only when the line has neither and is no frame.
        const int marker = std::max(line.indexOf(" > "), line.indexOf(" < "));
        if (marker < 0)
            continue;
        QByteArray rest = line.mid(marker + 3);
        // Text from two spaces and a bracket on is cut off, since it would otherwise stand last
        // and stop the search for hex pairs at once. Without a bracket the full size is passed, as
        // -1 would not keep the line whole.
        rest.truncate(rest.indexOf("  [") < 0 ? rest.size() : rest.indexOf("  ["));
        // The frame's label comes first, then its bytes: the run of hex pairs at the end.
        QList<QByteArray> tokens = rest.simplified().split(' ');
        // Taken from the back, because a label has no fixed number of words: of "attach 1B 58" the
        // loop takes 58, then 1B, and stops at "attach", which is not two characters long.
        // Prepending restores the order of the wire.
        QList<QByteArray> hex;
        while (!tokens.isEmpty() && tokens.constLast().size() == 2
               && !QByteArray::fromHex(tokens.constLast()).isEmpty())
            hex.prepend(tokens.takeLast());
        const QByteArray bytes = hex.join(' ');
        // The text keeps one frame to a line, while the raw bytes run together with nothing
        // between frames, so there the decoder has to find the ends itself.
        hexText += bytes + '\n';
        raw += QByteArray::fromHex(bytes);
        ++traceFrames;
    }
    // A trace whose markers were no longer recognised would give 0 here. Together with the size
    // check below, this also keeps the fixed indexes within the list.
    ASSERT_GE(traceFrames, 12);

    const ToolRun fromTrace = decodeJson(writeFile(dir, "trace.txt", poll.err));
    ASSERT_EQ(fromTrace.exitCode, 0) << fromTrace.err.constData();
    const QVector<FrameSeen> frames = framesOf(fromTrace);
    ASSERT_EQ(frames.size(), traceFrames);
    EXPECT_EQ(frames.at(0).label, QStringLiteral("attach"));
    // Requests and replies alternate, so the even indexes are requests: 0 attaches, 2 announces
    // the write of three values and 4 carries them.
    EXPECT_EQ(frames.at(2).label, QStringLiteral("write %R2:3"));
    EXPECT_EQ(frames.at(4).label, QStringLiteral("write %R2:3 (data)"));
    for (const FrameSeen &f : frames)
        EXPECT_FALSE(f.label.contains(QLatin1Char(':')) && f.label.contains(QLatin1String("expected"))) << f.label.toStdString();
    const QJsonObject figures = jsonLines(fromTrace.out).constLast().value(QStringLiteral("figures")).toObject();
    EXPECT_EQ(figures.value(QStringLiteral("frames")).toInt(), traceFrames);
    EXPECT_EQ(figures.value(QStringLiteral("noReply")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("replies")).toInt(), traceFrames / 2);

    // The readable output has a label before the hex, as the poll's trace may: it reads back.
    const ToolRun readable = runTool({QStringLiteral("decode"), writeFile(dir, "trace2.txt", poll.err), QStringLiteral("--no-figures")});
    ASSERT_EQ(readable.exitCode, 0);
    const QVector<FrameSeen> again = framesOf(decodeJson(writeFile(dir, "readable.txt", readable.out)));
    ASSERT_EQ(again.size(), frames.size());
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(again.at(i).label, frames.at(i).label) << i;

    // Without directions the decoder tells requests from replies itself.
    for (const auto &[name, content] : {std::make_pair("frames.hex", hexText), std::make_pair("frames.bin", raw)}) {
        const QVector<FrameSeen> untimed = framesOf(decodeJson(writeFile(dir, name, content)));
        ASSERT_EQ(untimed.size(), frames.size()) << name;
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(untimed.at(i).label, frames.at(i).label) << name << ' ' << i;
            // The trace gave the sender by its marker; here it can come only from the bytes and
            // their order, so a request taken for a reply shows up as a difference.
            EXPECT_EQ(untimed.at(i).from, frames.at(i).from) << name << ' ' << i;
        }
    }
}

TEST(DecodeTool, ShowsFaultsOfACapture)
{
    QTemporaryDir dir;
    // read %R1:2, a reply with a broken check, read again, a reply cut short, read with no reply.
    const QByteArray trace =
        "  0.000 > 1B 58 00 00 00 00 00 00 00 00 01 08 00 00 02 00 00 00 17 00 00 00 00 DD\n"
        "  0.010 < 1B 52 00 00 00 00 00 00 00 01 00 02 00 17 00 00 00 00 00\n"
        "  0.020 > 1B 58 00 00 00 00 00 00 00 00 01 08 00 00 02 00 00 00 17 00 00 00 00 DD\n"
        "  0.030 < 1B 52 00 00 00 00\n"
        "  0.040 > 1B 58 00 00 00 00 00 00 00 00 01 08 00 00 02 00 00 00 17 00 00 00 00 DD\n"
        "  0.050 < (nothing)\n";
    const ToolRun run = decodeJson(writeFile(dir, "faults.txt", trace));
    // Damaged frames are findings, not bad input: the status stays 0 and the faults are reported
    // in the output.
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QJsonObject> objects = jsonLines(run.out);
    const QJsonObject figures = objects.constLast().value(QStringLiteral("figures")).toObject();
    // The first reply has 00 in its last place where the rotating block check of the 18 bytes
    // before it gives 29; its length is right, so it counts as a bad check alone.
    EXPECT_EQ(figures.value(QStringLiteral("badChecks")).toInt(), 1) << run.out.constData();
    EXPECT_EQ(figures.value(QStringLiteral("wrongLengths")).toInt(), 1) << run.out.constData();
    EXPECT_EQ(figures.value(QStringLiteral("noReply")).toInt(), 1) << run.out.constData();
    // Three requests and two damaged replies; "(nothing)" is no frame.
    EXPECT_EQ(figures.value(QStringLiteral("frames")).toInt(), 5);
    EXPECT_EQ(objects.at(1).value(QStringLiteral("problems")).toArray(), QJsonArray{QStringLiteral("bad-check")});
    // Object 1 is the first reply, at 0.010 s after a request at 0.000 s; the turnaround is given
    // even though its check is bad.
    EXPECT_EQ(objects.at(1).value(QStringLiteral("turnaroundMs")).toDouble(), 10.0);
}

TEST(DecodeTool, ShowsTheIdsAndParametersOfByteSumRequests)
{
    // The last byte of the frame below is the low byte of the sum of the 21 before it: these add
    // up to 0x31F, which leaves 1F.
    QTemporaryDir dir;
    // A byte-sum read of %R1:4 from host id 0x21, device 0x32, station 0x43, with both parameters set.
    const ToolRun run = decodeJson(writeFile(dir, "sum.txt", "16 21 00 32 43 00 0B 00 00 00 00 00 04 11 22 33 44 55 66 77 88 1F\n"),
                                   {QStringLiteral("--no-figures")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QJsonObject> objects = jsonLines(run.out);
    // The request, then the notice that no reply followed.
    ASSERT_EQ(objects.size(), 2) << run.out.constData();
    const QJsonObject &o = objects.at(0);
    EXPECT_EQ(o.value(QStringLiteral("label")).toString(), QStringLiteral("sum read %R1:4"));
    EXPECT_EQ(o.value(QStringLiteral("hostId")).toInt(), 0x21);
    EXPECT_EQ(o.value(QStringLiteral("device")).toInt(), 0x32);
    EXPECT_EQ(o.value(QStringLiteral("station")).toInt(), 0x43);
    // The four bytes 11 22 33 44 are taken most significant first. JSON numbers are doubles, which
    // hold a 32-bit value exactly, so equality is a fair test.
    EXPECT_EQ(o.value(QStringLiteral("param1")).toDouble(), double(0x11223344));
    EXPECT_EQ(o.value(QStringLiteral("param2")).toDouble(), double(0x55667788));
}

TEST(DecodeTool, ReadsItsOwnCapturesAndWiresharksPcapng)
{
    QTemporaryDir dir;
    // Faults give frames of every problem: bad checks and start bytes, cut short, surplus bytes.
    const ToolRun poll = runTool({QStringLiteral("poll"), QStringLiteral("--simulate"), QStringLiteral("--cycles"), QStringLiteral("8"),
                                  QStringLiteral("--trace"), QStringLiteral("--faults"), QStringLiteral("corrupt=0.15,truncate=0.1,append=0.1"),
                                  QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--read"), QStringLiteral("%M1:8"),
                                  QStringLiteral("--timeout"), QStringLiteral("100")});
    ASSERT_EQ(poll.exitCode, 0) << poll.err.constData();
    const QString capture = dir.filePath(QStringLiteral("poll.pcap"));
    const ToolRun fromTrace = decodeJson(writeFile(dir, "trace.txt", poll.err), {QStringLiteral("--pcap"), capture});
    ASSERT_EQ(fromTrace.exitCode, 0) << fromTrace.err.constData();
    const QVector<FrameSeen> frames = framesOf(fromTrace);
    ASSERT_GE(frames.size(), 30);
    const QJsonObject figures = jsonLines(fromTrace.out).constLast();

    // The capture itself is tested with or without tshark; only the pcapng variant depends on it.
    QStringList inputs{capture};
    const QString tshark = QStringLiteral(SNPX_TSHARK_PATH);
    if (!tshark.isEmpty()) {
        // Wireshark saves pcapng unless told otherwise.
        const QString pcapng = dir.filePath(QStringLiteral("saved.pcapng"));
        const ToolRun saved = runProgram(tshark, {QStringLiteral("-r"), capture, QStringLiteral("-F"), QStringLiteral("pcapng"),
                                                  QStringLiteral("-w"), pcapng});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
        // 0A0D0D0A is the block type that opens a pcapng file. Without this check a tool that
        // wrote plain pcap would have the same format tested twice.
        ASSERT_TRUE(readFile(pcapng).startsWith(QByteArray::fromHex("0A0D0D0A")));
        inputs << pcapng;
    }
    for (const QString &input : inputs) {
        // Once with the format left to be recognised and once with it named; "pcap" has to be
        // accepted for pcapng too.
        for (const QStringList &format : {QStringList(), QStringList{QStringLiteral("--format"), QStringLiteral("pcap")}}) {
            const QString again = dir.filePath(QStringLiteral("again.pcap"));
            const ToolRun run = decodeJson(input, format + QStringList{QStringLiteral("--pcap"), again});
            ASSERT_EQ(run.exitCode, 0) << run.err.constData();
            EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
            const QVector<FrameSeen> read = framesOf(run);
            ASSERT_EQ(read.size(), frames.size()) << input.toStdString();
            for (int i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(read.at(i).label, frames.at(i).label) << i;
                EXPECT_EQ(read.at(i).from, frames.at(i).from) << i;
                EXPECT_EQ(read.at(i).hex, frames.at(i).hex) << i;
            }
            EXPECT_EQ(jsonLines(run.out).constLast(), figures) << input.toStdString();
            // The capture keeps its own times: written again, it is the same file.
            EXPECT_EQ(readFile(again), readFile(capture)) << input.toStdString();
        }
    }
}

TEST(DecodeTool, BadInputGivesOneLineAndStatusTwo)
{
    QTemporaryDir dir;
    const QString text = writeFile(dir, "words.txt", "hello world\n");
    // A file with valid hex, so that where it is used the fault lies in the arguments: a second
    // file, an unknown format or option, a format the content does not have, or an output
    // directory that does not exist.
    const QString good = writeFile(dir, "good.hex", "1B 58\n");
    const QList<QStringList> cases = {
        {QStringLiteral("decode")},
        {QStringLiteral("decode"), dir.filePath(QStringLiteral("missing.txt"))},
        {QStringLiteral("decode"), text},
        {QStringLiteral("decode"), good, good},
        {QStringLiteral("decode"), good, QStringLiteral("--format"), QStringLiteral("xml")},
        {QStringLiteral("decode"), good, QStringLiteral("--format"), QStringLiteral("pcap")},
        {QStringLiteral("decode"), writeFile(dir, "noise.bin", QByteArray::fromHex("7F454C4602010100FF00FE00"))},
        {QStringLiteral("decode"), good, QStringLiteral("--baud"), QStringLiteral("fast")},
        {QStringLiteral("decode"), good, QStringLiteral("--pcap"), dir.filePath(QStringLiteral("no/dir/x.pcap"))},
        {QStringLiteral("decode"), good, QStringLiteral("--bogus")},
    };
    expectBadInput(cases);
}
