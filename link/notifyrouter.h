// The driver calls one plain function for a finished one-shot read, with the
// host handle of its link record as the only context. Each link takes a handle
// of its own here and gets the calls made with it.
#ifndef SNPXLINK_NOTIFYROUTER_H
#define SNPXLINK_NOTIFYROUTER_H

#include "snpxdriver.h"

#include <functional>

// (hostId0, hostId1, outcome). Runs on the link's communication thread with the
// driver's list lock held: it may only note the call, never call the driver.
using NotifySink = std::function<void(int, int, int)>;

// A handle no other live link has, and the calls made with it go to `sink`.
int attachNotifySink(NotifySink sink);
// After this returns the sink is not called again.
void detachNotifySink(int handle);
// The function to register with the driver.
void SNPX_CALL routeNotification(int handle, int hostId0, int hostId1, int outcome);

#endif
