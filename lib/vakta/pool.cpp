// Element pools (see pool.h).

#include "vakta/pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t huge_page = size_t{2} << 20;
constexpr size_t largest_region = size_t{32} << 20;
// A region starts with its size and the next (older) region; blocks are cut
// after it, each on a cache line of its own.
struct region_head {
  char *next;
  size_t size;
};
constexpr size_t head_bytes = 64;
static_assert(sizeof(region_head) <= head_bytes);

size_t round_up(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

size_t block_bytes(const plexa_cluster *pool) {
  return static_cast<size_t>(pool->block_size) * static_cast<size_t>(pool->element_size);
}

// Maps size bytes aligned to a huge page (anonymous memory is zeroed);
// NULL when the system refuses.
char *map_aligned(size_t size) {
  void *raw = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    // Without room for aligning: the region is still usable.
    raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return raw == MAP_FAILED ? nullptr : static_cast<char *>(raw);
  }
  char *start = static_cast<char *>(raw);
  char *aligned = reinterpret_cast<char *>(round_up(reinterpret_cast<uintptr_t>(start), huge_page));
  if (aligned > start)
    munmap(start, static_cast<size_t>(aligned - start));
  char *end = start + size + huge_page;
  if (end > aligned + size)
    munmap(aligned + size, static_cast<size_t>(end - (aligned + size)));
#ifdef MADV_HUGEPAGE
  madvise(aligned, size, MADV_HUGEPAGE); // advice only: small pages if refused
#endif
  return aligned;
}

// The size of the next region of a pool whose blocks take `bytes`: a whole
// number of huge pages, at least a sixty-fourth of what the pool holds (from
// 2 to 16 MB, so that the room mapped ahead of use stays small beside the
// pool), and of the sizes from there to twice that the one that leaves the
// smallest share unused after its last whole block.
size_t region_size(const plexa_cluster *pool, size_t bytes) {
  const size_t held = static_cast<size_t>(plexa_vector_charp_size(pool->blocks)) * block_bytes(pool);
  size_t pages = held / 64 / huge_page;
  if (pages < 1)
    pages = 1;
  if (pages > largest_region / huge_page / 2)
    pages = largest_region / huge_page / 2;
  const size_t needed = round_up(head_bytes + bytes, huge_page) / huge_page;
  if (pages < needed)
    pages = needed;
  size_t best = pages, best_left = (pages * huge_page - head_bytes) % bytes;
  for (size_t h = pages + 1; h <= 2 * pages; h++) {
    const size_t left = (h * huge_page - head_bytes) % bytes;
    // left / h below best_left / best
    if (left * best < best_left * h) {
      best = h;
      best_left = left;
    }
  }
  return best * huge_page;
}

// A zeroed block cut from the pool's last region, mapping a new region when
// the last one has no room left; NULL when no region can be mapped.
char *cut_block(plexa_cluster *pool) {
  const size_t bytes = round_up(block_bytes(pool), head_bytes);
  if (pool->regions == nullptr || static_cast<size_t>(pool->region_end - pool->region_next) < bytes) {
    const size_t size = region_size(pool, bytes);
    char *region = map_aligned(size);
    if (region == nullptr)
      return nullptr;
    auto *head = reinterpret_cast<region_head *>(region);
    head->next = pool->regions;
    head->size = size;
    pool->regions = region;
    pool->region_next = region + head_bytes;
    pool->region_end = region + size;
  }
  char *block = pool->region_next;
  pool->region_next += bytes;
  return block;
}

void unmap_regions(plexa_cluster *pool) {
  for (char *region = pool->regions; region != nullptr;) {
    const region_head head = *reinterpret_cast<region_head *>(region);
    munmap(region, head.size);
    region = head.next;
  }
  pool->regions = nullptr;
  pool->region_next = nullptr;
  pool->region_end = nullptr;
}

} // namespace

