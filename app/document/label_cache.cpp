/*
 * Keeps built label storages in a fixed array of slots, threaded through a free list and a list
 * ordered by last use, with a lookup from key to slot. A request finds its slot or takes one,
 * builds there on a miss, and moves the slot to the front. PlexaLabelCaches guards its map of
 * per-thread caches with a mutex; the caches themselves take no lock.
 */
#include "document/label_cache.h"

#include <algorithm>

PlexaLabelCache::PlexaLabelCache(const PlexaTextSettings &settings, int capacity)
    : m_system(settings), m_lookup(plexa_slot_lookup_new(2 * std::max(capacity, 1))),
      m_slots(static_cast<size_t>(std::max(capacity, 1))), m_freeList(m_slots.data()) {
  // Chains the slots into the free list; the last one's next stays null and ends it. Slots are
  // linked by address, so m_slots must not grow afterwards.
  for (size_t i = 0; i + 1 < m_slots.size(); ++i)
    m_slots[i].next = &m_slots[i + 1];
}

PlexaLabelCache::~PlexaLabelCache() {
  m_slots.clear(); // the storages go before the text system they were built on
  plexa_slot_lookup_delete(m_lookup);
}

void PlexaLabelCache::unlink(Slot *s) {
  if (s->prev)
    s->prev->next = s->next;
  else
    m_usedFirst = s->next;
  if (s->next)
    s->next->prev = s->prev;
  else
    m_usedLast = s->prev;
  s->prev = s->next = nullptr;
}

void PlexaLabelCache::pushFront(Slot *s) {
  s->prev = nullptr;
  s->next = m_usedFirst;
  if (m_usedFirst)
    m_usedFirst->prev = s;
  m_usedFirst = s;
  if (!m_usedLast)
    m_usedLast = s;
}

PlexaTextStorage *PlexaLabelCache::tsForLabel(const char *label, const char *font,
                                              plexa_color color, int mode, char ignore_colors,
                                              plexa_context *ctx, unsigned options) {
  const uintptr_t key[4] = {reinterpret_cast<uintptr_t>(label), reinterpret_cast<uintptr_t>(font),
                            static_cast<uintptr_t>(static_cast<uint32_t>(color)),
                            plexa_label_key_flags(mode, ignore_colors, options)};
  Slot *slot = static_cast<Slot *>(m_lookup ? plexa_slot_lookup_get(m_lookup, key) : nullptr);
  if (!slot) {
    if (m_freeList) {
      slot = m_freeList;
      m_freeList = slot->next;
      slot->next = nullptr;
      pushFront(slot);
    } else {
      // With no free slot, the least recently used one is taken over. Its old key must leave the
      // lookup before it is overwritten, or that key would lead to another label's storage.
      slot = m_usedLast;
      if (m_lookup)
        plexa_slot_lookup_remove(m_lookup, slot->key);
    }
    std::copy(key, key + 4, slot->key);
    PlexaTextStorage *built =
        PlexaTextStorage::configure(m_system, slot->storage.get(), label, font, color, mode,
                                    ignore_colors, ctx, options);
    if (!slot->storage)
      slot->storage.reset(built);
    ++m_builds;
    if (m_lookup)
      plexa_slot_lookup_set(m_lookup, key, slot);
  }
  if (slot != m_usedFirst) {
    unlink(slot);
    pushFront(slot);
  }
  return slot->storage.get();
}

PlexaLabelCache &PlexaLabelCaches::current() {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto &cache = m_caches[std::this_thread::get_id()];
  if (!cache)
    cache = std::make_unique<PlexaLabelCache>(m_settings, m_settings.labelCacheSize);
  return *cache;
}

void PlexaLabelCaches::releaseCurrent() {
  // Declared outside the locked block, so that the cache is destroyed after the mutex is released
  // and other threads need not wait for it.
  std::unique_ptr<PlexaLabelCache> gone;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_caches.find(std::this_thread::get_id());
    if (it == m_caches.end())
      return;
    gone = std::move(it->second);
    m_caches.erase(it);
  }
}
