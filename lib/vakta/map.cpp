// The string table's find-or-insert; the map template itself is in map.h.

#include "vakta/map.h"

namespace {

// owned: the table takes `key` itself when it inserts it and frees it in
// every other case.
int symtab_find_or_insert(const char **key_out, int *value_out, plexa_symtab_t *t, char *key,
                          bool owned, int value, int insert, int replace) {
  const uint32_t hash = vakta_string_key::hash(key);
  plexa_symtab_t::entry *e = vakta::map_find(t, key, hash);
  if (e != nullptr) {
    if (key_out != nullptr)
      *key_out = e->key;
    if (value_out != nullptr)
      *value_out = e->value;
    // An owned key may be the very pointer the entry already holds; freeing it then would leave
    // the entry with a dangling key.
    if (owned && key != e->key)
      free(key);
    // Replacing needs no insert flag, and value_out has already received the old value: with 3
    // stored and 5 passed in, it gets 3 and the entry keeps 5.
    if (replace) {
      e->value = value;
      return vakta::map_status(VAKTA_MAP_PRESENT);
    }
    return vakta::map_status(insert ? VAKTA_MAP_PRESENT : VAKTA_MAP_OK);
  }
  // A missing key reports the table's zero value, even when the insertion below succeeds.
  if (value_out != nullptr)
    *value_out = t->m_zero;
  if (!insert) {
    if (key_out != nullptr)
      *key_out = nullptr;
    if (owned)
      free(key);
    return vakta::map_status(VAKTA_MAP_NOT_FOUND);
  }
  vakta::map_grow_for_insert(t);
  char *stored = key;
  if (!owned) {
    int failed = 0;
    // A NULL key also copies to NULL, so only the failed flag tells that memory ran out.
    stored = vakta_strdup(key, &failed);
    if (failed) {
      if (key_out != nullptr)
        *key_out = nullptr;
      return vakta::map_status(VAKTA_MAP_ENOMEM);
    }
  }
  if (vakta::map_add_entry(t, stored, hash, value) == nullptr) {
    free(stored); // the copy, or the string handed over
    if (key_out != nullptr)
      *key_out = nullptr;
    return vakta::map_status(VAKTA_MAP_ENOMEM);
  }
  if (key_out != nullptr)
    *key_out = stored;
  return vakta::map_status(VAKTA_MAP_OK);
}

} // namespace

// Casting const away is sound because an unowned key is only hashed, looked up and duplicated,
// never stored or freed.
int plexa_symtab_find_or_insert(const char **key_out, int *value_out, plexa_symtab_t *t,
                                const char *key, int value, int insert, int replace) {
  return symtab_find_or_insert(key_out, value_out, t, const_cast<char *>(key), false, value,
                               insert, replace);
}

// After the call, the caller should use the string from key_out, since key itself may have been
// freed.
int plexa_symtab_find_or_insert_owned(const char **key_out, int *value_out, plexa_symtab_t *t,
                                      char *key, int value, int insert, int replace) {
  return symtab_find_or_insert(key_out, value_out, t, key, true, value, insert, replace);
}
