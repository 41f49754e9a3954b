// Reads a plant's config file (TOML) into a PlantConfig. Every error in the
// file is found in one pass, each with its line and column and what is
// allowed there, so that a user fixes them all at once; a file with errors
// gives no config.
#ifndef SNPXCONFIG_CONFIGPARSER_H
#define SNPXCONFIG_CONFIGPARSER_H

#include "plantconfig.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

struct ConfigError {
    SourcePlace place;
    QString message;
};

// A config file larger than this is no config file.
constexpr qint64 maxConfigBytes = 1024 * 1024;

// True with *config filled when `text` holds no error; otherwise false with
// every error found, in the order of the file. A syntax error stops the
// reading where it is, so it comes alone.
bool parsePlantConfig(const QByteArray &text, PlantConfig *config, QVector<ConfigError> *errors);
// Reads the file at `path` first (a file that does not open or is too large is one error, at 0:0).
bool loadPlantConfig(const QString &path, PlantConfig *config, QVector<ConfigError> *errors);
// "FILE:LINE:COLUMN: message", one per error.
QStringList formatConfigErrors(const QString &path, const QVector<ConfigError> &errors);

#endif
