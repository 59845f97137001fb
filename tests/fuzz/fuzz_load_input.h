// One fuzz input for loading: the reader, graph building and the viewer's
// queries over the result. Shared by the libFuzzer target and the corpus
// replay test.
//
// Input layout as for the reader's target: the first byte selects the
// default text encoding (its value mod 7, plexa_text_encoding; a byte-order
// mark in the text still decides); the remaining bytes are the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/fold_requests.h"
#include "support/services.h"

namespace plexa_fuzz {

// Reads every field the viewer reads after a load, so that a bad pointer or
// an index outside a table shows up under the sanitizers.
inline unsigned walk_loaded_graph(plexa_context *ctx) {
  unsigned sum = 0;
  auto node_sum = [&](plexa_node *n) {
    sum += static_cast<unsigned>(plexa_resolve_color(n->color, ctx));
    sum += static_cast<unsigned>(plexa_resolve_color(n->text_color, ctx));
    sum += static_cast<unsigned>(plexa_resolve_color(n->border_color, ctx));
    sum += static_cast<unsigned>(plexa_graph_orientation(n, ctx));
    sum += static_cast<unsigned>(plexa_node_min_hidden_edge_class(n, ctx));
    const plexa_node_attrib *a = n->node_attributes;
    for (const char *t : {a->title, a->label, a->info[0], a->info[1], a->info[2]})
      for (const char *p = t; p && *p; p++)
        sum += static_cast<unsigned char>(*p);
    if (a->decoration >= 0)
      for (int i = a->decoration;; i++) {
        const plexa_deco_cmd *c = plexa_vdecocmd_get_ptr(ctx->decorations, i);
        if (!c || c->code == PLEXA_DECO_END)
          break;
        sum += static_cast<unsigned>(c->code);
      }
    if (n->graph_attributes)
      for (plexa_node_list *m = n->graph_attributes->members; m; m = m->next)
        sum += static_cast<unsigned>(m->node->reference_number);
  };
  for (plexa_node *n = ctx->node_list; n; n = n->next)
    node_sum(n);
  for (plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
    node_sum(n);
  for (int i = 0; i < plexa_vedge_tp_size(ctx->edges); i++) {
    plexa_edge *e = plexa_vedge_tp_get(ctx->edges, i);
    sum += static_cast<unsigned>(e->start->reference_number + e->end->reference_number);
    sum += static_cast<unsigned>(plexa_resolve_color(e->color, ctx));
    if (e->edge_class < 1 || e->edge_class > ctx->class_count)
      __builtin_trap(); // the class tables must cover every edge
    sum += static_cast<unsigned>(ctx->hidden_edge_classes[e->edge_class - 1]);
  }
  for (int i = 0; i < plexa_vfolding_size(ctx->foldings); i++)
    for (plexa_node_list *c = plexa_vfolding_get_ptr(ctx->foldings, i)->start_nodes; c; c = c->next)
      sum += static_cast<unsigned>(c->node->reference_number);
  // Show everything once, then ask for the node to centre on.
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    n->visible_fold = 1;
    n->visible_edge = 1;
  }
  if (plexa_node *f = plexa_focus_node(nullptr, ctx))
    sum += static_cast<unsigned>(f->reference_number);
  return sum;
}

// Answers the load result (1 built, 0 rejected), -1 when the library could
// not start or no context could be made.
inline int load_input(const uint8_t *data, size_t size) {
  if (!plexa_init(nullptr, nullptr))
    return -1;
  plexa_test::clear_messages();
  plexa_context *ctx = plexa_context_create();
  if (ctx == nullptr)
    return -1;
  int encoding = PLEXA_ENCODING_UTF8;
  if (size > 0) {
    encoding = data[0] % 7;
    ++data;
    --size;
  }
  const int ok = plexa_load_buffer(ctx, "fuzz.gdl", reinterpret_cast<const char *>(data), size,
                                   encoding);
  if (ok) {
    volatile unsigned sink = walk_loaded_graph(ctx);
    (void)sink;
  }
  plexa_context_destroy(ctx);
  plexa_test::clear_messages();
  return ok;
}

} // namespace plexa_fuzz
