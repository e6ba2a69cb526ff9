// A header of a lower folder whose library this one does not link.
#include "low/low.h"

int midUnlinked() { return low(); }
