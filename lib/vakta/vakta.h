#pragma once
// Vakta base: the foundation every container of the layout library rests on.
//
// - the per-thread status words through which vector, formatter and map
//   operations report (read them right after the call that wrote them);
// - the start-up routine that takes the library's own options off the command
//   line and randomises the hash tables once per process (lib/init/options.cpp);
// - the hash functions of all maps: a one-to-one word hash over two 256-word
//   tables, and multi-word and byte-string hashes built on it;
// - string helpers that accept NULL, and a stable merge sort.
//
// Pointers are 64 bits here. Maps with pointer keys hash the whole pointer:
// vakta_pointer_hash folds the high half into the low half before the word
// hash; keys are always compared as whole words.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Status codes.

// Vector and formatter status word.
enum : int {
  VAKTA_OK = 1,
  VAKTA_ENOMEM = -2,    // allocating or resizing a table failed
  VAKTA_ERANGE = -4,    // index or range outside the vector, missing format
  VAKTA_EOVERFLOW = -8, // a count or capacity would pass 2^31 - 1
};

// Map status word.
enum : int {
  VAKTA_MAP_OK = 1,
  VAKTA_MAP_REHASH_FAILED = 2, // the map is unchanged
  VAKTA_MAP_EMPTY = 5,         // iteration started on an empty map
  VAKTA_MAP_ITER_DONE = 6,     // iteration finished
  VAKTA_MAP_PRESENT = 7,       // key already present
  VAKTA_MAP_NOT_FOUND = 8,     // key not found
  VAKTA_MAP_ENOMEM = -2,       // allocating an entry or the record failed
};

// The addresses of the calling thread's two words. Each starts at 1 on the
// thread's first use and goes away with the thread. (Out of line on purpose:
// some toolchains miscompile sanitizer checks of thread-local addresses
// computed inline in executables.)
int *vakta_vector_status(void);
int *vakta_map_status(void);

// ---------------------------------------------------------------------------
// Start-up.

// Removes every argument that begins with "--plexa_vakta:" from the argument
// vector (lowering *argc; either pointer may be NULL) and, on the first call of
// the process only, seeds the C library's generator and randomises the hash
// tables. Defined in lib/init/options.cpp.
void vakta_init(int *argc, char ***argv);

// 1 = abort on assertion failures (the start value), 0 = continue. Written
// only by the command-line option "assertion_failure=...".
extern unsigned char vakta_assertion_mode;

// Mixes one random word into each hash table, once per process, keeping the
// bytes on which the word hash's one-to-one property rests.
void vakta_randomize_hash_tables(void);

// ---------------------------------------------------------------------------
// Hashes.

extern uint32_t vakta_hash_add_table[256];
extern uint32_t vakta_hash_xor_table[256];

uint32_t vakta_word_hash(uint32_t x);
uint32_t vakta_hash_final(uint32_t a, uint32_t b);
uint32_t vakta_hash_bytes(const void *p, uint32_t n);

// A 64-bit word folded to 32 bits, so that no bit of a pointer is lost.
inline uint32_t vakta_fold_word(uintptr_t w) {
  return static_cast<uint32_t>(w) ^ static_cast<uint32_t>(static_cast<uint64_t>(w) >> 32);
}
inline uint32_t vakta_pointer_hash(uintptr_t w) { return vakta_word_hash(vakta_fold_word(w)); }

// Two-word keys (a pair of words, a pair of node pointers) and the four-word
// key of the application's label cache. Every word is folded first.
uint32_t plexa_tuple_hash(const uintptr_t key[2]);
uint32_t plexa_nodetuple_hash(const void *const key[2]);
uint32_t plexa_desc_hash(const uintptr_t key[4]);

// ---------------------------------------------------------------------------
// Strings that may be NULL: NULL equals NULL and sorts before any string.

int vakta_strcmp(const char *a, const char *b);
int vakta_strncasecmp(const char *a, const char *b, size_t n);
void vakta_free(void *p);
size_t vakta_strlen(const char *s);
// A new copy of s; NULL for a NULL s (failed untouched), or NULL with
// *failed = 1 (when failed is given) when memory runs out.
char *vakta_strdup(const char *s, int *failed);

// ---------------------------------------------------------------------------
// Stable merge sort of count elements of size bytes; cmp receives pointers to
// two elements, like qsort's comparator. Equal elements keep their order.

using vakta_compare_fn = int (*)(const void *, const void *);
void vakta_merge_sort(void *base, int count, int size, vakta_compare_fn cmp);
