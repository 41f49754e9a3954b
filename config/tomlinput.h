// The TOML reader under the config parser: the document, its tables and the
// typed look-ups, each of which records an error (with the line and column
// of what is wrong and what is allowed) instead of failing. It keeps the
// TOML library out of every other file.
#ifndef SNPXCONFIG_TOMLINPUT_H
#define SNPXCONFIG_TOMLINPUT_H

#include "configparser.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <functional>
#include <memory>

// A table of a parsed document; valid while its TomlDocument lives.
class TomlTable {
public:
    explicit TomlTable(const void *table = nullptr) : node(table) {}
    bool contains(const QString &key) const;
    const void *handle() const { return node; }

private:
    const void *node;
};
using TomlTableList = QVector<TomlTable>;

class TomlDocument {
public:
    TomlDocument();
    ~TomlDocument();
    TomlTable root() const;

private:
    friend class TomlInput;
    struct Parsed;
    std::unique_ptr<Parsed> parsed;
};

class TomlInput {
public:
    // False, with the syntax error recorded, when `text` is no TOML.
    bool parse(const QByteArray &text, TomlDocument *document);

    // An error for every key of `table` not in `allowed`; `where` names the table.
    void checkKeys(const TomlTable &table, const QStringList &allowed, const QString &where);
    // The look-ups: true with *out set when `key` is there with a good value;
    // false when it is absent (nothing recorded) or wrong (an error recorded).
    bool integer(const TomlTable &table, const QString &key, int min, int max, int *out);
    bool number(const TomlTable &table, const QString &key, double *out);
    bool string(const TomlTable &table, const QString &key, QString *out);
    bool boolean(const TomlTable &table, const QString &key, bool *out);
    bool choice(const TomlTable &table, const QString &key, const QStringList &allowed, QString *out);
    // Calls `read` with the sub-table at `key`; true when the key is there at all.
    bool table(const TomlTable &table, const QString &key, const QString &where,
               const std::function<void(const TomlTable &)> &read);
    // The tables of an array of tables ([[key]]); none when absent or not such an array.
    TomlTableList tableList(const TomlTable &table, const QString &key, const QString &where);

    SourcePlace place(const TomlTable &table) const;
    // Where the value of `key` was written, or the table when it is absent.
    SourcePlace placeOf(const TomlTable &table, const QString &key) const;
    void error(const SourcePlace &place, const QString &message);
    // In the order of the file.
    QVector<ConfigError> errors() const;

private:
    QVector<ConfigError> found;
};

#endif
