// One fuzz input for the layout engine: a GDL text that loads, with graph
// settings drawn from the input, laid out to the end with the invariant
// checks of every stage, then laid out a second time. Shared by the libFuzzer
// target and the corpus replay test.
//
// Input layout: the first `settings_size` bytes choose graph settings (a
// byte 0 keeps what the text set; see apply_settings), the rest is the text
// (UTF-8 unless a byte-order mark says otherwise). Graphs of more than
// `max_nodes` nodes or `max_edges` edges are not laid out, so that every
// input takes milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "layout/check.h"
#include "layout/check_coords.h"
#include "layout/check_crossings.h"
#include "layout/check_final.h"
#include "layout/driver.h"
#include "support/services.h"

namespace plexa_fuzz {

constexpr size_t settings_size = 16;
constexpr int max_nodes = 200;
constexpr int max_edges = 800;

// Values of the coordinate settings: small ones, the bound of the layout
// driver and beyond, the ends of the int range.
inline int coordinate_value(uint8_t b) {
  static const int values[16] = {0,   1,    2,     3,     5,          7,  10,         16,
                                 40,  1000, 65536, 65537, 2147483647, -1, -2147483647 - 1, 100};
  return values[b % 16];
}

// Values of factors.
inline int count_value(unsigned nibble) {
  static const int values[16] = {0, 1, 2, 3, 4, 5, 10, 20, 50, 100, 1000, 0, 1, 2, 7, 2147483647};
  return values[nibble % 16];
}

// Values of round limits: at most 1000, since rounds up to a limit near the
// int range are what a user asks for there (the layout's time limit is for
// them), not a fault to find.
inline int round_value(unsigned nibble) {
  static const int values[16] = {0, 1, 2, 3, 4, 5, 10, 20, 50, 100, 1000, 0, 1, 2, 7, 300};
  return values[nibble % 16];
}

inline void apply_settings(const uint8_t *s, plexa_graph_attrib *g) {
  if (s[0])
    g->layoutalgorithm = (s[0] - 1) % 15;
  if (s[1])
    g->orientation = (s[1] - 1) % 6;
  if (s[2]) {
    g->manhattan = s[2] & 1;
    g->priority_phase = (s[2] >> 1) & 1;
    g->straight_phase = (s[2] >> 2) & 1;
    g->linear_segments = (s[2] >> 3) & 1;
    g->draw_as_spline = (s[2] >> 4) & 1;
    g->port_sharing = (s[2] >> 5) & 1;
    g->equidistant_y = (s[2] >> 6) & 1;
    g->crossing_phase2 = (s[2] >> 7) & 1;
  }
  if (s[3]) {
    g->fine_tuning = s[3] & 1;
    g->crossing_anchors = (s[3] >> 1) & 1;
    g->s_manhattan = (s[3] >> 2) & 1;
    g->directional_s_manhattan = (s[3] >> 3) & 1;
    g->inport_sharing = (s[3] >> 4) & 1;
    g->outport_sharing = (s[3] >> 5) & 1;
    g->summarize_double_edges = (s[3] >> 6) & 1;
    g->fast_crossing_phase2 = (s[3] >> 7) & 1;
  }
  if (s[4])
    g->node_alignment = s[4] % 3;
  int *coordinates[8] = {&g->xbase,   &g->ybase,   &g->xspace,  &g->yspace,
                         &g->xlspace, &g->xraster, &g->yraster, &g->xlraster};
  for (int i = 0; i < 8; i++)
    if (s[5 + i])
      *coordinates[i] = coordinate_value(s[5 + i]);
  if (s[13]) {
    g->pendel_max = round_value(s[13] & 15);
    g->rubber_max = round_value(s[13] >> 4);
  }
  if (s[14]) {
    g->bend_max = round_value(s[14] & 15);
    g->straight_max = round_value(s[14] >> 4);
    g->cross_max = round_value((s[14] >> 2) & 15);
  }
  if (s[15]) {
    g->downfactor = count_value(s[15] & 15);
    g->upfactor = count_value(s[15] >> 4);
    g->nearfactor = count_value((s[15] >> 2) & 15);
  }
}

// The invariant checks of one stage; a violation stops the program with the
// check's text, so that the fuzzer keeps the input.
inline int check_stage(plexa_context *ctx, int stage, plexa_node *, void *) {
  plexa_vector_char_t *why = plexa_vector_char_new(128);
  if (!why)
    return 0;
  int ok = 1;
  switch (stage) {
  case PLEXA_STAGE_FOLD: ok = plexa_check_fold(ctx, why); break;
  case PLEXA_STAGE_VISIBLE: ok = plexa_check_visible(ctx, why); break;
  case PLEXA_STAGE_LEVELS: ok = plexa_check_levels(ctx, why) && plexa_check_tree(ctx, why); break;
  case PLEXA_STAGE_CROSSINGS: {
    char text[512];
    ok = plexa_check_crossings(ctx, text, sizeof text);
    if (!ok)
      plexa_vector_char_append_cstr(why, text);
    break;
  }
  case PLEXA_STAGE_COORDS: ok = plexa_check_coords(ctx, why); break;
  case PLEXA_STAGE_EDGES: ok = plexa_check_edges(ctx, why); break;
  case PLEXA_STAGE_FULL: ok = plexa_check_final(ctx, why); break;
  default: break;
  }
  if (!ok) {
    std::fprintf(stderr, "layout invariant violated after stage %d: %s\n", stage,
                 plexa_vector_char_cstr(why));
    std::fflush(stderr);
    __builtin_trap();
  }
  plexa_vector_char_delete(why);
  return 1;
}

// Answers 1 when the input was laid out (twice), 0 when it did not load or
// is too large, -1 when the library could not start or a layout failed.
inline int layout_input(const uint8_t *data, size_t size) {
  if (!plexa_init(nullptr, nullptr))
    return -1;
  uint8_t settings[settings_size] = {};
  const size_t taken = size < settings_size ? size : settings_size;
  std::memcpy(settings, data, taken);
  data += taken;
  size -= taken;
  plexa_test::clear_messages();
  plexa_context *ctx = plexa_context_create();
  if (ctx == nullptr)
    return -1;
  int result = 0;
  if (plexa_load_buffer(ctx, "fuzz.gdl", reinterpret_cast<const char *>(data),
                        static_cast<long>(size), PLEXA_ENCODING_UTF8) &&
      ctx->node_count <= max_nodes && plexa_vedge_tp_size(ctx->edges) <= max_edges) {
    apply_settings(settings, ctx->top_graph);
    plexa_layout_observer observer{PLEXA_STAGE_FULL, check_stage, nullptr};
    result = plexa_layout_observed(ctx, &observer) && plexa_layout_observed(ctx, &observer) ? 1 : -1;
  }
  plexa_context_destroy(ctx);
  plexa_test::clear_messages();
  return result;
}

} // namespace plexa_fuzz
