// Loads the driver shared library at run time and binds its thirteen C
// exports by name. The host knows the driver only through include/snpxdriver.h
// and this table of function pointers; it never links the library.
#ifndef SNPXHOST_DRIVERLIBRARY_H
#define SNPXHOST_DRIVERLIBRARY_H

#include "snpxdriver.h"

#include <QtCore/QLibrary>
#include <QtCore/QString>

// The pointer types come from the header's own declarations, so a change of a
// signature or of the calling convention there changes them too.
struct DriverApi {
    decltype(&::SetComInfo) setComInfo = nullptr;
    decltype(&::RegistCallBackFuncIntf) registCallBackFuncIntf = nullptr;
    decltype(&::FlashLocalRegister) flashLocalRegister = nullptr;
    decltype(&::PLCAddressChangeIntef) plcAddressChangeIntef = nullptr;
    decltype(&::QueryFinishFlag) queryFinishFlag = nullptr;
    decltype(&::ComCommunication) comCommunication = nullptr;
    decltype(&::DataCom) dataCom = nullptr;
    decltype(&::AddListReadVar) addListReadVar = nullptr;
    decltype(&::ReCreatReadVarList) reCreatReadVarList = nullptr;
    decltype(&::AddListWriteVar) addListWriteVar = nullptr;
    decltype(&::AddListOnceReadVar) addListOnceReadVar = nullptr;
    decltype(&::GetRegisterData) getRegisterData = nullptr;
    decltype(&::SetRegisterData) setRegisterData = nullptr;
};

class DriverLibrary {
public:
    DriverLibrary() = default;
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    // The driver's file name on this system: libsnpxdriver.so, or snpxdriver.dll on Windows.
    static QString fileName();
    // That file beside the running executable, or in the lib/ of the
    // tree it is installed in.
    static QString defaultPath();

    // Loads the library and resolves every export. On failure *error names the
    // file, or the first export that is missing, and api() stays unusable.
    bool load(const QString &path, QString *error);
    bool isLoaded() const { return loaded; }
    const DriverApi &api() const { return table; }
    // Unmaps the library: only for a private copy, once nothing it handed out
    // is in use and nothing will call it again.
    void unload();
    QString path() const { return library.fileName(); }

private:
    // The library stays mapped for the life of the process (unless unload() is
    // called): the driver's one object and the Qt handles it gave out must
    // outlive every caller.
    QLibrary library;
    DriverApi table;
    bool loaded = false;
};

#endif
