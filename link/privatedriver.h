// A link's own copy of the driver library. The driver keeps one static object
// per loaded library, so two links in one process each load a private copy of
// the file: a file of its own in a temporary folder, loaded under that name
// (the dynamic loader maps each file once), unloaded and removed with this object.
// Every copy uses the process's one Qt Core.
#ifndef SNPXLINK_PRIVATEDRIVER_H
#define SNPXLINK_PRIVATEDRIVER_H

#include "driverlibrary.h"

#include <QtCore/QTemporaryDir>

#include <memory>

class PrivateDriver {
public:
    PrivateDriver() = default;
    ~PrivateDriver();
    PrivateDriver(const PrivateDriver &) = delete;
    PrivateDriver &operator=(const PrivateDriver &) = delete;

    // Copies `source` and loads the copy. False with *error when the file cannot be
    // copied or the copy does not load as a driver.
    bool load(const QString &source, QString *error);
    const DriverApi &api() const { return library.api(); }
    QString copyPath() const { return library.path(); }

private:
    std::unique_ptr<QTemporaryDir> folder;
    DriverLibrary library;
};

#endif
