// Successor edges grouped by end (see same_end_groups.h).
#include "layout/same_end_groups.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

plexa_same_end_groups::~plexa_same_end_groups() {
  std::free(entries);
  std::free(of_place);
  std::free(group);
  std::free(first);
}

// The fill loop does not check length, so it must be at least the number of cells in list.
bool plexa_same_end_groups::build(const plexa_adjacency_edge *list, int length) {
  if (length > capacity) {
    std::free(entries);
    std::free(of_place);
    std::free(group);
    std::free(first);
    const size_t n = static_cast<size_t>(length);
    entries = static_cast<entry *>(std::malloc(n * sizeof(entry)));
    of_place = static_cast<int *>(std::malloc(n * sizeof(int)));
    group = static_cast<int *>(std::malloc(n * sizeof(int)));
    first = static_cast<int *>(std::malloc(n * sizeof(int)));
    if (!entries || !of_place || !group || !first) {
      // Zero capacity makes the next build with a positive length free whatever was allocated and
      // try again.
      capacity = 0;
      return false;
    }
    capacity = length;
  }
  count = 0;
  for (const plexa_adjacency_edge *c = list; c; c = c->next, count++)
    entries[count] = entry{c->edge->end, count, c->edge, false};
  std::sort(entries, entries + count, [](const entry &a, const entry &b) {
    if (a.end != b.end)
      return std::less<const plexa_node *>()(a.end, b.end);
    // std::sort is not stable, so place keeps each group in list order.
    return a.place < b.place;
  });
  // Ends A, B, A with A sorting first give of_place 0, 2, 1 and group 0, 0, 2.
  for (int j = 0; j < count; j++) {
    of_place[entries[j].place] = j;
    group[j] = j > 0 && entries[j - 1].end == entries[j].end ? group[j - 1] : j;
    first[j] = j;
  }
  return true;
}

plexa_edge *plexa_same_end_groups::other(int place) {
  const int j = of_place[place], g = group[j];
  int k = first[g];
  // This holds only while the edge at place is not yet marked gone.
  while (entries[k].gone) // stops at j at the latest
    k++;
  // Saving k spares later calls the entries already skipped.
  first[g] = k;
  if (k < j)
    return entries[k].edge;
  return j + 1 < count && group[j + 1] == g ? entries[j + 1].edge : nullptr;
}
