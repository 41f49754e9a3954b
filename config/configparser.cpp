/*
 * Builds a PlantConfig from TOML text and gathers the errors on the way instead of stopping at the
 * first. loadPlantConfig reads the file and passes its bytes to parsePlantConfig, which parses the
 * syntax and then lets PlantReader walk the tables. The reader's methods fill plain structs and
 * record problems in one shared TomlInput, so a method returning does not mean its table was good;
 * the error list alone decides at the end. Checks across links run after all links are read, and
 * the [mqtt] and [metrics] tables go to the functions of gatewaysection.h.
 */
#include "configparser.h"

#include "gatewaysection.h"
#include "tomlinput.h"

#include "areaaddress.h"
#include "hostport.h"
#include "linesettings.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

namespace {

// Blocks of a read are at most this long (words, or bytes of a bit area), as for `snpx poll --block-size`.
constexpr int maxBlockSize = 123;
constexpr int maxStation = 255;   // one byte in a byte-sum frame
constexpr int hourMs = 3600000;

// These lists go to checkKeys with the table they belong to. Keep them in step with the keys the
// readers below ask for.
const QStringList topKeys{QStringLiteral("link"), QStringLiteral("mqtt"), QStringLiteral("metrics")};
const QStringList linkKeys{QStringLiteral("name"),       QStringLiteral("line"),       QStringLiteral("station"),
                           QStringLiteral("framing"),    QStringLiteral("block-size"), QStringLiteral("retries"),
                           QStringLiteral("timeout-ms"), QStringLiteral("interval-ms"), QStringLiteral("variable")};
const QStringList lineKeys{QStringLiteral("port"), QStringLiteral("tcp"),       QStringLiteral("rfc2217"),
                           QStringLiteral("baud"), QStringLiteral("parity"),    QStringLiteral("data-bits"),
                           QStringLiteral("stop-bits")};
const QStringList variableKeys{QStringLiteral("name"),  QStringLiteral("address"),    QStringLiteral("count"),
                               QStringLiteral("type"),  QStringLiteral("word-order"), QStringLiteral("scale"),
                               QStringLiteral("unit"),  QStringLiteral("writable")};

// Names are used as `LINK.NAME` on the command line and in the logs.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    // isLetterOrNumber is also true for letters such as 'é' (233), so the test against 128 is what
    // limits names to ASCII.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

// Walks the parsed tables once and fills the config. It holds only a reference to the TomlInput,
// which must outlive it and which carries the errors out.
class PlantReader {
public:
    explicit PlantReader(TomlInput *in) : input(*in) {}

    void read(const TomlTable &top, PlantConfig *config)
    {
        input.checkKeys(top, topKeys, QStringLiteral("the file"));
        const TomlTableList links = input.tableList(top, QStringLiteral("link"), QStringLiteral("[[link]]"));
        // Tests for the key, not for an empty list, so a link entry of the wrong kind is not also
        // called missing. There is no table to point at, hence the place 1:1.
        if (!top.contains(QStringLiteral("link")))
            input.error(SourcePlace{1, 1}, QStringLiteral("no [[link]]: a plant's file names at least one link"));
        for (const TomlTable &table : links)
            config->links.append(readLink(table));
        // Needs the complete list: it compares links with each other and keeps pointers into the
        // vector, which further appends could move.
        checkLinksApart(config->links);
        input.table(top, QStringLiteral("mqtt"), QStringLiteral("[mqtt]"),
                    [&](const TomlTable &t) { readMqttSection(&input, t, &config->mqtt); });
        input.table(top, QStringLiteral("metrics"), QStringLiteral("[metrics]"),
                    [&](const TomlTable &t) { readMetricsSection(&input, t, &config->metrics); });
    }

private:
    // Returns a link even when parts of it were wrong, so that its variables and the links after
    // it are still checked. The result is of use only if no error was recorded.
    LinkConfig readLink(const TomlTable &table)
    {
        LinkConfig link;
        link.place = input.place(table);
        input.checkKeys(table, linkKeys, QStringLiteral("[[link]]"));
        link.name = readName(table, QStringLiteral("[[link]]"));
        input.integer(table, QStringLiteral("station"), 0, maxStation, &link.station);
        input.integer(table, QStringLiteral("block-size"), 1, maxBlockSize, &link.blockSize);
        input.integer(table, QStringLiteral("retries"), 0, 100, &link.retries);
        input.integer(table, QStringLiteral("timeout-ms"), 1, hourMs, &link.replyTimeoutMs);
        input.integer(table, QStringLiteral("interval-ms"), 0, hourMs, &link.intervalMs);
        // Set beforehand, so a link without the key gets "snpx" and sumFraming false.
        QString framing = QStringLiteral("snpx");
        input.choice(table, QStringLiteral("framing"), {QStringLiteral("snpx"), QStringLiteral("byte-sum")}, &framing);
        link.sumFraming = framing == QLatin1String("byte-sum");
        if (!input.table(table, QStringLiteral("line"), QStringLiteral("[link.line]"), [&](const TomlTable &line) {
                readLine(line, &link.line);
            }))
            input.error(link.place, QStringLiteral("link '%1' has no line: add [link.line] with port, tcp or rfc2217")
                                        .arg(link.name));
        // timeout-ms starts at 1, which leaves 0 free to mean a timeout worked out from the line's
        // speed. Only a timeout from the file is marked as exact.
        link.line.exactTimeout = link.replyTimeoutMs > 0;
        const TomlTableList variables =
            input.tableList(table, QStringLiteral("variable"), QStringLiteral("[[link.variable]]"));
        if (!table.contains(QStringLiteral("variable")))
            input.error(link.place, QStringLiteral("link '%1' has no [[link.variable]] to poll").arg(link.name));
        // Maps each name to the place of its first use. A later duplicate does not replace it, so
        // a third "level" is also reported against the first one.
        QHash<QString, SourcePlace> names;
        for (const TomlTable &v : variables) {
            link.variables.append(readVariable(v));
            // The reference holds until the next append, which comes only in the next round of the
            // loop.
            const VariableConfig &added = link.variables.constLast();
            // An empty name was reported by readName; two nameless variables are not duplicates of
            // each other.
            if (added.name.isEmpty())
                continue;
            if (names.contains(added.name))
                input.error(added.place, QStringLiteral("duplicate variable name '%1' in link '%2' (first at line %3)")
                                             .arg(added.name, link.name).arg(names.value(added.name).line));
            else
                names.insert(added.name, added.place);
        }
        return link;
    }

