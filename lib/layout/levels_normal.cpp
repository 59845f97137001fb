// Level algorithm 0 over arrays: the strongly connected components of the
// predecessor graph (Tarjan), frame by frame, each cycle broken at its
// cheapest near-edge chain and its component worked again in a frame of its
// own, exactly as plexa_levels_normal_by_frames does it on the node fields.
//
// A large component of a call graph is broken one chain at a time, and each
// time the whole component is searched again; so the search runs over
// arrays indexed by node number (neighbours, visit numbers, low values,
// depths) instead of the nodes and their adjacency cells, and after a chain's
// edges are reversed only the lists of the nodes at their ends are read
// again. While the search runs, a node's number stands in its dfs_num, which
// the search writes at the end anyway. The node fields the search uses (marked, dfs_num,
// weight_predecessor, marked_2, marked_3, tmp_adj, depth, weight_successor)
// get the values the frame-by-frame form leaves.
//
// A frame's search sees only its own nodes: when a component closes, every
// predecessor of its nodes is visited and off the stack, and the reversed
// edges stay inside the component; so the nodes outside a frame are visited
// and off the stack for it, whichever frame numbered them.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "layout/level_prep.h"
#include "layout/levels.h"
#include "layout/node_numbers.h"

namespace {

// A growable int array; grows by doubling, 0 when out of memory.
struct ints {
  int *v = nullptr;
  int n = 0, cap = 0;
  int push(int x) {
    if (n == cap) {
      const int c = cap ? 2 * cap : 64;
      int *p = static_cast<int *>(realloc(v, sizeof(int) * static_cast<size_t>(c)));
      if (!p)
        return 0;
      v = p;
      cap = c;
    }
    v[n++] = x;
    return 1;
  }
  void release() {
    free(v);
    *this = ints{};
  }
};

struct frame {
  int *nodes = nullptr; // the frame's node numbers, owned
  int count = 0;
  int cursor = 0;
  ints stack;     // depth-first path
  ints component; // nodes of the components being built
  int saved_counter = 0;
  void release() {
    free(nodes);
    stack.release();
    component.release();
  }
};

struct search {
  plexa_context *ctx = nullptr;
  int n = 0;
  plexa_node_numbers numbers{&plexa_node::dfs_num};
  plexa_node **node = nullptr; // numbers.node
  // Neighbours in the order the search takes them: the connection's left
  // and right node, then the sources of the predecessor edges
  // (preds_from[i] is where the sources start). Successors with the
  // priorities of their edges, for the keys of a chain.
  int *nb_start = nullptr, *nb_len = nullptr, *nb_cap = nullptr, *preds_from = nullptr;
  int *su_start = nullptr, *su_len = nullptr, *su_cap = nullptr;
  ints pool;                 // neighbour and successor lists
  ints priority_pool;        // beside pool: priorities of successor entries
  unsigned char *visited = nullptr, *on_stack = nullptr, *chained = nullptr;
  int *num = nullptr, *low = nullptr, *cursor = nullptr, *depth = nullptr, *level = nullptr;
  int *examined = nullptr; // weight_successor: the chain's keys were taken
  bool negative_priority = false; // some successor entry has a priority below 0
  frame *frames = nullptr;
  int frame_count = 0, frame_cap = 0;

  ~search() {
    for (int i = 0; i < frame_count; i++)
      frames[i].release();
    free(frames);
    void *blocks[] = {nb_start, nb_len,   nb_cap,   preds_from, su_start, su_len,
                      su_cap,   visited,  on_stack, chained,    num,      low,
                      cursor,   depth,    level,    examined};
    for (void *p : blocks)
      free(p);
    pool.release();
    priority_pool.release();
  }

  int id_of(const plexa_node *x) const { return numbers.of(x); }

