#include "line.h"

#include "rfc2217line.h"
#include "serialportline.h"
#include "tcpline.h"

// The backends side by side; the session sees only Line.
std::unique_ptr<Line> makeLine(const LineOptions &options)
{
    switch (options.kind) {
    case LineOptions::Kind::RawTcp: return std::make_unique<TcpLine>(options);
    case LineOptions::Kind::Rfc2217: return std::make_unique<Rfc2217Line>(options);
    case LineOptions::Kind::SerialPort: break;
    }
    Rs485Settings rs485 = options.rs485;
    // An echo is heard only with the receiver on while sending.
    rs485.rxDuringTx = options.echo;
    return std::make_unique<SerialPortLine>(options.device, options.settings, rs485);
}
