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
    return std::make_unique<SerialPortLine>(options.device, options.settings);
}
