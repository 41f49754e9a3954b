// A Qt host of one PLC link through snpx::Link: it polls %R1..%R5, writes
// %R5 = 0x1234, and once the write is delivered reads %R5 back and prints
// %R1..%R5 as the link last read them.
//
//   snpx sim --pty                  # prints "pty: /dev/pts/N"
//   qtlinkhost /dev/pts/N
#include <snpx/link.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qtlinkhost SERIAL-PORT\n");
        return 2;
    }
    const snpx::Range polled{snpx::Area::R, 1, 5};

    snpx::Link link;
    snpx::LineConfig line;
    line.device = QString::fromLocal8Bit(argv[1]);   // 19200 baud, 8 data bits, odd parity, 1 stop bit
    link.setLine(line);
    link.setStation(1);
    link.setVariables({polled});

    // Prints %R1..%R5 and ends once the polled values hold the write.
    bool printed = false;
    const auto printWhenPolled = [&] {
        if (printed)
            return true;
        const QVector<quint16> values = link.values(polled);
        if (values.value(4) != 0x1234)
            return false;
        for (int i = 0; i < values.size(); ++i)
            std::printf("%%R%d = %u\n", i + 1, values.at(i));
        printed = true;
        app.exit(0);
        return true;
    };

    QObject::connect(&link, &snpx::Link::stateChanged, [](snpx::Link::State state) {
        std::fprintf(stderr, "link %s\n", qPrintable(snpx::stateName(state)));
    });
    QObject::connect(&link, &snpx::Link::writeFinished, [&](const snpx::WriteResult &result) {
        if (!result.delivered()) {
            std::fprintf(stderr, "write lost: %s\n", qPrintable(result.reason));
            app.exit(1);
            return;
        }
        link.readOnce({snpx::Area::R, 5, 1});
    });
    QObject::connect(&link, &snpx::Link::readFinished, [&](const snpx::ReadResult &result) {
        if (!result.ok || result.values.value(0) != 0x1234) {
            std::fprintf(stderr, "read back: %s\n", result.ok ? "not the value written" : qPrintable(result.reason));
            app.exit(1);
            return;
        }
        // The polled values catch up within a cycle, if they have not already.
        if (!printWhenPolled())
            QObject::connect(&link, &snpx::Link::valuesChanged, printWhenPolled);
    });

    if (!link.open()) {
        std::fprintf(stderr, "cannot open the link: %s\n", qPrintable(link.errorString()));
        return 1;
    }
    link.write(snpx::Area::R, 5, 0x1234);
    QTimer::singleShot(30000, &app, [&] {
        std::fprintf(stderr, "no answer in 30 s: %s\n", qPrintable(link.figures().lastError));
        app.exit(1);
    });
    return app.exec();
}
