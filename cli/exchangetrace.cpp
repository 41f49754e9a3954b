/*
 * Turns exchange records into aligned text lines and writes them to a file or stderr. print()
 * holds the mutex while lines() decodes the sent and received bytes, then writes and flushes the
 * block. The decode context carries over from one exchange to the next, so records must come in
 * the order they went over the line. The first write failure is kept and silences the trace from
 * then on.
 */
#include "exchangetrace.h"

#include "framebytes.h"
#include "streamflush.h"

#include <QtCore/QFile>

namespace {

using namespace FrameDecode;

// Wide enough for "reply read %R10001:123, 123 words" to line up in most traces.
constexpr int labelWidth = 30;

QString traceLine(double ms, char direction, const QString &label, const QByteArray &bytes, const QString &note)
{
    // The time goes from milliseconds to seconds with four decimals: 1234.5 gives 1.2345, padded
    // to ten characters. A label longer than the column is not cut; it only pushes the bytes to
    // the right.
    QString text = QStringLiteral("%1 %2 %3 %4").arg(ms / 1000.0, 10, 'f', 4).arg(QLatin1Char(direction))
                       .arg(label.leftJustified(labelWidth))
                       .arg(bytes.isEmpty() ? QStringLiteral("(nothing)") : hexBytes(bytes));
    if (!note.isEmpty())
        text += QStringLiteral("  [%1]").arg(note);
    return text;
}

QString resultMeaning(int code)
{
    // Good codes are tested first and add nothing. A code that fits none of the cases also adds
    // nothing, so the note then shows the bare number.
    if (isGoodResult(code))
        return QString();
    if (code == ResultRetrying)
        return QStringLiteral(": retrying");
    if (code == ResultAttachRejected)
        return QStringLiteral(": attach again");
    if (isGiveUpResult(code))
        return QStringLiteral(": given up");
    return QString();
}

// "late reply discarded" with the bytes it kept and why they were stale.
QString staleLine(double ms, const QByteArray &kept, qint64 count, const QString &why)
{
    QString note = QStringLiteral("%1 bytes %2").arg(count).arg(why);
    // The count can exceed the bytes kept: 300 discarded with 64 kept adds "the first 64 shown".
    if (count > kept.size())
        note += QStringLiteral(", the first %1 shown").arg(kept.size());
    return traceLine(ms, '<', QStringLiteral("late reply discarded"), kept, note);
}

} // namespace

QString outcomeNote(const ExchangeRecord &record)
{
    const QString outcome = outcomeName(record.outcome);
    // A negative result means there is no code to show, so the outcome stands alone.
    if (record.result < 0)
        return outcome;
    return QStringLiteral("%1, result %2%3").arg(outcome).arg(record.result).arg(resultMeaning(record.result));
}

ExchangeTrace::ExchangeTrace(bool sumFraming)
{
    context.framing = sumFraming ? RequestFraming::Sum : RequestFraming::Snpx;
}

ExchangeTrace::~ExchangeTrace()
{
    // Only a file opened by open() is closed; stderr belongs to the process.
    if (ownsFile)
        std::fclose(out);
}

bool ExchangeTrace::open(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true;
    // Mode "w" empties an existing file. The members change only after the open succeeds, so a
    // failure leaves the trace on its previous output.
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file) {
        *error = QStringLiteral("--trace-file '%1': cannot write it").arg(path);
        return false;
    }
    out = file;
    ownsFile = true;
    this->path = path;
    return true;
}

QString ExchangeTrace::writeError() const
{
    // print() may set the text on another thread, so the copy is made under the lock.
    QMutexLocker lock(&mutex);
    return failure;
}

// Changes the context and takes no lock itself; print() calls it with the mutex held, and a direct
// caller must keep other threads out.
QStringList ExchangeTrace::lines(const ExchangeRecord &record)
{
    const DecodeResult request = decodeFrame(record.sent.constData(), record.sent.size(), Stream::Requests, context, true);
    const bool known = request.status == DecodeStatus::Frame;
    // The request enters the context before the reply is decoded, since the reply is read in the
    // light of it. An undecodable request leaves the context as it was.
    if (known)
        context = advanceContext(context, request.frame);
    const QString sendLabel = known ? frameLabel(request.frame) : QStringLiteral("unknown frame");
    const QString sendNote = record.outcome == ExchangeOutcome::NotSent
        ? QStringLiteral("not sent: %1").arg(record.error) : QString();
    QString replyLabel;
    if (!record.received.isEmpty()) {
        const DecodedFrame reply = decodeReplyBurst(record.received.constData(), record.received.size(),
                                                    Stream::Replies, context);
        replyLabel = frameLabel(reply);
        context = advanceContext(context, reply);
    } else {
        // Otherwise the old request would still be in the context when a later request fails to
        // decode, and that one's reply would be read against it.
        context.request = DecodedFrame();   // nothing answered it
    }
    QString sendText = sendLabel;
    if (stations && !record.attach) {
        const QString station = QStringLiteral("station %1 ").arg(record.var.station);
        sendText.prepend(station);
        if (!replyLabel.isEmpty())
            replyLabel.prepend(station);
    }
    // Hides the member of the same name, the output file, for the rest of this function.
    QStringList out;
    if (record.discarded > 0) {
        QString why = record.quietWaitMs >= 0
            ? QStringLiteral("before the request, in a quiet wait of %1 ms").arg(record.quietWaitMs, 0, 'f', 1)
            : QStringLiteral("before the request");
        if (record.babbling)
            why += QStringLiteral(" that ended with the line still babbling");
        out << staleLine(record.sendStartMs, record.discardedBytes, record.discarded, why);
    }
    out << traceLine(record.sendStartMs, '>', sendText, record.sent, sendNote);
    // A fault without echoed bytes still gets its line, which then shows "(nothing)".
    if (!record.echo.isEmpty() || !record.echoFault.isEmpty())
        out << traceLine(record.sendEndMs, '<', QStringLiteral("echo"), record.echo,
                         record.echoFault.isEmpty() ? QString() : QStringLiteral("bad echo: %1").arg(record.echoFault));
    out << traceLine(record.replyEndMs, '<', replyLabel, record.received, outcomeNote(record));
    if (!record.early.isEmpty())
        out << staleLine(record.replyEndMs, record.early, record.early.size(),
                         QStringLiteral("that began before the request had left the wire"));
    return out;
}

void ExchangeTrace::print(const ExchangeRecord &record)
{
    // Held over decoding and writing, so that exchanges from several threads neither mix their
    // lines nor disturb the shared context.
    QMutexLocker lock(&mutex);
    if (!failure.isEmpty())
        return;
    const QString text = lines(record).join(QLatin1Char('\n'));
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
    // Flushed after each exchange, because buffered output may report a full disk only when it is
    // really written.
    const QString why = flushFailure(out);
    if (!why.isEmpty())
        failure = QStringLiteral("cannot write the trace%1: %2").arg(path.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(path), why);
}
