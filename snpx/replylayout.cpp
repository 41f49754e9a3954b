#include "replylayout.h"

#include "snpxdriver.h"

int readDataLength(int memType, int count)
{
    if (count < 0 || count > snpx::kMaxReadCount)
        return -1;
    if (isBitMemType(memType))
        return count;
    if (isWordMemType(memType))
        return 2 * count;
    return -1;
}