  // Puts a list of m entries at the node's place in the pool, or at the
  // pool's end when it does not fit; fills it with fill(out, priorities).
  template <typename Fill>
  int place_list(int *start, int *len, int *cap, int id, int m, Fill fill) {
    if (m > cap[id]) {
      start[id] = pool.n;
      cap[id] = m;
      for (int k = 0; k < m; k++)
        if (!pool.push(0) || !priority_pool.push(0))
          return 0;
    }
    len[id] = m;
    return fill(pool.v + start[id], priority_pool.v + start[id]);
  }

  // (Re)reads the lists of one node; 0 when a neighbour is not a node of
  // the three node lists, or when out of memory (*memory then 0).
  int read_lists(int id, int *memory) {
    plexa_node *x = node[id];
    *memory = 1;
    int m = 0;
    const plexa_connection *c = x->connection;
    const int lefts = c && c->left_node ? 1 : 0, rights = c && c->right_node ? 1 : 0;
    for (plexa_adjacency_edge *a = x->pred; a; a = a->next)
      m++;
    bool foreign = false;
    if (!place_list(nb_start, nb_len, nb_cap, id, lefts + rights + m, [&](int *out, int *) {
          int k = 0;
          if (lefts)
            out[k++] = id_of(c->left_node);
          if (rights)
            out[k++] = id_of(c->right_node);
          for (plexa_adjacency_edge *a = x->pred; a; a = a->next)
            out[k++] = id_of(a->edge->start);
          for (int i = 0; i < k; i++)
            foreign = foreign || out[i] < 0;
          return 1;
        })) {
      *memory = 0;
      return 0;
    }
    preds_from[id] = lefts + rights;
    int s = 0;
    for (plexa_adjacency_edge *a = x->succ; a; a = a->next)
      s++;
    if (!place_list(su_start, su_len, su_cap, id, s, [&](int *out, int *prio) {
          int k = 0;
          for (plexa_adjacency_edge *a = x->succ; a; a = a->next, k++) {
            out[k] = id_of(a->edge->end);
            prio[k] = a->edge->priority;
            negative_priority = negative_priority || prio[k] < 0;
            foreign = foreign || out[k] < 0;
          }
          return 1;
        })) {
      *memory = 0;
      return 0;
    }
    return !foreign;
  }

  // The first reading of a node's lists, appended to the pools in one walk
  // of each list; the same entries as read_lists puts there. 0 when a
  // neighbour is not a node of the three node lists, or when out of memory
  // (*memory then 0).
  int first_read(int id, int *memory) {
    plexa_node *x = node[id];
    const plexa_connection *c = x->connection;
    bool foreign = false, ok = true;
    auto put = [&](int v, int priority) {
      foreign = foreign || v < 0;
      ok = ok && pool.push(v) && priority_pool.push(priority);
    };
    const int neighbours = pool.n;
    if (c && c->left_node)
      put(id_of(c->left_node), 0);
    if (c && c->right_node)
      put(id_of(c->right_node), 0);
    preds_from[id] = pool.n - neighbours;
    for (plexa_adjacency_edge *a = x->pred; a && ok; a = a->next)
      put(id_of(a->edge->start), 0);
    nb_start[id] = neighbours;
    nb_len[id] = nb_cap[id] = pool.n - neighbours;
    const int successors = pool.n;
    for (plexa_adjacency_edge *a = x->succ; a && ok; a = a->next) {
      const int priority = a->edge->priority;
      negative_priority = negative_priority || priority < 0;
      put(id_of(a->edge->end), priority);
    }
    su_start[id] = successors;
    su_len[id] = su_cap[id] = pool.n - successors;
    *memory = ok ? 1 : 0;
    return ok && !foreign;
  }

