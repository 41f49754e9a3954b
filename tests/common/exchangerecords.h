// Exchange records that the link's figures and the command line's trace are both tested on.
#ifndef TESTS_EXCHANGERECORDS_H
#define TESTS_EXCHANGERECORDS_H

#include "exchangerecord.h"

// A request whose write failed: it never reached the line.
inline ExchangeRecord notSentRecord()
{
    ExchangeRecord record;
    record.sent = QByteArray::fromHex("1B58000000");
    record.outcome = ExchangeOutcome::NotSent;
    record.result = ResultRetrying;
    record.error = QStringLiteral("write failed: Input/output error");
    return record;
}

#endif