    // A name with bad characters is reported but still returned, so that later messages can quote
    // it and duplicates of it are found.
    QString readName(const TomlTable &table, const QString &where)
    {
        QString name;
        if (!table.contains(QStringLiteral("name"))) {
            input.error(input.place(table), QStringLiteral("%1 has no name").arg(where));
            return name;
        }
        if (input.string(table, QStringLiteral("name"), &name) && !isPlainName(name))
            input.error(input.placeOf(table, QStringLiteral("name")),
                        QStringLiteral("name '%1': allowed are 1..64 letters, digits, '_' and '-'").arg(name));
        return name;
    }

    // Fills in the kind of line, its endpoint and the serial settings. Each of the three address
    // keys is looked at even if several are given, so the errors in all of them show up at once.
    void readLine(const TomlTable &table, LineOptions *line)
    {
        input.checkKeys(table, lineKeys, QStringLiteral("[link.line]"));
        // Counts the keys present, whatever their values: port and tcp together give 2, none gives
        // 0, and both are refused below. Until then a later key simply overwrites the kind set by
        // an earlier one, which does no harm because the error keeps the config from being handed
        // out.
        int kinds = 0;
        QString text;
        for (const QString &key : {QStringLiteral("port"), QStringLiteral("tcp"), QStringLiteral("rfc2217")})
            kinds += int(table.contains(key));
        if (input.string(table, QStringLiteral("port"), &text)) {
            line->kind = LineOptions::Kind::SerialPort;
            line->device = text;
            if (text.isEmpty())
                input.error(input.placeOf(table, QStringLiteral("port")), QStringLiteral("port: a device path such as /dev/ttyUSB0"));
        }
        for (const QString &key : {QStringLiteral("tcp"), QStringLiteral("rfc2217")}) {
            if (!input.string(table, key, &text))
                continue;
            line->kind = key == QLatin1String("tcp") ? LineOptions::Kind::RawTcp : LineOptions::Kind::Rfc2217;
            HostPort server;
            QString why;
            // host and port are set only from an address that parsed. After a failure the reason
            // goes to the error list and checkLinksApart may find the line unnamed.
            if (parseHostPort(text, false, false, &server, &why)) {
                line->host = server.host;
                line->port = server.port;
            } else {
                input.error(input.placeOf(table, key), QStringLiteral("%1: %2").arg(key, why));
            }
        }
        if (kinds != 1)
            input.error(input.place(table), QStringLiteral("[link.line] takes exactly one of port, tcp and rfc2217 (%1 given)")
                                                .arg(kinds));
        LineSettings &s = line->settings;
        input.integer(table, QStringLiteral("baud"), LineLimits::minBaud, LineLimits::maxBaud, &s.baud);
        input.integer(table, QStringLiteral("data-bits"), LineLimits::minDataBits, LineLimits::maxDataBits, &s.dataBits);
        input.integer(table, QStringLiteral("stop-bits"), 1, 2, &s.stopBits);
        // Converted only when a choice was read; otherwise the parity already in the settings
        // stands.
        QString parity;
        if (input.choice(table, QStringLiteral("parity"), {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")},
                         &parity))
            s.parity = parityFromText(parity);
    }

    // The order matters: the address gives the area, the area gives the default type, and type and
    // count together give the space that checkArea measures.
    VariableConfig readVariable(const TomlTable &table)
    {
        VariableConfig v;
        v.place = input.place(table);
        input.checkKeys(table, variableKeys, QStringLiteral("[[link.variable]]"));
        v.name = readName(table, QStringLiteral("[[link.variable]]"));
        const bool placed = readAddress(table, &v);
        input.integer(table, QStringLiteral("count"), 1, 32768, &v.count);
        readType(table, placed, &v);
        // Without a good address there is no area whose capacity could be asked for.
        if (placed)
            checkArea(table, v);
        return v;
    }

    // Returns true only when memType and address were both set. On false, v keeps memType -1, and
    // the callers must not look up an area with it.
    bool readAddress(const TomlTable &table, VariableConfig *v)
    {
        QString text;
        if (!table.contains(QStringLiteral("address"))) {
            input.error(v->place, QStringLiteral("variable '%1' has no address (e.g. address = \"%R1\")").arg(v->name));
            return false;
        }
        if (!input.string(table, QStringLiteral("address"), &text))
            return false;
        AreaRange range;
        QString why;
        // parseAreaRange takes a length after a colon, as in "%R1:10". Here the length has its own
        // key, so that form is turned away before parsing.
        if (text.contains(QLatin1Char(':')))
            why = QStringLiteral("'%1': one element such as %R1; the length goes in count").arg(text);
        else if (!parseAreaRange(text, &range, &why) && why.isEmpty())   // its reason names the address
            why = QStringLiteral("bad address '%1'").arg(text);
        // From here on a non-empty reason stands for failure; the branch above supplies one if the
        // parser gave none.
        if (!why.isEmpty()) {
            input.error(input.placeOf(table, QStringLiteral("address")), why);
            return false;
        }
        v->memType = range.memType;
        v->address = range.address;
        return true;
    }

    // Settles the type first, because the checks of word-order and scale depend on it. `placed`
    // tells whether v->memType may be used.
    void readType(const TomlTable &table, bool placed, VariableConfig *v)
    {
        // With no valid address the area is unknown: the type then starts as uint16.
        const bool bits = placed && isBitArea(v->memType);
        v->type = bits ? ValueType::Bool : ValueType::UInt16;
        QString text;
        const QStringList types{QStringLiteral("uint16"), QStringLiteral("int16"), QStringLiteral("uint32"),
                                QStringLiteral("int32"), QStringLiteral("float"), QStringLiteral("bool")};
        if (input.choice(table, QStringLiteral("type"), types, &text)) {
            parseValueType(text, &v->type);
            // Bit areas and bool must go together. On a word area bits is false, so "bool" makes
            // the two sides differ, while "float" leaves both false and passes. An unplaced
            // variable is skipped, as its area would be a guess and a second error misleading.
            if (placed && bits != (v->type == ValueType::Bool))
                input.error(input.placeOf(table, QStringLiteral("type")),
                            bits ? QStringLiteral("type %1: %2 is a bit area, its values are bool").arg(text, areaName(v->memType))
                                 : QStringLiteral("type bool: %1 holds words; allowed are uint16, int16, uint32, int32 and float")
                                       .arg(areaName(v->memType)));
        }
        // Taken from the final type, so a word-order without a type key is refused too: the
        // defaults uint16 and bool take one element each.
        const bool paired = elementsPerValue(v->type) == 2;
        if (input.choice(table, QStringLiteral("word-order"), {QStringLiteral("low-first"), QStringLiteral("high-first")}, &text)) {
            parseWordOrder(text, &v->order);
            if (!paired)
                input.error(input.placeOf(table, QStringLiteral("word-order")),
                            QStringLiteral("word-order applies to the two-word types uint32, int32 and float, not %1")
                                .arg(valueTypeName(v->type)));
        }
        // scaled records that the file gave a factor, which the value alone cannot tell, since 1.0
        // is also the default. A zero factor would turn every value into 0, and its message wins
        // when the type is bool as well.
        if (input.number(table, QStringLiteral("scale"), &v->scale)) {
            v->scaled = true;
            if (v->type == ValueType::Bool || v->scale == 0)
                input.error(input.placeOf(table, QStringLiteral("scale")),
                            v->scale == 0 ? QStringLiteral("scale: a number other than 0")
                                          : QStringLiteral("scale applies to numbers, not to bool"));
        }
        input.string(table, QStringLiteral("unit"), &v->unit);
        input.boolean(table, QStringLiteral("writable"), &v->writable);
    }

    // Makes sure that the last element read still lies in the area, counting from 1.
    void checkArea(const TomlTable &table, const VariableConfig &v)
    {
        const int capacity = areaCapacity(v.memType);
        // Four floats at address 9 end at 9 - 1 + 4 * 2 = 16, so they take elements 9..16: a
        // capacity of 16 is enough, 15 is not. The sum is done in 64 bits so that a large address
        // cannot overflow it.
        const qint64 last = qint64(v.address) - 1 + qint64(v.count) * elementsPerValue(v.type);
        if (last <= capacity)
            return;
        const QString area = areaName(v.memType);
        // Points at count if the user wrote one, otherwise at the address, since a default count
        // has no place in the file.
        input.error(input.placeOf(table, table.contains(QStringLiteral("count")) ? QStringLiteral("count") : QStringLiteral("address")),
                    QStringLiteral("variable '%1' takes %2%3..%2%4, past the end of %2 (%2%5..%2%6)")
                        .arg(v.name, area).arg(v.address).arg(last).arg(1).arg(capacity));
    }

    // One link per name and one per port: a second would fight the first for the line.
    void checkLinksApart(const QVector<LinkConfig> &links)
    {
        // Both maps hold the first link seen with a name or port, for the message. The pointers
        // lead into `links`, which does not change during this call.
        QHash<QString, const LinkConfig *> names;
        QHash<QString, const LinkConfig *> ports;
        for (const LinkConfig &link : links) {
            if (!link.name.isEmpty()) {
                // value() gives a null pointer for a name not seen yet.
                if (const LinkConfig *first = names.value(link.name))
                    input.error(link.place, QStringLiteral("duplicate link name '%1' (first at line %2)")
                                                .arg(link.name).arg(first->place.line));
                else
                    names.insert(link.name, &link);
            }
            // A line with neither device nor port has nothing to compare, and two of them could
            // otherwise be reported as sharing one. Such links still took part in the name check
            // above.
            const bool named = !link.line.device.isEmpty() || link.line.port != 0;
            if (!named)
                continue;
            // The identity serves as the key, not the text shown to the user: tcp and rfc2217 to
            // the same server and port must collide here.
            const QString identity = lineIdentity(link.line);
            if (const LinkConfig *first = ports.value(identity))
                input.error(link.place, QStringLiteral("links '%1' and '%2' (line %3) both use %4: one link per port")
                                            .arg(link.name, first->name).arg(first->place.line).arg(lineText(link.line)));
            else
                ports.insert(identity, &link);
        }
    }

    TomlInput &input;
};

} // namespace

// *errors is replaced, not appended to, and ends up empty on success. Both pointers must be valid.
bool parsePlantConfig(const QByteArray &text, PlantConfig *config, QVector<ConfigError> *errors)
{
    TomlInput input;
    TomlDocument document;
    if (!input.parse(text, &document)) {
        *errors = input.errors();
        return false;
    }
    // Filled apart from *config, so the caller's config stays as it was when the file has errors.
    PlantConfig read;
    PlantReader(&input).read(document.root(), &read);
    *errors = input.errors();
    if (!errors->isEmpty())
        return false;
    *config = read;
    return true;
}

bool loadPlantConfig(const QString &path, PlantConfig *config, QVector<ConfigError> *errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errors = {ConfigError{{}, QStringLiteral("cannot read: %1").arg(file.errorString())}};
        return false;
    }
    // One byte more than allowed is asked for: a file of exactly 1048576 bytes passes, while a
    // larger one shows itself without being read whole.
    const QByteArray text = file.read(maxConfigBytes + 1);
    if (text.size() > maxConfigBytes) {
        *errors = {ConfigError{{}, QStringLiteral("over %1 bytes: no config file").arg(maxConfigBytes)}};
        return false;
    }
    return parsePlantConfig(text, config, errors);
}

// Errors about the file itself carry a default place and print as "plant.toml:0:0: cannot read:
// ...".
QStringList formatConfigErrors(const QString &path, const QVector<ConfigError> &errors)
{
    QStringList lines;
    for (const ConfigError &e : errors)
        lines << QStringLiteral("%1:%2:%3: %4").arg(path).arg(e.place.line).arg(e.place.column).arg(e.message);
    return lines;
}
