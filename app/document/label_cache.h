// A bounded cache of built label text storages, keyed by everything that
// decides a build: the label and font texts (by pointer: the library interns
// its texts per context, so within one document equal pointers mean equal
// texts), the colour and a flags word (text mode, colour switch, options).
// The least recently used slot is rebuilt in place on a miss when every slot
// is taken.
//
// A cache belongs to one thread at a time. Every thread that measures or
// draws a document's labels has its own (PlexaLabelCaches hands out the
// calling thread's), all built on identically set text systems, so that a
// measurement and a drawing of one label agree. A storage answered by
// tsForLabel stays valid for its key only until the next call of the same
// cache.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "document/text_storage.h"
#include "document/text_system.h"
#include "vakta/map.h"

// The key's flags word: the text mode in the low 16 bits (modes take the low
// byte; build options such as PLEXA_LABEL_FIRST_LINE the high byte of that
// half), the colour switch widened with its sign in the high 16 bits.
inline uint32_t plexa_label_key_flags(int mode, char ignore_colors, unsigned options) {
  const uint32_t low = (static_cast<uint32_t>(mode) & 0xFFu) | (options & 0xFF00u);
  const uint32_t high = static_cast<uint32_t>(static_cast<int16_t>(ignore_colors)) & 0xFFFFu;
  return low | (high << 16);
}

class PlexaLabelCache {
public:
  // capacity below 1 counts as 1.
  PlexaLabelCache(const PlexaTextSettings &settings, int capacity);
  ~PlexaLabelCache();
  PlexaLabelCache(const PlexaLabelCache &) = delete;
  PlexaLabelCache &operator=(const PlexaLabelCache &) = delete;

  PlexaTextStorage *tsForLabel(const char *label, const char *font, plexa_color color, int mode,
                               char ignore_colors, plexa_context *ctx, unsigned options = 0);

  int capacity() const { return static_cast<int>(m_slots.size()); }
  PlexaTextSystem &textSystem() { return m_system; }
  // Builds so far (misses); for tests and benchmarks.
  long builds() const { return m_builds; }

private:
  struct Slot {
    Slot *prev = nullptr; // more recently used
    Slot *next = nullptr; // less recently used (or the next free slot)
    uintptr_t key[4] = {0, 0, 0, 0};
    std::unique_ptr<PlexaTextStorage> storage;
  };

  void unlink(Slot *s);
  void pushFront(Slot *s);

  PlexaTextSystem m_system;
  plexa_slot_lookup_t *m_lookup;
  std::vector<Slot> m_slots;
  Slot *m_freeList;
  Slot *m_usedFirst = nullptr;
  Slot *m_usedLast = nullptr;
  long m_builds = 0;
};

// One label cache per thread for one document.
class PlexaLabelCaches {
public:
  explicit PlexaLabelCaches(const PlexaTextSettings &settings) : m_settings(settings) {}

  // The calling thread's cache, made on its first use.
  PlexaLabelCache &current();
  // Drops the calling thread's cache (an export job that ends).
  void releaseCurrent();
  const PlexaTextSettings &settings() const { return m_settings; }

private:
  PlexaTextSettings m_settings;
  std::mutex m_mutex;
  std::unordered_map<std::thread::id, std::unique_ptr<PlexaLabelCache>> m_caches;
};
