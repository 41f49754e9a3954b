#include "line.h"

#include "serialportline.h"

std::unique_ptr<Line> makeLine(const LineOptions &options)
{
    // Every line is a serial device for now; other backends are chosen here.
    return std::make_unique<SerialPortLine>(options.device, options.settings);
}
