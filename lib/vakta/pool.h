#pragma once
// Element pools: fixed-size elements handed out from blocks of many elements
// at a time, with a free list for reuse.
//
// A block is one zeroed allocation of block_size * element_size bytes;
// elements never move. An element's running index is its block's position in
// `blocks` * block_size + its slot in the block. Released elements go on the
// free list and come back unchanged (most recently released first): callers
// set every field of an element they get. Reset keeps only the first block and
// hands its slots out again from slot 0, with their old contents.
//
// Blocks of a small pool are zeroed heap allocations. Once a pool holds
// plexa_cluster_region_threshold bytes of blocks, its further blocks are cut
// one after another from larger zeroed regions mapped from the system (about
// a sixty-fourth of what the pool holds, 2 to 32 MB), aligned to 2 MB and
// marked for transparent huge pages, so that the records of a large layout
// cost few page faults and few TLB entries; a small graph never maps a
// region. The regions go away when their blocks do (reset, clear).

#include "vakta/vector.h"

struct plexa_cluster {
  int element_size;             // bytes per element
  int block_size;               // elements per block
  int block_used;               // elements handed out from the last block
  plexa_vector_charp_t *blocks; // block addresses, in allocation order
  plexa_vector_charp_t *free_list; // released elements, used as a stack
  int heap_blocks;              // the first blocks, allocated on the heap
  char *regions;                // mapped regions, most recent first (linked)
  char *region_next;            // where the next block is cut from the last region
  char *region_end;             // end of the last region
};

// Bytes of heap blocks a pool holds before it cuts blocks from regions.
constexpr long long plexa_cluster_region_threshold = 4LL << 20;

// NULL (with everything freed) when an allocation fails.
plexa_cluster *plexa_cluster_create(int element_size, int elements_per_block);
// NULL when memory runs out; the pool is then unchanged.
void *plexa_cluster_alloc(plexa_cluster *pool);
// Calls destructor(element) when given, then puts the element on the free
// list; false when the free list cannot grow.
bool plexa_cluster_release(plexa_cluster *pool, void *element, void (*destructor)(void *));
// The element of a running index below the number handed out.
void *plexa_cluster_element(const plexa_cluster *pool, int index);
// The element of that index, or NULL when it is on the free list.
void *plexa_cluster_is_live(const plexa_cluster *pool, int index);
// Elements handed out so far; with live_only, minus those on the free list.
int plexa_cluster_count(const plexa_cluster *pool, int live_only);
void plexa_cluster_reset(plexa_cluster *pool);
void plexa_cluster_clear(plexa_cluster *pool);
void plexa_cluster_destroy(plexa_cluster *pool);
