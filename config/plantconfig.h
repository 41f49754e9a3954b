// A plant's links as its config file describes them: per link the line, the
// driver's settings and the named variables to poll. The model only; the
// file is read by configparser.h.
#ifndef SNPXCONFIG_PLANTCONFIG_H
#define SNPXCONFIG_PLANTCONFIG_H

#include "gatewayconfig.h"
#include "lineoptions.h"
#include "wordpair.h"

#include <QtCore/QString>
#include <QtCore/QVector>

// How a variable's words (or bits) are read as values.
enum class ValueType {
    UInt16,    // one word, unsigned
    Int16,     // one word, two's complement
    UInt32,    // two words, in the variable's word order
    Int32,
    Float32,   // two words holding an IEEE 754 single
    Bool,      // one bit of a bit area
};

// "uint16", "int16", "uint32", "int32", "float", "bool"; false otherwise.
bool parseValueType(const QString &text, ValueType *type);
QString valueTypeName(ValueType type);
// Elements of the PLC's area one value takes: 2 for the 32-bit types, else 1.
int elementsPerValue(ValueType type);

// Where in the file something was written (1-based), for the error that names it.
struct SourcePlace {
    int line = 0;
    int column = 0;
};

struct VariableConfig {
    QString name;
    int memType = -1;                   // the area's code, as in areaaddress.h
    int address = 1;                    // first element, counting from 1
    int count = 1;                      // values, not words: a float takes two words each
    ValueType type = ValueType::UInt16;
    WordOrder order = WordOrder::LowFirst;
    bool scaled = false;                // value = raw * scale
    double scale = 1.0;
    QString unit;
    bool writable = false;              // a gateway takes writes of it from the broker
    SourcePlace place;

    int elements() const { return count * elementsPerValue(type); }   // elements read from the PLC
};

struct LinkConfig {
    QString name;
    LineOptions line;
    int station = 1;
    bool sumFraming = false;
    int blockSize = 32;
    int retries = 2;
    int replyTimeoutMs = 0;             // 0: from the line's speed
    int intervalMs = 0;
    QVector<VariableConfig> variables;
    SourcePlace place;

    const VariableConfig *variable(const QString &name) const;   // nullptr when there is none
};

struct PlantConfig {
    QVector<LinkConfig> links;
    MqttConfig mqtt;                    // what a gateway needs; poll ignores it
    MetricsConfig metrics;
    const LinkConfig *link(const QString &name) const;           // nullptr when there is none
};

// "the serial port /dev/ttyUSB0", "tcp 10.0.0.5:4001", "rfc2217 ...": the line as the user named it.
QString lineText(const LineOptions &line);
// What makes two links' lines the same one: the device, or the server and port.
QString lineIdentity(const LineOptions &line);

#endif
