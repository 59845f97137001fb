// A node's successor edges grouped by their end, for the passes that ask of
// every edge of a node whether another edge of its list has the same end.
#pragma once

#include "gdl/records.h"

// A node's successor edges grouped by their end, each group in list order,
// so that the first other edge with an edge's end is found without walking
// the list for every edge (k successors would take about k * k / 2 steps).
// The callers handle a node's edges in list order, and its list loses only
// the edge at hand (summarised away, split or routed through a new node) and
// gains edges at its front that end at new nodes, never at an end of a
// group. So the first
// other edge of the list with the same end is the group's first edge still
// in the list when that one is not the edge at hand (an earlier edge kept),
// and otherwise the group's next edge (not handled yet, so still there).
struct plexa_same_end_groups {
  struct entry {
    const plexa_node *end;
    int place; // in the list as it was when the node's turn came
    plexa_edge *edge;
    bool gone;
  };
  entry *entries = nullptr;
  int *of_place = nullptr; // place -> entry
  int *group = nullptr;    // entry -> first entry of its group
  int *first = nullptr;    // first entry of a group -> its first entry still in the list
  int count = 0, capacity = 0;

  plexa_same_end_groups() = default;
  ~plexa_same_end_groups();
  plexa_same_end_groups(const plexa_same_end_groups &) = delete;
  plexa_same_end_groups &operator=(const plexa_same_end_groups &) = delete;

  // false when out of memory (the caller then walks the list).
  bool build(const plexa_adjacency_edge *list, int length);
  // The first other edge in the list with the end of the edge at `place`.
  plexa_edge *other(int place);
  // The edge at `place` has left the list.
  void gone(int place) { entries[of_place[place]].gone = true; }
};

// Successor lists at least this long are grouped; shorter ones are walked.
constexpr int plexa_same_end_groups_from = 8;
