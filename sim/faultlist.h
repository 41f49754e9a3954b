// The `--faults` text of `snpx sim` and `snpx poll`: "drop=0.1,corrupt=0.05,reject-attach=1",
// or one rate for every kind: "0.1".
#ifndef SNPXSIM_FAULTLIST_H
#define SNPXSIM_FAULTLIST_H

#include "plcsimulator.h"

#include <QtCore/QString>

// Kinds not named keep their value in *rates. False with a one-line *error on bad input.
bool parseFaultList(const QString &text, FaultRates *rates, QString *error);

#endif
