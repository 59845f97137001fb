#pragma once
// A generator of GDL test graphs for the layout tests: the same options give
// the same text on every machine (its own random numbers, no library code).
//
// Shapes:
//   dag     random edges from lower to higher node numbers, many of them
//           jumping several layers (long edges), a few parallel edges
//   cyclic  random edges in both directions, self-loops, short cycles
//   tree    a deep tree (a long spine with short side branches)
//   nested  subgraphs nested several deep, each in a random state
//           (unfolded, boxed, folded, wrapped, clustered), with edges
//           between any nodes and to subgraphs
// Every shape can add labels, near edges, bent near edges, anchors, back
// edges, given levels, edge classes (one of them hidden), priorities,
// regions and the graph options that change the level phase's path.

#include <cstdint>
#include <string>
#include <vector>

namespace plexa_gen {

enum class shape { dag, cyclic, tree, nested };

struct options {
  shape kind = shape::dag;
  uint64_t seed = 1;
  int nodes = 40;
  int edges = 80;
  int algorithm = 0; // 0..14, written as the GDL keyword
  bool labels = false;       // edge labels with displayedgelabels
  bool late_labels = false;  // lateedgelabels (with labels)
  bool near_edges = false;   // near, bent near and left/right near edges
  bool anchors = false;      // anchored edges
  bool back_edges = false;   // backedge entries
  bool given_levels = false; // level attributes on some nodes, maxlevel too
  bool classes = false;      // edge classes 1..3, class 3 hidden
  bool port_sharing = false;
  bool summarize = false;
  bool hide_singles = false;
  bool regions = false; // region entries and folding attributes
  bool no_near_edges = false;
  bool no_fine_tuning = false;
};

inline const char *algorithm_keyword(int algorithm) {
  static const char *const names[] = {
      "normal",       "minbackward", "dfs",         "maxdegree", "maxindegree",
      "maxoutdegree", "mindepthslow", "mindepth",   "mindegree", "minindegree",
      "minoutdegree", "maxdepthslow", "maxdepth",   "tree",      "forcedir"};
  return algorithm >= 0 && algorithm <= 14 ? names[algorithm] : "normal";
}

class generator {
public:
  explicit generator(const options &o) : opt_(o), state_(o.seed * 0x9e3779b97f4a7c15ull + 1) {}

  std::string text() {
    out_.clear();
    out_ += "graph: { title: \"gen\"\n";
    out_ += "  layoutalgorithm: ";
    out_ += algorithm_keyword(opt_.algorithm);
    out_ += "\n";
    if (opt_.labels)
      out_ += "  displayedgelabels: yes\n";
    if (opt_.late_labels)
      out_ += "  lateedgelabels: yes\n";
    if (opt_.port_sharing)
      out_ += "  portsharing: yes\n";
    if (opt_.summarize)
      out_ += "  summarizeedges: yes\n";
    if (opt_.hide_singles)
      out_ += "  hidesingles: yes\n";
    if (opt_.no_near_edges)
      out_ += "  nearedges: no\n";
    if (opt_.no_fine_tuning)
      out_ += "  finetuning: no\n";
    if (opt_.classes)
      out_ += "  hidden: 3\n";
    titles_.clear();
    subgraphs_.clear();
    switch (opt_.kind) {
    case shape::dag: flat_nodes(); dag_edges(); break;
    case shape::cyclic: flat_nodes(); cyclic_edges(); break;
    case shape::tree: flat_nodes(); tree_edges(); break;
    case shape::nested: nested_nodes(); nested_edges(); break;
    }
    extras();
    out_ += "}\n";
    return out_;
  }

private:
  uint64_t next() {
    // splitmix64
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint64_t>(n)) : 0; }
  bool chance(int percent) { return below(100) < percent; }

  std::string node_title(int i) const { return "n" + std::to_string(i); }

  void node(int i, int indent) {
    out_ += std::string(static_cast<size_t>(indent), ' ');
    out_ += "node: { title: \"" + node_title(i) + "\"";
    if (opt_.given_levels && chance(8)) {
      if (chance(15))
        out_ += " level: maxlevel";
      else
        out_ += " level: " + std::to_string(below(opt_.nodes / 3 + 2));
    }
    if (opt_.regions && chance(3))
      out_ += " folding: " + std::to_string(1 + below(2));
    out_ += " }\n";
    titles_.push_back(node_title(i));
  }

  void flat_nodes() {
    for (int i = 0; i < opt_.nodes; i++)
      node(i, 2);
  }

  void edge(const std::string &kind, const std::string &s, const std::string &t) {
    out_ += "  " + kind + ": { source: \"" + s + "\" target: \"" + t + "\"";
    if (opt_.labels && chance(30))
      out_ += " label: \"l" + std::to_string(below(1000)) + "\"";
    if (opt_.classes && chance(40))
      out_ += " class: " + std::to_string(1 + below(3));
    if (chance(15))
      out_ += " priority: " + std::to_string(below(5));
    if (opt_.anchors && kind == "edge" && chance(10))
      out_ += " anchor: " + std::to_string(1 + below(3));
    if (chance(5))
      out_ += " color: " + std::to_string(below(32));
    out_ += " }\n";
  }

