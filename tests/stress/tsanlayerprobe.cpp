// Shows that the QMutex layer works: two threads count under a QMutex
// ("locked") or without one ("unlocked"). Under ThreadSanitizer, with the
// layer, only the unlocked count is a reported race; without the layer the
// locked one is reported too, since Qt's lock is then invisible.
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {
QMutex mutex;
long counter = 0;

void count(bool locked)
{
    for (int i = 0; i < 20000; ++i) {
        if (locked) {
            QMutexLocker lock(&mutex);
            ++counter;
        } else {
            ++counter;
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "locked") != 0 && std::strcmp(argv[1], "unlocked") != 0)) {
        std::fprintf(stderr, "usage: %s locked|unlocked\n", argv[0]);
        return 2;
    }
    const bool locked = std::strcmp(argv[1], "locked") == 0;
    std::thread a(count, locked), b(count, locked);
    a.join();
    b.join();
    std::printf("counted %ld\n", counter);
    return 0;
}
