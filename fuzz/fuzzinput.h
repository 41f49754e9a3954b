// The fuzz targets' view of their input: bytes drawn one at a time, zeros
// once it runs out, with helpers for the numbers that break arithmetic.
#ifndef SNPX_FUZZ_FUZZINPUT_H
#define SNPX_FUZZ_FUZZINPUT_H

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int small() { return int(int8_t(byte())); }
    // Mostly small values, sometimes the extremes that break arithmetic.
    int number()
    {
        switch (byte() % 8) {
        case 0: return INT32_MAX;
        case 1: return INT32_MIN;
        case 2: return int(byte()) << 8 | byte();
        case 3: return -int(byte());
        default: return byte();
        }
    }
    QByteArray bytes(int n)
    {
        QByteArray out;
        while (n-- > 0 && !empty())
            out.append(char(byte()));
        return out;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

#endif
