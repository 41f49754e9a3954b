// Whether a link of a re-read config differs from the one running: any
// setting of its line, its driver or its variables. Pure.
#ifndef SNPXGATEWAY_LINKCHANGE_H
#define SNPXGATEWAY_LINKCHANGE_H

#include "plantconfig.h"

bool sameLink(const LinkConfig &a, const LinkConfig &b);

#endif
