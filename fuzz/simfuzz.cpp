// Feeds the simulated PLC whatever arrives on a line, in chunks of any size,
// in both framings and with faults on. Nothing may crash or read past a buffer.
// Half the inputs are recipes for well-formed requests (with a byte here and
// there changed), so that the deeper paths run, not only resynchronisation.
#include "plcsimulator.h"

#include "bcc.h"
#include "sumframe.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr quint8 kSelectors[] = {0x10, 0x12, 0x16, 0x38, 0x14, 0x1E, 0x18, 0x1A, 0x1C, 0x0A, 0x0C, 0x08,
                                 0x46, 0x48, 0x4C, 0x56, 0x4A, 0x54, 0x4E, 0x50, 0x52, 0x00, 0x99};

QByteArray withBcc(QByteArray message)
{
    message.append(char(computeBcc(message.constData(), quint16(message.size()))));
    return message;
}

// Eight recipe bytes make one request.
QByteArray requestFrom(const uint8_t *r, bool sumFraming)
{
    if (sumFraming) {
        PlcVar v;
        v.direction = r[0] & 1;
        v.memType = r[1] % 13;
        v.address = r[2] | (r[3] << 8);
        v.count = r[4] % 130;
        v.data = QByteArray(int(r[5] % 40), char(r[6]));
        return encodeSumFrame(v, v.direction ? v.data : QByteArray());
    }
    QByteArray x(23, '\0');
    x[0] = 0x1B;
    x[1] = 'X';
    x[10] = char(r[0] % 3);
    x[11] = char(kSelectors[r[1] % sizeof kSelectors]);
    x[12] = char(r[2]);
    x[13] = char(r[3] & 0x7F);
    const int count = r[4] % 130;
    x[14] = char(count);
    x[16] = char(r[5]);
    x[18] = 0x17;
    QByteArray out;
    if (r[6] & 1) { // announce and send a text buffer
        x[19] = 'T';
        x[20] = char(2 * count + 8);
        QByteArray text;
        text.append(char(0x1B)).append('T').append(QByteArray(2 * count, char(r[7])));
        text.append(char(0x17)).append(QByteArray(4, '\0'));
        out = withBcc(x) + withBcc(text);
    } else {
        out = withBcc(x);
    }
    if (r[7] % 8 == 0) // now and then one byte off
        out[r[6] % out.size()] = char(out[r[6] % out.size()] ^ 0x20);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    SimOptions options;
    options.sumFraming = data[0] & 1;
    options.seed = data[0];
    if (data[0] & 2)
        options.faults.drop = options.faults.corrupt = options.faults.truncate = options.faults.append = 0.2;
    QByteArray line;
    if (data[0] & 4) {
        for (size_t at = 2; at + 8 <= size; at += 8)
            line += requestFrom(data + at, options.sumFraming);
    } else {
        line = QByteArray(reinterpret_cast<const char *>(data + 2), int(size - 2));
    }
    PlcSimulator simulator(options);
    const int chunk = 1 + data[1] % 64;
    for (int at = 0; at < line.size(); at += chunk) {
        for (const SimReply &reply : simulator.feed(line.mid(at, chunk)))
            if (reply.bytes.isEmpty())
                __builtin_trap(); // a reply the server is told to send has bytes
    }
    return 0;
}
