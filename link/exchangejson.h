// One exchange as a line of the poll's JSON log, and back: what `snpx report`
// needs to draw it (its bytes, its times, how it ended and what the driver said).
#ifndef SNPXHOST_EXCHANGEJSON_H
#define SNPXHOST_EXCHANGEJSON_H

#include "exchangerecord.h"

#include <QtCore/QJsonObject>

// {"sent": "1B58...", "received": "1B52...", "attach": false, "replyLength": 24,
//  "discarded": 0, "sendStartMs": .., "sendEndMs": .., "replyStartMs": .., "replyEndMs": ..,
//  "outcome": "good", "result": 1}; times in ms on the session's clock, to the microsecond.
QJsonObject exchangeJson(const ExchangeRecord &record);

// The record of an object exchangeJson made; false when a field is missing or of
// another type, or the outcome is not one of outcomeName()'s.
bool exchangeFromJson(const QJsonObject &object, ExchangeRecord *record);

// The outcome outcomeName() names; false for any other text.
bool outcomeFromName(const QString &name, ExchangeOutcome *outcome);

#endif
