// A low folder reaching up to a header of the top one.
#include "low/low.h"
#include "high/high.h"

int lowUp() { return high(); }
