#include "driverlibrary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

template <typename Pointer>
bool bind(QLibrary &library, const char *name, Pointer *slot, QString *error)
{
    const QFunctionPointer found = library.resolve(name);
    if (!found) {
        *error = QStringLiteral("driver library '%1' lacks the export '%2'")
                     .arg(library.fileName(), QLatin1String(name));
        return false;
    }
    *slot = reinterpret_cast<Pointer>(found);
    return true;
}

} // namespace

QString DriverLibrary::fileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("snpxdriver.dll");
#else
    return QStringLiteral("libsnpxdriver.so");
#endif
}

QString DriverLibrary::defaultPath()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    const QString beside = QDir(dir).filePath(fileName());
#if defined(SNPX_LIBRARY_FROM_BINDIR) && !defined(Q_OS_WIN)
    // Installed, the tool sits in bin/ and the library in lib/ (on Windows both in bin/).
    const QString installed = QDir::cleanPath(QDir(dir).filePath(QStringLiteral(SNPX_LIBRARY_FROM_BINDIR "/") + fileName()));
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
#endif
    return beside;
}

bool DriverLibrary::load(const QString &path, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    loaded = false;
    table = DriverApi();
    if (path.isEmpty()) {
        *error = QStringLiteral("no driver library given");
        return false;
    }
    // QLibrary tries other names too (libNAME.so), and its message names the last it tried.
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("cannot load driver library '%1': no such file").arg(path);
        return false;
    }
    library.setFileName(QFileInfo(path).absoluteFilePath());
    if (!library.load()) {
        *error = QStringLiteral("cannot load driver library '%1': %2").arg(path, library.errorString());
        return false;
    }
    DriverApi bound;
    const bool ok = bind(library, "SetComInfo", &bound.setComInfo, error)
        && bind(library, "RegistCallBackFuncIntf", &bound.registCallBackFuncIntf, error)
        && bind(library, "FlashLocalRegister", &bound.flashLocalRegister, error)
        && bind(library, "PLCAddressChangeIntef", &bound.plcAddressChangeIntef, error)
        && bind(library, "QueryFinishFlag", &bound.queryFinishFlag, error)
        && bind(library, "ComCommunication", &bound.comCommunication, error)
        && bind(library, "DataCom", &bound.dataCom, error)
        && bind(library, "AddListReadVar", &bound.addListReadVar, error)
        && bind(library, "ReCreatReadVarList", &bound.reCreatReadVarList, error)
        && bind(library, "AddListWriteVar", &bound.addListWriteVar, error)
        && bind(library, "AddListOnceReadVar", &bound.addListOnceReadVar, error)
        && bind(library, "GetRegisterData", &bound.getRegisterData, error)
        && bind(library, "SetRegisterData", &bound.setRegisterData, error);
    if (!ok)
        return false;
    table = bound;
    loaded = true;
    return true;
}

void DriverLibrary::unload()
{
    if (library.isLoaded())
        library.unload();
    table = DriverApi();
    loaded = false;
}