  // 1 ready, 0 out of memory, -1 a neighbour outside the node lists.
  int init(plexa_context *c) {
    ctx = c;
    const int numbered = numbers.number(ctx);
    if (numbered <= 0)
      return numbered; // out of memory, or a node in two lists
    n = numbers.n;
    node = numbers.node;
    const size_t un = static_cast<size_t>(n ? n : 1);
    int **arrays[] = {&nb_start, &nb_len, &nb_cap, &preds_from, &su_start, &su_len, &su_cap,
                      &num,      &low,    &cursor, &depth,      &level,    &examined};
    bool ok = true;
    for (int **a : arrays) {
      *a = static_cast<int *>(calloc(un, sizeof(int)));
      ok = ok && *a;
    }
    unsigned char **flags[] = {&visited, &on_stack, &chained};
    for (unsigned char **f : flags) {
      *f = static_cast<unsigned char *>(calloc(un, 1));
      ok = ok && *f;
    }
    if (!ok)
      return 0;
    for (int id = 0; id < n; id++) {
      const plexa_node *x = node[id];
      depth[id] = x->depth;
      level[id] = x->level;
      examined[id] = x->weight_successor;
      chained[id] = x->connection ? 1 : 0;
    }
    for (int i = 0; i < n; i++) {
      int memory;
      if (!first_read(i, &memory))
        return memory ? -1 : 0;
    }
    return 1;
  }

  // The node fields as the frame-by-frame form leaves them (the numbers
  // leave dfs_num first).
  void write_back() {
    numbers.restore();
    for (int i = 0; i < n; i++) {
      plexa_node *x = node[i];
      x->marked = visited[i];
      x->dfs_num = num[i];
      x->weight_predecessor = low[i];
      x->marked_3 = on_stack[i];
      if (visited[i]) {
        x->marked_2 = 2;
        x->tmp_adj = nullptr;
      }
      x->depth = depth[i];
      x->weight_successor = examined[i];
    }
  }

  // --- frames -------------------------------------------------------------------------------

  // Takes over `ids`.
  int push_frame(int *ids, int count) {
    if (frame_count == frame_cap) {
      const int c = frame_cap ? 2 * frame_cap : 16;
      frame *p = static_cast<frame *>(realloc(frames, sizeof(frame) * static_cast<size_t>(c)));
      if (!p) {
        free(ids);
        return 0;
      }
      frames = p;
      frame_cap = c;
    }
    frame &f = frames[frame_count++];
    f = frame{};
    f.nodes = ids;
    f.count = count;
    f.saved_counter = ctx->level_dfs_counter;
    for (int i = 0; i < count; i++) {
      const int v = ids[i];
      visited[v] = 0;
      depth[v] = 0;
      low[v] = 0;
      on_stack[v] = 0;
    }
    ctx->level_dfs_counter = 0;
    return 1;
  }

  void pop_frame() {
    frame &f = frames[frame_count - 1];
    ctx->level_dfs_counter = f.saved_counter;
    f.release();
    frame_count--;
  }

  int visit(frame &f, int v) {
    visited[v] = 1;
    num[v] = low[v] = ctx->level_dfs_counter++;
    on_stack[v] = 1;
    cursor[v] = 0;
    return f.component.push(v) && f.stack.push(v);
  }

  // True when nothing of the frame is left to visit.
  bool frame_done(frame &f) {
    if (f.stack.n > 0)
      return false;
    while (f.cursor < f.count && visited[f.nodes[f.cursor]])
      f.cursor++;
    return f.cursor >= f.count;
  }

  // --- chains -------------------------------------------------------------------------------

  // visit(id) for the node and every node of its near-edge chain.
  template <typename F> void each_chain_node(int id, F visit) {
    if (!chained[id]) {
      visit(id);
      return;
    }
    plexa_for_each_chain_node(node[id], [&](plexa_node *m) {
      visit(id_of(m));
      return true;
    });
  }

  bool one_chain(const int *ids, int count) {
    plexa_node *first = node[ids[0]];
    for (int i = 1; i < count; i++) {
      plexa_node *m = node[ids[i]];
      bool found = false;
      plexa_for_each_chain_node(first, [&](plexa_node *x) {
        found = x == m;
        return !found;
      });
      if (!found)
        return false;
    }
    return true;
  }

