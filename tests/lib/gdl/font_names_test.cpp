// Short font names: every base with every size form, case folding, misses.

#include "gdl/font_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A short name without its size, and the family text that the lookup must return for it.
struct Base {
  const char *base;
  const char *family;
};

constexpr Base kBases[] = {
    {"timr", "Times"},
    {"timb", "Times Bold"},
    {"timi", "Times Italic"},
    {"timbi", "Times Bold Italic"},
    {"helvr", "Helvetica"},
    {"helvb", "Helvetica Bold"},
    {"helvo", "Helvetica Oblique"},
    {"helvbo", "Helvetica Bold Oblique"},
    {"courr", "Courier"},
    {"courb", "Courier Bold"},
    {"couro", "Courier Oblique"},
    {"courbo", "Courier Bold Oblique"},
    {"ncenr", "New Century Schoolbook"},
    {"ncenb", "New Century Schoolbook Bold"},
    {"nceni", "New Century Schoolbook Italic"},
    {"ncenbi", "New Century Schoolbook Bold Italic"},
    {"symb", "Symbol"},
};

struct SizeForm {
  const char *suffix;
  float size;
};

// An empty suffix gives size 0, meaning that the name states none. Sizes below ten carry a leading
// zero, which is why "timr08" is a name and "timr9" a miss.
constexpr SizeForm kSizes[] = {{"", 0.0f},    {"08", 8.0f},  {"10", 10.0f},
                               {"11", 11.0f}, {"12", 12.0f}, {"14", 14.0f},
                               {"18", 18.0f}, {"24", 24.0f}, {"28", 28.0f}};

// Builds each name as base plus suffix and looks it up in lower and upper case. The hash function
// is asked for the lower-case form only, since it does not fold case.
TEST(FontNames, EveryBaseWithEverySizeIsFoundInAnyCase) {
  int found = 0;
  for (const Base &b : kBases) {
    for (const SizeForm &s : kSizes) {
      std::string name = std::string(b.base) + s.suffix;
      std::string upper = name;
      // std::toupper is only defined for values of unsigned char and EOF, hence the inner cast.
      for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string &n : {name, upper}) {
        const char *family = nullptr;
        float size = -1.0f;
        ASSERT_EQ(plexa_font_lookup(n.c_str(), &family, &size), 1) << n;
        EXPECT_STREQ(family, b.family) << n;
        EXPECT_EQ(size, s.size) << n;
      }
      const plexa_font_entry *entry = plexa_font_hash(name.c_str(), static_cast<int>(name.size()));
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_STREQ(entry->name, name.c_str());
      ++found;
    }
  }
  // 17 bases times 9 size forms make 153 names. Equality with the table size shows that the table
  // holds no further entries.
  EXPECT_EQ(found, plexa_font_table_size);
}

TEST(FontNames, FamilyTextsAreTheTablesOwn) {
  const char *a = nullptr;
  const char *b = nullptr;
  ASSERT_EQ(plexa_font_lookup("timr12", &a, nullptr), 1);
  ASSERT_EQ(plexa_font_lookup("TIMR", &b, nullptr), 1);
  // Compares the pointers, not the texts.
  EXPECT_EQ(a, b); // one constant text per family
}

TEST(FontNames, MissesAnswerZeroAndWriteNothing) {
  // Near misses of several kinds: sizes that are not offered, cut or lengthened names, a trailing
  // space, the family text itself, and a first byte above 0x7F, which is negative where char is
  // signed.
  const char *misses[] = {"Helvetica", "tim",     "helvr13", "timr9",   "helvr16", "",
                          "timr120",   "courbo1", "symb8",   "timx12",  "Times",   "timr12 ",
                          "ncenbi288", "timrr",   "c",       "\xe9timr"};
  for (const char *m : misses) {
    // Presets that the lookup would never return, so any write on a miss shows up.
    const char *family = "untouched";
    float size = -7.0f;
    EXPECT_EQ(plexa_font_lookup(m, &family, &size), 0) << m;
    EXPECT_STREQ(family, "untouched") << m;
    EXPECT_EQ(size, -7.0f) << m;
  }
  EXPECT_EQ(plexa_font_lookup(nullptr, nullptr, nullptr), 0);
}

// A caller may ask for only one of the outputs or merely test whether a name exists.
TEST(FontNames, NullOutputsAreAllowed) {
  EXPECT_EQ(plexa_font_lookup("courbo", nullptr, nullptr), 1);
  float size = -1.0f;
  EXPECT_EQ(plexa_font_lookup("courbo", nullptr, &size), 1);
  EXPECT_EQ(size, 0.0f);
}

TEST(FontNames, HashNeedsTheExactLengthAndLowerCase) {
  // Only the given number of characters counts: with length 4 the text "timr12" is read as "timr"
  // and finds the same entry.
  EXPECT_EQ(plexa_font_hash("timr12", 4), plexa_font_hash("timr", 4));
  EXPECT_EQ(plexa_font_hash("timr12", 3), nullptr);
  EXPECT_EQ(plexa_font_hash("TIMR12", 6), nullptr);
  EXPECT_EQ(plexa_font_hash("timr12xyz", 9), nullptr);
  // A text that hashes into an occupied slot but differs from its name.
  const plexa_font_entry *e = plexa_font_hash("timr", 4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(plexa_font_hash("tzmr", 4), nullptr);
}

} // namespace
