/*
 * Defines high() as a constant 3, including only its own header.
 */
#include "high/high.h"

int high() { return 3; }
