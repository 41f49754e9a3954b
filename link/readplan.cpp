#include "readplan.h"

#include "driverrecords.h"
#include "exchangerecord.h"
#include "framebytes.h"

#include <algorithm>

int PlanBlock::elementCount() const { return isBitArea(memType) ? 8 * count : count; }

bool PlanBlock::serves(const AreaRange &range) const
{
    if (range.memType != memType)
        return false;
    const int first = range.address - 1;
    const int end = first + range.count;
    return first < address + elementCount() && end > address;
}

namespace {

PlanBlock planBlockOf(const SendFrame &frame)
{
    PlanBlock block;
    block.memType = frame.var.memType;
    block.address = frame.var.address;
    block.count = frame.var.count;
    block.text2 = frame.var.text2;
    block.requestBytes = frame.sendLength;
    block.replyBytes = frame.replyLength;
    return block;
}

} // namespace

bool discoverReadPlan(const DriverApi &api, const SessionOptions &options, const QVector<AreaRange> &reads,
                      QVector<PlanBlock> *blocks, QString *error)
{
    installLinkRecord(api, linkRecord(options));
    ReadList list;
    list.assign(reads);
    const int expected = list.install(api);
    blocks->clear();
    // Each block goes out once after the attach; allow for a few extra frames.
    const int bound = 2 * expected + 8;
    for (int step = 0; step < bound && blocks->size() < expected; ++step) {
        const SendFrame *frame = api.comCommunication();
        if (!frame)
            break;
        const bool attach = isAttachFrame(*frame, options.sumFraming);
        if (!attach && frame->var.direction == DirectionRead)
            blocks->append(planBlockOf(*frame));
        QByteArray reply = attach ? attachReply() : goodReply(*frame);
        const PlcVar *result = api.dataCom(&reply, reply.size());
        if (!result || !isGoodResult(result->result)) {
            *error = QStringLiteral("the driver refused a well-formed reply (result %1)")
                         .arg(result ? result->result : -1);
            return false;
        }
    }
    if (blocks->size() != expected) {
        *error = QStringLiteral("the driver reported %1 blocks but sent %2").arg(expected).arg(blocks->size());
        return false;
    }
    return true;
}

QStringList formatReadPlan(const QVector<PlanBlock> &blocks, const QVector<AreaRange> &reads,
                           const SessionOptions &options)
{
    QStringList out;
    out << QStringLiteral("read plan: %1 block(s), block size %2%3")
               .arg(blocks.size()).arg(options.blockSize)
               .arg(options.sumFraming ? QStringLiteral(", byte-sum framing") : QString());
    const QString row = QStringLiteral("%1  %2 %3 %4 %5 %6   %7 %8");
    out << row.arg(QStringLiteral("#"), 3)
               .arg(QStringLiteral("area").leftJustified(4))
               .arg(QStringLiteral("elements").leftJustified(17))
               .arg(QStringLiteral("count").leftJustified(11))
               .arg(QStringLiteral("request"), 7)
               .arg(QStringLiteral("reply"), 6)
               .arg(QStringLiteral("opened by").leftJustified(9))
               .arg(QStringLiteral("variables"));
    quint64 sent = 0;
    quint64 back = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const PlanBlock &b = blocks.at(i);
        const bool bits = isBitArea(b.memType);
        const QString elements = QStringLiteral("%1..%2").arg(b.firstElement()).arg(b.address + b.elementCount());
        const QString count = bits ? QStringLiteral("%1 bytes").arg(b.count) : QStringLiteral("%1 words").arg(b.count);
        QStringList served;
        for (const AreaRange &r : reads) {
            if (b.serves(r))
                served << rangeText(r);
        }
        served.removeDuplicates();
        out << row.arg(i + 1, 3)
                   .arg(areaName(b.memType).leftJustified(4))
                   .arg(elements.leftJustified(17))
                   .arg(count.leftJustified(11))
                   .arg(b.requestBytes, 7)
                   .arg(b.replyBytes, 6)
                   .arg(b.text2.leftJustified(9))
                   .arg(served.join(QLatin1Char(' ')));
        sent += static_cast<quint64>(b.requestBytes);
        back += static_cast<quint64>(b.replyBytes);
    }
    out << QStringLiteral("one poll cycle: %1 bytes (%2 out, %3 back), %4 ms on the line at %5 baud, %6 bits per byte")
               .arg(sent + back).arg(sent).arg(back)
               .arg(options.line.settings.transferMs(sent + back), 0, 'f', 1)
               .arg(options.line.settings.baud).arg(options.line.settings.bitsPerChar());
    return out;
}