  void dag_edges() {
    int n = opt_.nodes;
    for (int k = 0; k < opt_.edges && n > 1; k++) {
      int a = below(n - 1);
      int span = chance(40) ? 1 + below(n / 4 + 1) : 1 + below(3);
      int b = a + span < n ? a + span : n - 1;
      edge("edge", node_title(a), node_title(b));
      if (chance(5))
        edge("edge", node_title(a), node_title(b)); // a parallel edge
    }
  }

  void cyclic_edges() {
    int n = opt_.nodes;
    for (int k = 0; k < opt_.edges; k++) {
      int a = below(n), b = below(n);
      if (chance(5))
        b = a; // a self-loop
      edge("edge", node_title(a), node_title(b));
    }
    for (int k = 0; k + 2 < n && k < 6; k++) {
      int a = below(n - 2);
      edge("edge", node_title(a + 1), node_title(a));
    }
  }

  void tree_edges() {
    int n = opt_.nodes;
    // A long spine with side branches: node i hangs below i - 1 or a node
    // shortly before it.
    for (int i = 1; i < n; i++) {
      int parent = chance(70) ? i - 1 : i - 1 - below(i < 5 ? i : 5);
      edge("edge", node_title(parent), node_title(i));
    }
  }

  // Subgraphs nested up to four deep; every node belongs to one of them or
  // to the top graph.
  void nested_nodes() {
    static const char *const states[] = {"unfolded", "boxed", "folded", "wrapped", "clustered"};
    int i = 0;
    int sub = 0;
    nest(i, sub, 0, 2, states);
    while (i < opt_.nodes)
      node(i++, 2);
  }

  void nest(int &i, int &sub, int depth, int indent, const char *const states[]) {
    int groups = depth == 0 ? 4 : 1 + below(3);
    for (int g = 0; g < groups && i < opt_.nodes; g++) {
      std::string title = "s" + std::to_string(sub++);
      subgraphs_.push_back(title);
      out_ += std::string(static_cast<size_t>(indent), ' ');
      out_ += "graph: { title: \"" + title + "\" status: " + states[below(5)];
      if (opt_.algorithm != 0 && chance(30))
        out_ += std::string(" layoutalgorithm: ") + algorithm_keyword(opt_.algorithm);
      out_ += "\n";
      int members = 1 + below(5);
      for (int k = 0; k < members && i < opt_.nodes; k++)
        node(i++, indent + 2);
      if (depth < 3 && chance(60))
        nest(i, sub, depth + 1, indent + 2, states);
      if (chance(10)) {
        // An empty nested subgraph: loading gives it an artificial node.
        out_ += std::string(static_cast<size_t>(indent + 2), ' ');
        out_ += "graph: { title: \"e" + std::to_string(sub++) + "\" status: " + states[below(5)] +
                " }\n";
      }
      out_ += std::string(static_cast<size_t>(indent), ' ') + "}\n";
    }
  }

  void nested_edges() {
    int n = static_cast<int>(titles_.size());
    for (int k = 0; k < opt_.edges && n > 1; k++) {
      std::string a = titles_[static_cast<size_t>(below(n))];
      std::string b = titles_[static_cast<size_t>(below(n))];
      if (!subgraphs_.empty() && chance(10))
        b = subgraphs_[static_cast<size_t>(below(static_cast<int>(subgraphs_.size())))];
      edge("edge", a, b);
    }
  }

  void extras() {
    int n = static_cast<int>(titles_.size());
    if (n < 2)
      return;
    auto any = [&] { return titles_[static_cast<size_t>(below(n))]; };
    if (opt_.near_edges) {
      static const char *const kinds[] = {"nearedge",         "leftnearedge",
                                          "rightnearedge",    "bentnearedge",
                                          "leftbentnearedge", "rightbentnearedge"};
      for (int k = 0; k < n / 6 + 1; k++)
        edge(kinds[below(6)], any(), any());
    }
    if (opt_.back_edges)
      for (int k = 0; k < n / 8 + 1; k++)
        edge("backedge", any(), any());
    if (opt_.regions) {
      for (int k = 0; k < 2; k++) {
        out_ += "  region: { sourcename: \"" + any() + "\"";
        if (chance(50))
          out_ += " targetname: \"" + any() + "\"";
        else
          out_ += " range: " + std::to_string(below(3));
        out_ += std::string(" status: ") + (chance(50) ? "boxed" : "folded") + " }\n";
      }
    }
  }

  options opt_;
  uint64_t state_;
  std::string out_;
  std::vector<std::string> titles_;
  std::vector<std::string> subgraphs_;
};

inline std::string make_graph(const options &o) { return generator(o).text(); }

} // namespace plexa_gen
