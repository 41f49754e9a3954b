// Exports only the first three entry points of the driver: a library that
// loads but cannot serve as the driver.
#include "snpxdriver.h"

SNPX_EXPORT ComInfo *SNPX_CALL SetComInfo(ComInfo *info) { return info; }
SNPX_EXPORT int SNPX_CALL RegistCallBackFuncIntf(NotifyCallback, int context) { return context; }
SNPX_EXPORT int SNPX_CALL FlashLocalRegister(int, int, int c) { return c; }
