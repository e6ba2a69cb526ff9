/*
 * Builds mid() on the low folder by adding one to low().
 */
#include "mid/mid.h"

#include "low/low.h"

int mid() { return low() + 1; }