plexa_cluster *plexa_cluster_create(int element_size, int elements_per_block) {
  if (element_size <= 0 || elements_per_block <= 0)
    return nullptr;
  auto *pool = static_cast<plexa_cluster *>(malloc(sizeof(plexa_cluster)));
  if (pool == nullptr)
    return nullptr;
  pool->element_size = element_size;
  pool->block_size = elements_per_block;
  pool->block_used = elements_per_block; // no block yet
  pool->heap_blocks = 0;
  pool->regions = nullptr;
  pool->region_next = nullptr;
  pool->region_end = nullptr;
  pool->blocks = plexa_vector_charp_new_default();
  pool->free_list = plexa_vector_charp_new(1024);
  if (pool->blocks == nullptr || pool->free_list == nullptr) {
    plexa_vector_charp_delete(pool->blocks);
    plexa_vector_charp_delete(pool->free_list);
    free(pool);
    return nullptr;
  }
  return pool;
}

void *plexa_cluster_alloc(plexa_cluster *pool) {
  int nfree = plexa_vector_charp_size(pool->free_list);
  if (nfree > 0) {
    void *element = pool->free_list->m_table[nfree - 1];
    plexa_vector_charp_remove_last(pool->free_list, 1);
    return element;
  }
  if (pool->block_used >= pool->block_size) {
    const bool on_heap =
        static_cast<long long>(pool->heap_blocks) * static_cast<long long>(block_bytes(pool)) <
        plexa_cluster_region_threshold;
    if (on_heap) {
      void *block = calloc(static_cast<size_t>(pool->block_size), static_cast<size_t>(pool->element_size));
      if (block == nullptr)
        return nullptr;
      if (plexa_vector_charp_append(pool->blocks, block) != VAKTA_OK) {
        free(block);
        return nullptr;
      }
      pool->heap_blocks++;
    } else {
      char *block = cut_block(pool);
      if (block == nullptr)
        return nullptr;
      if (plexa_vector_charp_append(pool->blocks, block) != VAKTA_OK) {
        pool->region_next = block; // the slot is cut again next time
        return nullptr;
      }
    }
    pool->block_used = 0;
  }
  char *block = static_cast<char *>(plexa_vector_charp_last(pool->blocks));
  return block + static_cast<size_t>(pool->block_used++) * static_cast<size_t>(pool->element_size);
}

bool plexa_cluster_release(plexa_cluster *pool, void *element, void (*destructor)(void *)) {
  if (destructor != nullptr)
    destructor(element);
  return plexa_vector_charp_append(pool->free_list, element) == VAKTA_OK;
}

void *plexa_cluster_element(const plexa_cluster *pool, int index) {
  char *block = static_cast<char *>(pool->blocks->m_table[index / pool->block_size]);
  return block + static_cast<size_t>(index % pool->block_size) * static_cast<size_t>(pool->element_size);
}

void *plexa_cluster_is_live(const plexa_cluster *pool, int index) {
  void *element = plexa_cluster_element(pool, index);
  if (plexa_vector_charp_find(pool->free_list, 0, element) >= 0)
    return nullptr;
  return element;
}

int plexa_cluster_count(const plexa_cluster *pool, int live_only) {
  int nblocks = plexa_vector_charp_size(pool->blocks);
  if (nblocks == 0)
    return 0;
  int count = (nblocks - 1) * pool->block_size + pool->block_used;
  if (live_only)
    count -= plexa_vector_charp_size(pool->free_list);
  return count;
}

void plexa_cluster_reset(plexa_cluster *pool) {
  int nblocks = plexa_vector_charp_size(pool->blocks);
  plexa_vector_charp_clear(pool->free_list);
  if (nblocks == 0) {
    pool->block_used = pool->block_size;
    return;
  }
  for (int b = 1; b < pool->heap_blocks; b++)
    free(pool->blocks->m_table[b]);
  unmap_regions(pool); // the first block is always a heap block
  plexa_vector_charp_remove_range(pool->blocks, 1, -1);
  pool->heap_blocks = 1;
  pool->block_used = 0;
}

void plexa_cluster_clear(plexa_cluster *pool) {
  for (int b = 0; b < pool->heap_blocks; b++)
    free(pool->blocks->m_table[b]);
  unmap_regions(pool);
  plexa_vector_charp_clear(pool->blocks);
  pool->heap_blocks = 0;
  plexa_vector_charp_clear(pool->free_list);
  pool->block_used = pool->block_size;
}

void plexa_cluster_destroy(plexa_cluster *pool) {
  if (pool == nullptr)
    return;
  plexa_cluster_clear(pool);
  plexa_vector_charp_delete(pool->blocks);
  plexa_vector_charp_delete(pool->free_list);
  free(pool);
}
