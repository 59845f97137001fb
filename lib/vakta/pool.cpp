// Element pools (see pool.h).

#include "vakta/pool.h"

#include <cstdlib>

plexa_cluster *plexa_cluster_create(int element_size, int elements_per_block) {
  if (element_size <= 0 || elements_per_block <= 0)
    return nullptr;
  auto *pool = static_cast<plexa_cluster *>(malloc(sizeof(plexa_cluster)));
  if (pool == nullptr)
    return nullptr;
  pool->element_size = element_size;
  pool->block_size = elements_per_block;
  pool->block_used = elements_per_block; // no block yet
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
    void *block = calloc(static_cast<size_t>(pool->block_size), static_cast<size_t>(pool->element_size));
    if (block == nullptr)
      return nullptr;
    if (plexa_vector_charp_append(pool->blocks, block) != VAKTA_OK) {
      free(block);
      return nullptr;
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
  for (int b = 1; b < nblocks; b++)
    free(pool->blocks->m_table[b]);
  plexa_vector_charp_remove_range(pool->blocks, 1, -1);
  pool->block_used = 0;
}

void plexa_cluster_clear(plexa_cluster *pool) {
  int nblocks = plexa_vector_charp_size(pool->blocks);
  for (int b = 0; b < nblocks; b++)
    free(pool->blocks->m_table[b]);
  plexa_vector_charp_clear(pool->blocks);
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
