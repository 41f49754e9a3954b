/*
 * Holds the lookups and text forms of the plant model: type names in both directions, links and
 * variables by name, and a line as shown to users or as compared with other lines.
 */
#include "plantconfig.h"

namespace {

// Serves parsing and printing alike, so the two cannot drift apart. A new type needs a row here,
// its size in elementsPerValue and its name in the config reader's list of types.
const struct {
    const char *name;
    ValueType type;
} typeNames[] = {
    {"uint16", ValueType::UInt16}, {"int16", ValueType::Int16}, {"uint32", ValueType::UInt32},
    {"int32", ValueType::Int32},   {"float", ValueType::Float32}, {"bool", ValueType::Bool},
};

} // namespace

// The match is exact, including case; *type is left alone when nothing matches.
bool parseValueType(const QString &text, ValueType *type)
{
    for (const auto &n : typeNames) {
        if (text == QLatin1String(n.name)) {
            *type = n.type;
            return true;
        }
    }
    return false;
}

QString valueTypeName(ValueType type)
{
    for (const auto &n : typeNames)
        if (n.type == type)
            return QLatin1String(n.name);
    return QString();
}

int elementsPerValue(ValueType type)
{
    return type == ValueType::UInt32 || type == ValueType::Int32 || type == ValueType::Float32 ? 2 : 1;
}

// The pointer leads into `variables` and is good only until that vector changes.
const VariableConfig *LinkConfig::variable(const QString &wanted) const
{
    for (const VariableConfig &v : variables)
        if (v.name == wanted)
            return &v;
    return nullptr;
}

const LinkConfig *PlantConfig::link(const QString &wanted) const
{
    for (const LinkConfig &l : links)
        if (l.name == wanted)
            return &l;
    return nullptr;
}

QString lineText(const LineOptions &line)
{
    switch (line.kind) {
    case LineOptions::Kind::RawTcp: return QStringLiteral("tcp %1:%2").arg(line.host).arg(line.port);
    case LineOptions::Kind::Rfc2217: return QStringLiteral("rfc2217 %1:%2").arg(line.host).arg(line.port);
    default: return line.device;
    }
}

// Compares as text: tcp and rfc2217 to "PLC-Gw" port 4001 both give "net plc-gw:4001". Host names
// ignore case, device paths may not, so only the host is lowered.
QString lineIdentity(const LineOptions &line)
{
    // Raw TCP and RFC 2217 on one server port are still one port.
    if (line.kind == LineOptions::Kind::SerialPort)
        return QStringLiteral("port ") + line.device;
    return QStringLiteral("net %1:%2").arg(line.host.toLower()).arg(line.port);
}
