// snpx: the reference host of the driver library.
#include "toolcommands.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("snpx"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SNPX_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name, so that the command's own name comes first, as in the arguments[0]
    // that runGatewayCommand() expects.
    arguments.removeFirst();
    return runTool(arguments);
}
