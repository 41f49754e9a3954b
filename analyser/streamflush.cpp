/*
 * Turns a failed flush or an earlier write error into the system's message.
 */
#include "streamflush.h"

#include <cerrno>
#include <cstring>

QString flushFailure(std::FILE *file)
{
    errno = 0;
    if (std::fflush(file) == 0 && !std::ferror(file))
        return QString();
    // errno can still be 0 when only the stream's error flag tells of the failure.
    return QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
}
