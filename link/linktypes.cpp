#include "snpx/linktypes.h"

#include "linkconvert.h"

namespace snpx {

bool parseRange(const QString &text, Range *range, QString *error)
{
    AreaRange parsed;
    QString why;
    if (!parseAreaRange(text, &parsed, &why)) {
        if (error)
            *error = why;
        return false;
    }
    *range = rangeOf(parsed);
    return true;
}

QString rangeText(const Range &range) { return ::rangeText(areaRangeOf(range)); }

} // namespace snpx
