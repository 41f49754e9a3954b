// A variable's values from the elements read out of the PLC, and the
// elements that write a value: the type, the word order and the scale
// applied one way and the other. Pure.
#ifndef SNPXCONFIG_VARIABLEVALUE_H
#define SNPXCONFIG_VARIABLEVALUE_H

#include "plantconfig.h"

#include <QtCore/QString>
#include <QtCore/QVector>

// `count` values from the variable's elements (missing elements read as 0);
// a bool is 0 or 1; a scaled value is the raw one times the scale.
QVector<double> variableValues(const VariableConfig &variable, const QVector<quint16> &elements);
// A value as shown and logged: "true"/"false" for a bool, an integer as such
// unless scaled, else up to 7 significant digits ("nan", "inf" as they come).
QString valueText(const VariableConfig &variable, double value);

// The elements that write `text`, one value or a comma list of at most
// `count`, from the variable's first element: a bool is 0, 1, true or false;
// a number is divided by the scale, rounded for the integer types and must
// fit the type. False with a one-line *error otherwise.
bool encodeValues(const VariableConfig &variable, const QString &text, QVector<quint16> *elements, QString *error);

#endif
