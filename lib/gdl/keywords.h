// The keyword table of the GDL reader.
//
// Every word of a GDL text (attribute names, entity keywords, enumeration
// values) is looked up here in its folded form: lower case, underscores
// removed ("Border_Color" -> "bordercolor"). The table is constant data,
// shared by all contexts without a lock. Several spellings of one notion map
// to one token ("manhattenedges" and "manhattanedges" -> T_MANHATTAN).
#pragma once

struct gdl_keyword {
  const char *text; // folded keyword, NUL-terminated; null for an empty slot
  int length;
  int token; // the parser's token number
};

enum : int {
  GDL_KEYWORD_COUNT = 330,
  GDL_KEYWORD_MAX_LENGTH = 26,
  GDL_KEYWORD_SLOTS = 1519, // hash values 0 .. 1518; keywords use 2 .. 1518
};

// The keywords at the slots of their hash values (a perfect hash: one keyword
// per slot at most).
struct gdl_keyword_slots {
  gdl_keyword slot[GDL_KEYWORD_SLOTS];
};
extern const gdl_keyword_slots gdl_keyword_table;

// The hash value of the `length` bytes at text; values above 1518 mean "not a
// keyword" (any byte other than a to z at a hashed position gives one).
unsigned gdl_keyword_hash(const char *text, int length);

// The entry whose keyword equals the `length` bytes at text (no terminator
// needed), or null. Compares bytes as they are: the caller folds the word.
const gdl_keyword *gdl_keyword_lookup(const char *text, int length);
