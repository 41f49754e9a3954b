// The one file that sees the TOML library, used header-only.
#define TOML_HEADER_ONLY 1
// With exceptions off, toml::parse returns a result that holds either the table or the error,
// which is what parse() tests. With them on it would throw, and there would be no error() to ask.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "tomlinput.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

// Undoes the void pointer that keeps the library's types out of the header. It dereferences
// without a test, so every look-up needs a table from a parsed document; only contains() accepts a
// null handle.
const toml::table &tableOf(const TomlTable &table) { return *static_cast<const toml::table *>(table.handle()); }

std::string keyText(const QString &key) { return key.toStdString(); }

// Null when the key is absent, which the look-ups turn into false without an error. The key is
// taken as one name: "a.b" is not followed into a sub-table.
const toml::node *nodeAt(const TomlTable &table, const QString &key) { return tableOf(table).get(keyText(key)); }

SourcePlace placeOfNode(const toml::node &node)
{
    return SourcePlace{static_cast<int>(node.source().begin.line), static_cast<int>(node.source().begin.column)};
}

// The words complete the "..., not %1" part of the error messages, hence the articles. The default
// takes in the separate date, time and date-time types.
QString typeName(toml::node_type type)
{
    switch (type) {
    case toml::node_type::table: return QStringLiteral("a table");
    case toml::node_type::array: return QStringLiteral("an array");
    case toml::node_type::string: return QStringLiteral("a string");
    case toml::node_type::integer: return QStringLiteral("an integer");
    case toml::node_type::floating_point: return QStringLiteral("a float");
    case toml::node_type::boolean: return QStringLiteral("a boolean");
    default: return QStringLiteral("a date or time");
    }
}

// Goes by the length, since a string_view need not end in a zero byte. The QString is a copy and
// may outlive the document.
QString fromStd(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

} // namespace

struct TomlDocument::Parsed {
    toml::table root;
};

TomlDocument::TomlDocument() = default;
// Defined here, where Parsed is complete: the unique_ptr cannot delete a type that is only
// declared, as it is in the header.
TomlDocument::~TomlDocument() = default;

// The handle is null until a parse has succeeded.
TomlTable TomlDocument::root() const { return TomlTable(parsed ? &parsed->root : nullptr); }

bool TomlTable::contains(const QString &key) const
{
    return node && static_cast<const toml::table *>(node)->contains(keyText(key));
}

// The document is touched only on success, so after a syntax error it still holds what it held
// before. A second success replaces Parsed, and tables taken from the earlier one then dangle.
bool TomlInput::parse(const QByteArray &text, TomlDocument *document)
{
    toml::parse_result result = toml::parse(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (!result) {
        const toml::parse_error &e = result.error();
        error(SourcePlace{static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column)},
              QStringLiteral("not TOML: %1").arg(fromStd(e.description())));
        return false;
    }
    document->parsed = std::make_unique<TomlDocument::Parsed>();
    document->parsed->root = std::move(result).table();
    return true;
}

// Looks at this table's own keys only; each sub-table needs its own call. The error points at the
// key, not at its value.
void TomlInput::checkKeys(const TomlTable &table, const QStringList &allowed, const QString &where)
{
    for (auto &&[key, node] : tableOf(table)) {
        const QString name = fromStd(key.str());
        if (!allowed.contains(name))
            error(SourcePlace{static_cast<int>(key.source().begin.line), static_cast<int>(key.source().begin.column)},
                  QStringLiteral("unknown key '%1' in %2; allowed: %3").arg(name, where, allowed.join(QStringLiteral(", "))));
        (void)node;
    }
}

// Both bounds are inclusive, and *out keeps its old value on false, so a caller can set a default
// first.
bool TomlInput::integer(const TomlTable &table, const QString &key, int min, int max, int *out)
{
    const toml::node *node = nodeAt(table, key);
    if (!node)
        return false;
    // value_exact converts nothing: 5.0 and "5" give no value here. The range is checked in 64
    // bits before the cast to int, otherwise 4294967297 would wrap to 1 and pass as good.
    const auto value = node->value_exact<int64_t>();
    if (!value || *value < min || *value > max) {
        // An integer out of range is quoted, another type is named: for 1..100, 250 gives "not
        // 250" and "5" gives "not a string".
        const QString got = value ? QString::number(*value) : typeName(node->type());
        error(placeOfNode(*node), QStringLiteral("%1: an integer %2..%3, not %4").arg(key).arg(min).arg(max).arg(got));
        return false;
    }
    *out = static_cast<int>(*value);
    return true;
}

