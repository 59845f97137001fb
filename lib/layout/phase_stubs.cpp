// Weak stand-ins for layout phases that are not written yet (see phases.h).
// Each answers 1 and leaves the graph as the earlier phases left it. Delete a
// stand-in when its phase is written.
#include "layout/phases.h"

#define PLEXA_PHASE_STUB __attribute__((weak))

PLEXA_PHASE_STUB int plexa_tree_layout(plexa_context *) { return 1; }
PLEXA_PHASE_STUB int plexa_forcedir_layout(plexa_context *) { return 1; }
PLEXA_PHASE_STUB int plexa_prepare_drawing(plexa_node **, plexa_node **, plexa_node *,
                                           int *has_wrapped_nodes, plexa_graph_attrib *,
                                           plexa_context *) {
  *has_wrapped_nodes = 0;
  return 1;
}
