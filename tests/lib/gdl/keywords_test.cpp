// The keyword table: every keyword in its own slot, found by its folded text,
// with the token of its notion.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "gdl/keywords.h"
#include "gdl/reader.h"

namespace {

// Measures the word with strlen and turns a miss into "none", so hits and misses can be compared
// as plain strings. A word with a NUL inside would be looked up only up to that NUL.
std::string token_of(const char *word) {
  const gdl_keyword *k = gdl_keyword_lookup(word, static_cast<int>(strlen(word)));
  return k != nullptr ? gdl_token_name(k->token) : "none";
}

TEST(Keywords, EveryEntryIsFoundInItsSlot) {
  int count = 0;
  std::map<std::string, int> spellings; // token name -> number of keywords
  for (int slot = 0; slot < GDL_KEYWORD_SLOTS; ++slot) {
    const gdl_keyword &k = gdl_keyword_table.slot[slot];
    if (k.text == nullptr)
      continue;
    ++count;
    EXPECT_GE(slot, 2);
    EXPECT_EQ(static_cast<int>(strlen(k.text)), k.length);
    // The hash is the slot number itself, with no probing. A text stored twice would fail here,
    // because its hash can equal only one of the two slots.
    EXPECT_EQ(gdl_keyword_hash(k.text, k.length), static_cast<unsigned>(slot)) << k.text;
    EXPECT_EQ(gdl_keyword_lookup(k.text, k.length), &k) << k.text;
    spellings[gdl_token_name(k.token)]++;
  }
  EXPECT_EQ(count, GDL_KEYWORD_COUNT);
  EXPECT_EQ(spellings.size(), 286u) << "distinct tokens";
  int shared = 0;
  // The comparison adds 0 or 1, so a token with three spellings counts once, the same as one with
  // two.
  for (const auto &[token, n] : spellings)
    shared += n > 1;
  EXPECT_EQ(shared, 41) << "tokens reached by two or three keywords";
}

TEST(Keywords, TokensOfNotionsWithSeveralSpellings) {
  const std::pair<const char *, const char *> cases[] = {
      {"anchor", "T_ANCHOR"},
      {"bentnearedge", "T_BENTNEAREDGE"},
      {"gray", "T_GREY"},
      {"grey", "T_GREY"},
      {"manhattenedges", "T_MANHATTAN"},
      {"manhattanedges", "T_MANHATTAN"},
      {"closeandstrokepath", "T_CLOSESTROKEPATH"},
      {"csp", "T_CLOSESTROKEPATH"},
      {"m", "T_MOVETO"},
      {"l", "T_LINETO"},
      {"x", "T_X"},
      {"y", "T_Y"},
      {"nodealignment", "T_NODE_ALIGN"},
      {"crossingphase", "T_CROSSING_P"},
      {"verticalorder", "T_LEVEL"},
      {"source", "T_SOURCENAME"},
      {"labelcolor", "T_TEXTCOLOR"},
      {"node", "T_NODE"},
      {"nodes", "T_NODES"},
      {"yspace", "T_YSPACE"},
  };
  for (const auto &[word, token] : cases)
    EXPECT_EQ(token_of(word), token) << word;
}

TEST(Keywords, NonKeywords) {
  // Upper case misses too: the lookup expects text that is already folded. The last word is split
  // into two literals because a hex escape swallows all hex digits behind it, and the d and e of
  // "de" would become part of the escape.
  for (const char *word : {"j", "", "nod", "graphs", "NODE", "node_", "abcdefghijklmnopqrstuvwxyza",
                           "crossinganchoroptimizatio", "caf\xC3\xA9",
                           "n\xFF"
                           "de"})
    EXPECT_EQ(token_of(word), "none") << word;
  // A text of 27 letters is never a keyword, whatever its letters.
  EXPECT_EQ(gdl_keyword_lookup("crossinganchoroptimizationx", 27), nullptr);
  EXPECT_EQ(gdl_keyword_lookup(nullptr, 4), nullptr);
}

TEST(Keywords, LengthDecidesNotTheTerminator) {
  // The same buffer gives two keywords: length 4 reads "node", length 5 reads "nodes", and the
  // letters behind the given length play no part. A caller can therefore pass a slice of a longer
  // text without terminating it.
  const gdl_keyword *k = gdl_keyword_lookup("nodesxyz", 4);
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(gdl_token_name(k->token), "T_NODE");
  k = gdl_keyword_lookup("nodesxyz", 5);
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(gdl_token_name(k->token), "T_NODES");
}

} // namespace
