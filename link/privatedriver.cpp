#include "privatedriver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

PrivateDriver::~PrivateDriver()
{
    // The link is gone: nothing will call this copy again. The folder goes after it.
    library.unload();
}

bool PrivateDriver::load(const QString &source, QString *error)
{
    if (!QFileInfo::exists(source)) {
        *error = QStringLiteral("cannot load driver library '%1': no such file").arg(source);
        return false;
    }
    folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("snpxlink-XXXXXX")));
    if (!folder->isValid()) {
        *error = QStringLiteral("cannot make a folder for the link's copy of the driver: %1").arg(folder->errorString());
        return false;
    }
    const QString copy = folder->filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, copy)) {
        *error = QStringLiteral("cannot copy driver library '%1' to '%2'").arg(source, copy);
        return false;
    }
    return library.load(copy, error);
}