bool TomlInput::number(const TomlTable &table, const QString &key, double *out)
{
    const toml::node *node = nodeAt(table, key);
    if (!node)
        return false;
    // Integers count as numbers too, so a key written as 2 reads as 2.0.
    const auto value = node->is_number() ? node->value<double>() : std::optional<double>();
    // TOML has inf and nan as valid floats, so the type check alone would let them through.
    if (!value || !std::isfinite(*value)) {
        error(placeOfNode(*node), QStringLiteral("%1: a finite number, not %2").arg(key, typeName(node->type())));
        return false;
    }
    *out = *value;
    return true;
}

bool TomlInput::string(const TomlTable &table, const QString &key, QString *out)
{
    const toml::node *node = nodeAt(table, key);
    if (!node)
        return false;
    if (!node->is_string()) {
        error(placeOfNode(*node), QStringLiteral("%1: a string, not %2").arg(key, typeName(node->type())));
        return false;
    }
    *out = fromStd(node->as_string()->get());
    return true;
}

bool TomlInput::boolean(const TomlTable &table, const QString &key, bool *out)
{
    const toml::node *node = nodeAt(table, key);
    if (!node)
        return false;
    if (!node->is_boolean()) {
        error(placeOfNode(*node), QStringLiteral("%1: true or false, not %2").arg(key, typeName(node->type())));
        return false;
    }
    *out = node->as_boolean()->get();
    return true;
}

// Absence and a wrong type are settled by string(), so one call records at most one error. The
// comparison is case-sensitive, and the local text keeps a refused word out of *out.
bool TomlInput::choice(const TomlTable &table, const QString &key, const QStringList &allowed, QString *out)
{
    QString text;
    if (!string(table, key, &text))
        return false;
    if (!allowed.contains(text)) {
        error(placeOf(table, key), QStringLiteral("%1 '%2': allowed are %3").arg(key, text, allowed.join(QStringLiteral(", "))));
        return false;
    }
    *out = text;
    return true;
}

// Unlike the other look-ups, this returns true for a value of the wrong type as well, after
// recording the error. False therefore means just that the key is absent. `read` runs before the
// call returns.
bool TomlInput::table(const TomlTable &parent, const QString &key, const QString &where,
                      const std::function<void(const TomlTable &)> &read)
{
    const toml::node *node = nodeAt(parent, key);
    if (!node)
        return false;
    if (const toml::table *t = node->as_table())
        read(TomlTable(t));
    else
        error(placeOfNode(*node), QStringLiteral("%1: a table (%2), not %3").arg(key, where, typeName(node->type())));
    return true;
}

// A wrong entry is reported and left out while the rest are kept: a table, a 5 and a table give
// two tables and one error, so an index in the list may differ from the one in the file. A single
// [key] is a table, not an array, and is an error.
TomlTableList TomlInput::tableList(const TomlTable &parent, const QString &key, const QString &where)
{
    TomlTableList tables;
    const toml::node *node = nodeAt(parent, key);
    if (!node)
        return tables;
    const toml::array *array = node->as_array();
    if (!array) {
        error(placeOfNode(*node), QStringLiteral("%1: tables written %2, not %3").arg(key, where, typeName(node->type())));
        return tables;
    }
    for (const toml::node &element : *array) {
        if (const toml::table *t = element.as_table())
            tables.append(TomlTable(t));
        else
            error(placeOfNode(element), QStringLiteral("%1: each entry a table (%2), not %3").arg(key, where, typeName(element.type())));
    }
    return tables;
}

SourcePlace TomlInput::place(const TomlTable &table) const { return placeOfNode(tableOf(table)); }

// The fallback gives an error about a missing key a place to point at.
SourcePlace TomlInput::placeOf(const TomlTable &table, const QString &key) const
{
    const toml::node *node = nodeAt(table, key);
    return node ? placeOfNode(*node) : place(table);
}

// Only collects; nothing stops here, so one pass over a document can report several errors.
void TomlInput::error(const SourcePlace &place, const QString &message) { found.append(ConfigError{place, message}); }

QVector<ConfigError> TomlInput::errors() const
{
    // Sorts a copy, so `found` stays in the order of recording. The sort is stable: errors at the
    // same place keep that order.
    QVector<ConfigError> sorted = found;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ConfigError &a, const ConfigError &b) {
        return a.place.line != b.place.line ? a.place.line < b.place.line : a.place.column < b.place.column;
    });
    return sorted;
}