  void level_component(const int *ids, int count) {
    long long best = -1;
    for (int i = 0; i < count; i++) {
      const int v = ids[i];
      const int *nb = pool.v + nb_start[v];
      for (int k = preds_from[v]; k < nb_len[v]; k++) {
        const int d = depth[nb[k]];
        if (d < PLEXA_LEVEL_SKIP && d > best)
          best = d;
      }
    }
    const int l = static_cast<int>(best + 1);
    for (int i = 0; i < count; i++) {
      const int v = ids[i];
      depth[v] = level[v] != -1 ? level[v] : l;
      if (depth[v] != PLEXA_LEVEL_LAST && depth[v] > ctx->last_level)
        ctx->last_level = depth[v];
    }
  }

  // The successor part of a chain's keys: s1, the summed priorities of its
  // successor edges into open nodes, and how many there are. With no
  // negative priority in the graph the sum only grows, so it stops as soon
  // as it passes `bound` (`passed` is then set): such a chain cannot be chosen.
  struct successor_keys {
    long long s1, out_open;
    bool passed;
  };

  successor_keys successor_keys_of_chain(int id, bool bounded, long long bound) {
    successor_keys k{0, 0, false};
    const bool may_stop = bounded && !negative_priority;
    each_chain_node(id, [&](int m) {
      if (k.passed)
        return;
      const int *su = pool.v + su_start[m];
      const int *prio = priority_pool.v + su_start[m];
      for (int i = 0; i < su_len[m]; i++)
        if (depth[su[i]] == PLEXA_LEVEL_OPEN) {
          k.s1 += prio[i];
          k.out_open++;
          if (may_stop && k.s1 > bound) {
            k.passed = true;
            return;
          }
        }
    });
    return k;
  }

  // s2: the chain's predecessor edges from open nodes.
  long long open_predecessors_of_chain(int id) {
    long long s2 = 0;
    each_chain_node(id, [&](int m) {
      const int *nb = pool.v + nb_start[m];
      for (int i = preds_from[m]; i < nb_len[m]; i++)
        if (depth[nb[i]] == PLEXA_LEVEL_OPEN)
          s2++;
    });
    return s2;
  }

  // Breaks the cycles of a component (takes over `ids`); see
  // break_component of the frame-by-frame form.
  int break_component(int *ids, int count) {
    for (int i = 0; i < count; i++) {
      depth[ids[i]] = PLEXA_LEVEL_OPEN;
      examined[ids[i]] = 0;
    }
    int choice = -1;
    long long min_s1 = 0, best_s2 = 0, best_s3 = 0;
    for (int i = 0; i < count; i++) {
      const int v = ids[i];
      if (examined[v])
        continue;
      each_chain_node(v, [&](int m) { examined[m] = 1; });
      // s2 and s3 decide only between chains of the smallest s1 so far.
      const successor_keys k = successor_keys_of_chain(v, choice >= 0, min_s1);
      if (k.passed)
        continue;
      if (choice < 0) {
        choice = v;
        min_s1 = k.s1;
      } else if (k.s1 < min_s1) {
        choice = v;
        min_s1 = k.s1;
      } else if (k.s1 == min_s1) {
        const long long s2 = open_predecessors_of_chain(v);
        const long long s3 = k.out_open * k.out_open;
        if (s2 > best_s2) {
          choice = v;
          best_s2 = s2;
        } else if (s2 == best_s2 && s3 > best_s3) {
          choice = v;
          best_s3 = s3;
        }
      }
    }
    // Reverse the chain's edges into the component; the nodes at their ends
    // read their lists again.
    ints touched;
    bool ok = true;
    each_chain_node(choice, [&](int m) {
      if (!ok)
        return;
      ok = touched.push(m) != 0;
      plexa_adjacency_edge *next = nullptr;
      for (plexa_adjacency_edge *c = node[m]->succ; c && ok; c = next) {
        next = c->next;
        plexa_edge *e = c->edge;
        const int end = id_of(e->end);
        if (end >= 0 && depth[end] == PLEXA_LEVEL_OPEN) {
          if (!plexa_edge_reverse(e, ctx) || !touched.push(end))
            ok = false;
        }
      }
    });
    for (int i = 0; ok && i < touched.n; i++) {
      int memory;
      if (!read_lists(touched.v[i], &memory))
        ok = false; // the ends are nodes of the lists: only memory can fail
    }
    touched.release();
    if (!ok) {
      free(ids);
      return 0;
    }
    if (frame_count > 0 && frame_done(frames[frame_count - 1]))
      pop_frame();
    return push_frame(ids, count);
  }

