// Generated call graphs, shared by the benchmarks that open them: the
// pipeline benchmark (library only) and the document benchmark (through a
// document and its worker). The same seed gives the same text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace call_graphs {

struct generator {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // 0 <= answer < n, for n > 0.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // a <= answer <= b.
  int between(int a, int b) { return a + below(b - a + 1); }
  // 0 <= answer < 1, in steps of 2^-24.
  float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }
};

template <typename... T> void append(std::string &text, const char *format, T... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  if (n > 0)
    text.append(line, static_cast<size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
}

// A call graph as a compiler's dump of a large program shows it: functions
// in ten call depths, the deeper ones more numerous, grouped in modules of
// 40, the last 2% small utilities that everybody calls. A call repeats an
// earlier call (same caller, same callee) four times in ten, and one in 70
// is a recursive call of the function itself. The others go to a function
// near the caller's place one depth down (48%), two to nine depths down
// (16%, long edges), to a utility (14%, long edges), to the caller's own
// depth (10%), one to three depths up (6%, callbacks that close cycles) or
// anywhere (6%). The deepest depth calls only utilities (and itself). Not
// cyclic: every call that would go back to an earlier function is turned
// round, so only the recursive calls make cycles. extra_attributes are
// added to the graph's attributes.
inline std::string call_graph_text(int functions, int calls, bool cyclic, uint64_t seed,
                                   const std::string &extra_attributes = "") {
  generator rnd{seed};
  constexpr int depths = 10;
  // Depth d holds the functions f with depth_start[d] <= f < depth_start[d + 1]:
  // f's depth is floor(depths * sqrt(f / functions)).
  int depth_start[depths + 1];
  for (int d = 0; d <= depths; d++)
    depth_start[d] = static_cast<int>(static_cast<long long>(functions) * d * d / (depths * depths));
  auto depth_of = [&](int f) {
    int d = 0;
    while (d + 1 < depths && f >= depth_start[d + 1])
      d++;
    return d;
  };
  auto near_in = [&](int f, int d) {
    const int from = depth_of(f);
    const int size = std::max(1, depth_start[d + 1] - depth_start[d]);
    const int from_size = std::max(1, depth_start[from + 1] - depth_start[from]);
    const long place = static_cast<long>(f - depth_start[from]) * size / from_size + rnd.between(-30, 30);
    return depth_start[d] + static_cast<int>(std::clamp(place, 0L, static_cast<long>(size) - 1));
  };
  const int utilities = std::max(1, functions / 50);

  std::string text;
  text.reserve(static_cast<size_t>(functions) * 60 + static_cast<size_t>(calls) * 44 + 256);
  append(text,
         "graph: {\n  title: \"call graph %d\"\n  node.shape: box\n  node.color: lightyellow\n"
         "  edge.color: darkgrey\n",
         functions);
  text += extra_attributes;
  for (int f = 0; f < functions; f++)
    append(text, "  node: { title: \"f%d\" label: \"m%d::fn_%d()\" }\n", f, f / 40, f);

  std::vector<std::pair<int, int>> written;
  written.reserve(static_cast<size_t>(calls));
  while (static_cast<int>(written.size()) < calls) {
    int from, to;
    const int repeat = rnd.below(100);
    if (repeat < 40 && !written.empty()) {
      const auto &earlier = written[static_cast<size_t>(rnd.below(static_cast<int>(written.size())))];
      from = earlier.first;
      to = earlier.second;
    } else if (rnd.below(70) == 0) {
      from = to = rnd.below(functions);
    } else {
      const int kind = rnd.below(100);
      // The functions of the deepest depth call nobody but the utilities.
      from = rnd.below(kind < 78 ? depth_start[depths - 1] : functions - utilities);
      const int d = depth_of(from);
      if (kind < 48)
        to = near_in(from, d + 1);
      else if (kind < 64)
        to = near_in(from, std::min(depths - 1, d + rnd.between(2, depths - 1)));
      else if (kind < 78)
        to = functions - utilities + rnd.below(utilities);
      else if (kind < 88)
        to = near_in(from, d);
      else if (kind < 94)
        to = near_in(from, std::max(0, d - rnd.between(1, 3)));
      else
        to = rnd.below(functions);
      // Without cycles every call goes to a later function (a deeper one, or
      // one further on in the same depth).
      if (!cyclic && to < from)
        std::swap(from, to);
    }
    written.push_back({from, to});
    append(text, "  edge: { source: \"f%d\" target: \"f%d\" }\n", from, to);
  }
  text += "}\n";
  return text;
}

} // namespace call_graphs
