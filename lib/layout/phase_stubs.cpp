// Weak stand-ins for layout phases that are not written yet (see phases.h).
// Each answers 1 and leaves the graph as the earlier phases left it. Delete a
// stand-in when its phase is written.
#include "layout/phases.h"

#define PLEXA_PHASE_STUB __attribute__((weak))

