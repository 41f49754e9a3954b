// Output files that must not lose their content silently (a full disk): what was written to
// a stream is put on disk, and a failure is told once, with the system's reason.
#ifndef SNPXHOST_STREAMFLUSH_H
#define SNPXHOST_STREAMFLUSH_H

#include <QtCore/QString>

#include <cstdio>

// Flushes `file`; empty when everything written so far reached it, else why not.
QString flushFailure(std::FILE *file);

#endif
