// A low folder reaching up to the one that includes it.
#include "low/low.h"
#include "mid/mid.h"

int lowCycle() { return mid(); }
