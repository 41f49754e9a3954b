// A write's payload from the broker, checked against its variable before
// anything is queued: plain text ("12.5", "true", "1,2,3") or JSON (a number,
// a boolean, an array of them, or an object {"value": ...}). Pure.
#ifndef SNPXGATEWAY_SETPAYLOAD_H
#define SNPXGATEWAY_SETPAYLOAD_H

#include "plantconfig.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

// No write's payload is longer: a variable of many values is written in parts.
constexpr int maxSetPayloadBytes = 4096;

// True with the elements to write from the variable's first one; false with a
// one-line *error: oversized, not a number, wrong type, out of range, too many
// values, or a fraction for an integer.
bool parseSetPayload(const VariableConfig &variable, const QByteArray &payload, QVector<quint16> *elements,
                     QString *error);

#endif
