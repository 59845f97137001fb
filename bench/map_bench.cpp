// Map insert and lookup of pointer keys: the container library's chained map
// against std::unordered_map, over the same scattered heap addresses.

#include "vakta/map.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Each benchmark takes its keys from make_keys, which hands out the same addresses in the same
// order for a given count, so both maps face identical work. The insert cases time building and
// tearing down a whole map per iteration, while the lookup cases fill one map first and time only
// the reads.
struct Record {
  int payload[6];
};

// Addresses of real heap records, in a shuffled order.
std::vector<void *> make_keys(size_t n) {
  // Static, so the addresses stay put after return and repeat between calls. It holds 1,048,576
  // records, and n must not exceed that.
  static std::vector<Record> storage(1 << 20);
  std::vector<void *> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; i++)
    keys.push_back(&storage[i]);
  // The fixed seed repeats the order on every call; without the shuffle the keys would ascend in
  // steps of one Record.
  std::mt19937 rng(17);
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

void BM_VaktaInsert(benchmark::State &state) {
  const std::vector<void *> keys = make_keys(static_cast<size_t>(state.range(0)));
  vakta_init(nullptr, nullptr);
  for (auto _ : state) {
    plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
    for (size_t i = 0; i < keys.size(); i++)
      plexa_mnode_tp_int_insert(m, keys[i], static_cast<int>(i));
    benchmark::DoNotOptimize(m->m_nentries);
    // Freed inside the timed loop, matching the std::unordered_map destructor in BM_StdInsert.
    plexa_map_delete(m);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdInsert(benchmark::State &state) {
  const std::vector<void *> keys = make_keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // No reserve, so rehashing during growth is part of the measured time.
    std::unordered_map<void *, int> m;
    for (size_t i = 0; i < keys.size(); i++)
      m.emplace(keys[i], static_cast<int>(i));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VaktaLookup(benchmark::State &state) {
  const std::vector<void *> keys = make_keys(static_cast<size_t>(state.range(0)));
  vakta_init(nullptr, nullptr);
  plexa_mnode_tp_int_t *m = plexa_mnode_tp_int_new_default();
  for (size_t i = 0; i < keys.size(); i++)
    plexa_mnode_tp_int_insert(m, keys[i], static_cast<int>(i));
  for (auto _ : state) {
    long sum = 0;
    for (void *k : keys)
      sum += plexa_mnode_tp_int_get(m, k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  plexa_map_delete(m);
}

void BM_StdLookup(benchmark::State &state) {
  const std::vector<void *> keys = make_keys(static_cast<size_t>(state.range(0)));
  std::unordered_map<void *, int> m;
  for (size_t i = 0; i < keys.size(); i++)
    m.emplace(keys[i], static_cast<int>(i));
  for (auto _ : state) {
    // With 100,000 keys the values 0 to 99,999 add up to 4,999,950,000, more than 32 bits hold.
    long sum = 0;
    for (void *k : keys)
      sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VaktaInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VaktaLookup)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdLookup)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
