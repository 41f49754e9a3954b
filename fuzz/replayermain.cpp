// Without libFuzzer: runs the target on files given as arguments, or on a
// fixed number of inputs from a seeded generator, so that the suite keeps the
// target's guarantees checked in every build.
#include <QtCore/QFile>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    // "--runs N" sets how many generated inputs run; any other arguments are input files.
    int runs = 300;
    if (argc == 3 && QByteArray(argv[1]) == "--runs") {
        runs = QByteArray(argv[2]).toInt();
        argc = 1;
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        }
        return 0;
    }
    std::mt19937 generator(20261230);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 2000);
    for (int run = 0; run < runs; ++run) {
        std::vector<uint8_t> input(size_t(length(generator)));
        for (uint8_t &b : input)
            b = uint8_t(byte(generator));
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%d inputs ran\n", runs);
    return 0;
}