  // Closes the component whose root is v: levels it, or breaks its cycles.
  int close_component(int fi, int root) {
    ints &comp = frames[fi].component;
    const int to = comp.n;
    int from = to - 1;
    while (from > 0 && comp.v[from] != root)
      from--;
    bool all_given = true;
    for (int i = from; i < to; i++) {
      on_stack[comp.v[i]] = 0;
      if (level[comp.v[i]] == -1)
        all_given = false;
    }
    const int count = to - from;
    if (count == 1) {
      comp.n = from;
      level_component(&root, 1);
      return 1;
    }
    int *taken = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(count)));
    if (!taken)
      return 0;
    memcpy(taken, comp.v + from, sizeof(int) * static_cast<size_t>(count));
    comp.n = from;
    if (all_given || one_chain(taken, count)) {
      level_component(taken, count);
      free(taken);
      return 1;
    }
    return break_component(taken, count);
  }

  int run() {
    int *all = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n ? n : 1)));
    if (!all)
      return 0;
    for (int i = 0; i < n; i++)
      all[i] = i;
    ctx->last_level = 1;
    ctx->level_dfs_counter = 0;
    if (!push_frame(all, n))
      return 0;
    bool ok = true;
    while (ok && frame_count > 0) {
      const int fi = frame_count - 1;
      frame &f = frames[fi];
      if (f.stack.n == 0) {
        while (f.cursor < f.count && visited[f.nodes[f.cursor]])
          f.cursor++;
        if (f.cursor >= f.count) {
          pop_frame();
          continue;
        }
        ok = visit(f, f.nodes[f.cursor]);
        continue;
      }
      const int v = f.stack.v[f.stack.n - 1];
      // v's neighbours up to the next one not visited yet; those visited
      // and on the stack lower v's low value.
      const int *nb = pool.v + nb_start[v];
      const int end = nb_len[v];
      int c = cursor[v], low_v = low[v], next = -1;
      while (c < end) {
        const int w = nb[c++];
        if (!visited[w]) {
          next = w;
          break;
        }
        if (on_stack[w] && low[w] < low_v)
          low_v = low[w];
      }
      cursor[v] = c;
      low[v] = low_v;
      if (next >= 0) {
        ok = visit(f, next);
        continue;
      }
      f.stack.n--;
      if (f.stack.n > 0) {
        const int parent = f.stack.v[f.stack.n - 1];
        if (on_stack[v] && low[v] < low[parent])
          low[parent] = low[v];
      }
      if (low[v] == num[v])
        ok = close_component(fi, v) != 0;
    }
    return ok ? 1 : 0;
  }
};

} // namespace

int plexa_levels_normal(plexa_context *ctx) {
  search s;
  const int ready = s.init(ctx);
  if (ready < 0) {
    s.numbers.restore(); // before the frames write their own dfs_num
    return plexa_levels_normal_by_frames(ctx);
  }
  if (!ready)
    return 0;
  if (!s.run())
    return 0;
  s.write_back();
  return 1;
}
