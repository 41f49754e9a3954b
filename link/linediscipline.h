// The rules that keep a reply with its request. An SNP-X reply carries no
// address and no sequence number, so the host alone makes sure that the
// bytes it hands the driver answer the request it sent: the line is quiet
// before every request, a reply cannot begin before its request could have
// left the wire, and a reply followed by more bytes is in doubt.
#ifndef SNPXLINK_LINEDISCIPLINE_H
#define SNPXLINK_LINEDISCIPLINE_H

#include "exchangerecord.h"
#include "sessionoptions.h"

// The quiet the line must keep before the next request after an exchange
// whose reply timeout was timeoutMs ended without a good reply.
int lateReplyWindowMs(const SessionOptions &options, int timeoutMs);

// The longest a quiet wait goes on while bytes keep coming: then the line is
// babbling, and the next request goes out anyway (paced by this bound).
int quietLimitMs(int windowMs);

// True when a reply whose first byte came at replyStartMs cannot answer a
// request sent from sendStartMs that takes requestWireMs on the wire: the
// PLC cannot answer before it has the whole request.
bool beganBeforeRequestLeft(double sendStartMs, double replyStartMs, double requestWireMs);

// After this exchange the line must go quiet before the next request: it
// ended without a good reply (a late or surplus reply may still be coming).
bool wantsQuietAfter(const ExchangeRecord &record);

#endif
