// Unicode text: encoders, the lax UTF-8 decoder, combining classes, NFKD
// decomposition with canonical reordering, and full case folding, all on the
// Unicode 4.1.0 data.
#include "vakta/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the Unicode functions at three levels: single code points through the encoders, the
// decoder and the class and folding lookups; the data tables by a walk over the whole code range;
// and complete texts through the normaliser. Inputs and results pass through the library's
// growable vectors, which the helpers here turn into standard strings and vectors for comparison.
// A test deletes each vector it makes. The expected bytes in the table of normalising cases are
// built with the library's own UTF-8 encoder, so that test rests on the encoder cases being right.
std::string text_of(const plexa_vector_char_t *v) {
  return std::string(v->m_table, v->m_nentries);
}

std::vector<int> ints_of(const plexa_vector_int_t *v) {
  return std::vector<int>(v->m_table, v->m_table + v->m_nentries);
}

// The caller owns the vector and has to delete it; the normaliser later rewrites it in place.
plexa_vector_int_t *make_cps(const std::vector<int> &cps) {
  plexa_vector_int_t *v = plexa_vector_int_new_default();
  for (int cp : cps) plexa_vector_int_append(v, cp);
  return v;
}

// UTF-8 of a code-point list, through the encoder under test.
std::string utf8(const std::vector<int> &cps) {
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  for (int cp : cps) plexa_utf8_append(out, cp);
  std::string s = text_of(out);
  plexa_vector_char_delete(out);
  return s;
}

// ---------------------------------------------------------------------------
// Encoders.

struct EncodeCase {
  int cp;
  std::string utf8;
  std::vector<unsigned short> utf16;
};

TEST(UnicodeEncode, Utf8AndUtf16) {
  // For U+1F600 the pair comes from 0x1F600 - 0x10000 = 0xF600: its upper bits, 0x3D, give 0xD83D
  // and its low ten, 0x200, give 0xDE00. Lengths are compared too, so the single zero byte for
  // -0x100 differs from an empty text.
  const EncodeCase cases[] = {
      {0x41, "\x41", {0x0041}},
      {0x7F, "\x7F", {0x007F}},
      {0x80, "\xC2\x80", {0x0080}},
      {0x7FF, "\xDF\xBF", {0x07FF}},
      {0x800, "\xE0\xA0\x80", {0x0800}},
      {0xD800, "\xED\xA0\x80", {0xD800}},  // surrogates are not rejected
      {0xFFFF, "\xEF\xBF\xBF", {0xFFFF}},
      {0x10000, "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {0x1F600, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {-1, "\xFF", {0xFFFF}},              // negative values: their low bits
      {-0x100, std::string(1, '\0'), {0xFF00}},
  };
  for (const EncodeCase &c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(utf8({c.cp}), c.utf8);
    plexa_vector_ushort_t *u16 = plexa_vector_ushort_new_default();
    plexa_utf16_append(u16, c.cp);
    EXPECT_EQ(std::vector<unsigned short>(u16->m_table, u16->m_table + u16->m_nentries), c.utf16);
    plexa_vector_ushort_delete(u16);
  }
}

// Values above 0x10FFFF are encoded too, with the lead byte cut to 8 bits.
TEST(UnicodeEncode, BeyondUnicodeRange) {
  // The bits above the low 18 go into the lead byte: 0x7FFFFFFF >> 18 is 0x1FFF, whose low 8 bits
  // are 0xFF. For 0x200000 the shift gives 8, and 0xF0 | 8 is 0xF8.
  EXPECT_EQ(utf8({0x7FFFFFFF}), "\xFF\xBF\xBF\xBF");
  EXPECT_EQ(utf8({0x200000}), "\xF8\x80\x80\x80");
}

// ---------------------------------------------------------------------------
// Decoder.

struct DecodeCase {
  const char *name;
  std::string bytes;  // without the terminating NUL
  std::vector<int> cps;
};

TEST(UnicodeDecode, LaxUtf8) {
  // Continuation bytes are masked, not checked: 0xC3 0x41 gives 3 << 6 | 1 = 0xC1. A byte that
  // cannot lead a sequence stands for itself. When the NUL falls inside a sequence, decoding stops
  // and nothing of that sequence is kept, so 0xE9 0x41 yields no code point at all, not even 0x41.
  const DecodeCase cases[] = {
      {"ascii", "Ab", {0x41, 0x62}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"lone continuation byte", "\xA9", {0xA9}},
      {"bytes that start nothing", "\xF8\xFF", {0xF8, 0xFF}},
      {"continuation bits unchecked", "\xC3\x41", {0xC1}},
      {"overlong NUL", "\xC0\x80", {0}},
      {"overlong slash", "\xC0\xAF", {0x2F}},
      {"surrogate", "\xED\xA0\x80", {0xD800}},
      {"cut short by the NUL", "\xE9\x41", {}},
      {"cut short after text", "x\xF0\x9F\x98", {0x78}},
  };
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(c.name);
    plexa_vector_int_t *cps = plexa_vector_int_new_default();
    plexa_utf8_decode(cps, c.bytes.c_str());
    EXPECT_EQ(ints_of(cps), c.cps);
    plexa_vector_int_delete(cps);
  }
}

// Every cut-short sequence in a heap buffer of exactly its size: the address
// sanitizer catches any read behind the terminating NUL.
TEST(UnicodeDecode, ReadsNothingBehindTheNul) {
  const char *texts[] = {"\xC3", "\xE9", "\xE9\x41", "\xF0", "\xF0\x9F", "\xF0\x9F\x98",
                         "a\xC3", "\xFF", ""};
  for (const char *t : texts) {
    const size_t n = std::strlen(t) + 1;
    // A string literal could have readable bytes after it, so each text is copied to a block that
    // ends at its NUL. The results are not compared; the calls only have to stay within the block.
    std::unique_ptr<char[]> exact(new char[n]);
    std::memcpy(exact.get(), t, n);
    plexa_vector_int_t *cps = plexa_vector_int_new_default();
    plexa_utf8_decode(cps, exact.get());
    plexa_vector_int_delete(cps);
    plexa_vector_char_t *out = plexa_vector_char_new_default();
    plexa_normalize_utf8(out, exact.get(), 1, 1);
    plexa_vector_char_delete(out);
  }
}

// ---------------------------------------------------------------------------
// Combining classes.

TEST(UnicodeCombiningClass, TellingRows) {
  // 0x0487, 0x07EB and 0x1DC4 are expected to have class 0, as are values outside the code range,
  // -5 and 0x7FFFFFFF, which the lookup must take without failing.
  const struct {
    int cp, cls;
  } rows[] = {
      {0x0041, 0},   {0x0300, 230}, {0x0314, 230}, {0x0315, 232},  {0x0316, 220},
      {0x0319, 220}, {0x031B, 216}, {0x0321, 202}, {0x0322, 202},  {0x0334, 1},
      {0x0338, 1},   {0x0345, 240}, {0x035C, 233}, {0x035D, 234},  {0x035E, 234},
      {0x05B0, 10},  {0x05B9, 19},  {0x05BA, 0},   {0x05BB, 20},   {0x05BD, 22},
      {0x064B, 27},  {0x0652, 34},  {0x0670, 35},  {0x0711, 36},   {0x093C, 7},
      {0x094D, 9},   {0x0C55, 84},  {0x0C56, 91},  {0x0E38, 103},  {0x0E39, 103},
      {0x0E48, 107}, {0x0E4B, 107}, {0x0EB8, 118}, {0x0EB9, 118},  {0x0EC8, 122},
      {0x0ECB, 122}, {0x0F71, 129}, {0x0F72, 130}, {0x0F74, 132},  {0x302A, 218},
      {0x302E, 224}, {0x302F, 224}, {0x3099, 8},   {0x309A, 8},    {0x1DC0, 230},
      {0x1DC1, 230}, {0x1DC2, 220}, {0x1DC3, 230}, {0xA806, 9},    {0x10A0D, 220},
      {0x1D16D, 226}, {0x0487, 0},  {0x07EB, 0},   {0x1DC4, 0},    {-5, 0},
      {0x7FFFFFFF, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.cp);
    EXPECT_EQ(plexa_combining_class(r.cp), r.cls);
    EXPECT_EQ(plexa_is_combining_mark(r.cp), r.cls != 0);
  }
}

TEST(UnicodeCombiningClass, CompareOnlyOrdersMarks) {
  // The classes are 230, 220 and 0. A starter compares equal to both marks although the marks
  // differ, so this is no consistent order for a whole text; it can sort only runs made up of
  // marks.
  const int a = 0x0301, b = 0x0316, starter = 0x41;
  EXPECT_GT(plexa_combining_class_compare(&a, &b), 0);
  EXPECT_LT(plexa_combining_class_compare(&b, &a), 0);
  EXPECT_EQ(plexa_combining_class_compare(&a, &a), 0);
  EXPECT_EQ(plexa_combining_class_compare(&a, &starter), 0);
  EXPECT_EQ(plexa_combining_class_compare(&starter, &b), 0);
}

// ---------------------------------------------------------------------------
// The generated data as a whole: the figures of the 4.1.0 database, and the
// properties every table entry must have.

TEST(UnicodeData, FiguresOfVersion41) {
  int marks = 0, folded = 0, decomposed = 0, wide = 0;
  int parts[plexa_decomp_max_length], fold[3];
  for (int cp = 1; cp <= 0x10FFFF; cp++) {
    if (plexa_combining_class(cp) != 0) marks++;
    if (plexa_case_fold(cp, fold) != 0) folded++;
    // The 11172 Hangul syllables are left out of the figures; they do decompose, as the
    // normalising cases show, and would swamp the count of 5389.
    if (cp >= 0xAC00 && cp <= 0xD7A3) continue;
    const int n = plexa_decompose(cp, parts);
    if (n == 1 && parts[0] == cp) continue;
    decomposed++;
    for (int k = 0; k < n; k++) {
      // Counts a code point once, however many of its parts need more than 16 bits.
      if (parts[k] > 0xFFFF) {
        wide++;
        break;
      }
    }
  }
  EXPECT_EQ(marks, 384);
  EXPECT_EQ(folded, 981);
  EXPECT_EQ(decomposed, 5389);
  EXPECT_EQ(wide, 124);

  int blocks = 0;
  for (int i = 0; i < plexa_decomp_bucket_count; i++) {
    const plexa_decomp_block &b = plexa_decomp_blocks[i];
    // An all-zero row marks an unused bucket. Each used block must sit exactly at its home
    // position, block * 5 modulo the bucket count, so no two blocks may fall on the same bucket.
    if (b.block == 0 && b.first == 0 && b.low == 0 && b.high == 0) continue;
    blocks++;
    EXPECT_EQ(b.block * 5 % plexa_decomp_bucket_count, i);
    EXPECT_LE(b.low, b.high);
    // low and high are both included, so a block uses high - low + 1 index entries starting at
    // first, and the last must still lie in the table.
    EXPECT_LE(b.first + b.high - b.low, plexa_decomp_index_length - 1);
  }
  EXPECT_EQ(blocks, 85);
  EXPECT_EQ(plexa_decomp_seq16[0], 0);
}

// Mappings are complete and in canonical order: decomposing any of their values
// again gives that value back, and no mark follows a mark of higher class.
TEST(UnicodeData, DecompositionsAreCompleteAndOrdered) {
  int parts[plexa_decomp_max_length], again[plexa_decomp_max_length];
  for (int cp = 1; cp <= 0x10FFFF; cp++) {
    const int n = plexa_decompose(cp, parts);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, plexa_decomp_max_length);
    for (int k = 0; k < n; k++) {
      // A zero part would end the text early in the normaliser, which stops at the first value
      // that is not positive.
      ASSERT_GT(parts[k], 0) << std::hex << cp;
      ASSERT_EQ(plexa_decompose(parts[k], again), 1) << std::hex << cp;
      ASSERT_EQ(again[0], parts[k]) << std::hex << cp;
      if (k > 0) {
        const int prev = plexa_combining_class(parts[k - 1]);
        const int cur = plexa_combining_class(parts[k]);
        // Only neighbours that are both marks are compared; a starter, class 0, separates runs.
        ASSERT_FALSE(prev != 0 && cur != 0 && prev > cur) << std::hex << cp;
      }
    }
  }
}

TEST(UnicodeData, FoldingRows) {
  const struct {
    int cp;
    std::vector<int> to;  // empty: no folding
  } rows[] = {
      {0x0041, {0x0061}},
      {0x005A, {0x007A}},
      {0x0061, {}},
      {0x00B5, {0x03BC}},
      {0x00DF, {0x0073, 0x0073}},
      {0x0100, {0x0101}},
      {0x0101, {}},
      {0x0130, {0x0069, 0x0307}},
      {0x0149, {0x02BC, 0x006E}},
      {0x0241, {0x0294}},
      {0x0345, {0x03B9}},
      {0x0390, {0x03B9, 0x0308, 0x0301}},
      {0x1E9E, {}},
      {0x1F88, {0x1F00, 0x03B9}},
      {0xFB00, {0x0066, 0x0066}},
      {0x2C00, {0x2C30}},
      {0x2C2E, {0x2C5E}},
      {0x10400, {0x10428}},
      {0x10427, {0x1044F}},
      {0x023A, {}},
      {0x2C60, {}},
      {0x03FD, {}},
      {0x2132, {}},
      {-1, {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.cp);
    // Three is the longest folding in these rows, the one for 0x0390. Without a folding the call
    // returns 0 and the array is not read.
    int out[3];
    const int n = plexa_case_fold(r.cp, out);
    EXPECT_EQ(std::vector<int>(out, out + n), r.to);
  }
}

// ---------------------------------------------------------------------------
// Normalisation.

struct NormalizeCase {
  const char *name;
  std::vector<int> in;
  int fold;
  std::vector<int> out;
};

TEST(UnicodeNormalize, DecomposeReorderFold) {
  // Decomposition comes before folding: 0x1F88 becomes 0x0391 0x0313 0x0345 and then 0x03B1 0x0313
  // 0x03B9. For 0x00E9 0x0323 the parts are 0x65 0x0301 0x0323, with classes 230 and 220 for the
  // marks, so the two marks swap. Syllable 0xD7A3 has index 11171 = (18 * 21 + 20) * 28 + 27,
  // which gives 0x1100 + 18, 0x1161 + 20 and 0x11A7 + 27.
  const NormalizeCase cases[] = {
      {"A ring", {0x00C5}, 0, {0x41, 0x030A}},
      {"A ring folded", {0x00C5}, 1, {0x61, 0x030A}},
      {"fi ligature", {0xFB01}, 0, {0x66, 0x69}},
      {"one half", {0x00BD}, 0, {0x31, 0x2044, 0x32}},
      {"ohm sign", {0x2126}, 0, {0x03A9}},
      {"ohm sign folded", {0x2126}, 1, {0x03C9}},
      {"Hangul LV", {0xAC00}, 0, {0x1100, 0x1161}},
      {"Hangul LVT", {0xAC01}, 0, {0x1100, 0x1161, 0x11A8}},
      {"last Hangul syllable", {0xD7A3}, 0, {0x1112, 0x1175, 0x11C2}},
      {"parenthesised Hangul", {0x320E}, 0, {0x28, 0x1100, 0x1161, 0x29}},
      {"marks sorted by class", {0x61, 0x0301, 0x0316}, 0, {0x61, 0x0316, 0x0301}},
      {"equal classes keep order", {0x61, 0x0301, 0x0300}, 0, {0x61, 0x0301, 0x0300}},
      {"marks of a decomposition reordered with what follows",
       {0x00E9, 0x0323},
       0,
       {0x65, 0x0323, 0x0301}},
      {"runs apart", {0x0301, 0x0316, 0x62, 0x0301, 0x0316}, 0,
       {0x0316, 0x0301, 0x62, 0x0316, 0x0301}},
      {"sharp s folded", {0x00DF}, 1, {0x73, 0x73}},
      {"dotted I folded", {0x0130}, 1, {0x69, 0x0307}},
      {"dotted I", {0x0130}, 0, {0x49, 0x0307}},
      {"long s dot decomposed then folded", {0x1E9B}, 1, {0x73, 0x0307}},
      {"iota subscript decomposed, then folded", {0x1F88}, 1, {0x03B1, 0x0313, 0x03B9}},
      {"above U+FFFF", {0x1D15E}, 0, {0x1D157, 0x1D165}},
      {"longest mapping", {0xFDFA}, 0,
       {0x0635, 0x0644, 0x0649, 0x0020, 0x0627, 0x0644, 0x0644, 0x0647, 0x0020,
        0x0639, 0x0644, 0x064A, 0x0647, 0x0020, 0x0648, 0x0633, 0x0644, 0x0645}},
      {"newer than 4.1: Balinese", {0x1B06}, 0, {0x1B06}},
      {"newer than 4.1: not folded", {0x2C60, 0x023A}, 1, {0x2C60, 0x023A}},
      {"newer than 4.1: capital sharp s", {0x1E9E}, 1, {0x1E9E}},
      {"glottal stop folded as in 4.1", {0x0241}, 1, {0x0294}},
      {"zero ends the text", {0x41, 0, 0x42}, 0, {0x41}},
      {"negative ends the text", {0x41, -7, 0x42}, 1, {0x61}},
      {"empty", {}, 1, {}},
  };
  for (const NormalizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    plexa_vector_int_t *cps = make_cps(c.in);
    plexa_vector_char_t *out = plexa_vector_char_new_default();
    plexa_normalize_codepoints(out, cps, 1, c.fold);
    // The input vector itself holds the result, while out receives the same text as UTF-8.
    EXPECT_EQ(ints_of(cps), c.out);
    EXPECT_EQ(text_of(out), utf8(c.out));
    plexa_vector_char_delete(out);
    plexa_vector_int_delete(cps);
  }
}

TEST(UnicodeNormalize, ByteForms) {
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_normalize_utf8(out, "\xC3\x85", 1, 0);
  EXPECT_EQ(text_of(out), "\x41\xCC\x8A");
  // The flag 1 after the text clears out first, so reusing it does not join the results.
  plexa_normalize_utf8(out, "\xC3\x85", 1, 1);
  EXPECT_EQ(text_of(out), "\x61\xCC\x8A");
  // The literal is split because e is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  plexa_normalize_utf8(out, "Stra\xC3\x9F" "e", 1, 1);
  EXPECT_EQ(text_of(out), "strasse");
  // The overlong NUL ends the text in the normaliser.
  plexa_normalize_utf8(out, "ab\xC0\x80" "cd", 1, 0);
  EXPECT_EQ(text_of(out), "ab");
  plexa_vector_char_delete(out);
}

TEST(UnicodeNormalize, ClearOrAppend) {
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_vector_char_append_cstr(out, "xy");
  plexa_normalize_utf8(out, "", 0, 0);
  EXPECT_EQ(text_of(out), "xy");
  plexa_normalize_utf8(out, "\xEF\xAC\x81", 0, 0);  // U+FB01
  EXPECT_EQ(text_of(out), "xyfi");
  // A null text is treated like an empty one: with the clear flag at 0, out stays as it was.
  plexa_normalize_utf8(out, nullptr, 0, 1);
  EXPECT_EQ(text_of(out), "xyfi");
  plexa_normalize_utf8(out, "", 1, 0);
  EXPECT_EQ(text_of(out), "");
  plexa_vector_char_delete(out);
}

// Arbitrary bytes never fail and always give well-formed output for what they
// decode to (run under the sanitizers in CI).
TEST(UnicodeNormalize, ArbitraryBytes) {
  std::mt19937 gen(20240101);
  // Zero bytes are left out because the first one would end the text. A length of 0 is allowed and
  // must give empty output, as the bound is then 0.
  std::uniform_int_distribution<int> byte(1, 255), len(0, 40);
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  for (int round = 0; round < 2000; round++) {
    const int n = len(gen);
    std::unique_ptr<char[]> text(new char[n + 1]);
    for (int k = 0; k < n; k++) text[k] = static_cast<char>(byte(gen));
    text[n] = '\0';
    plexa_normalize_utf8(out, text.get(), 1, round & 1);
    // Each input byte yields at most one code point, and each code point at
    // most 18 of decomposition, 3 of folding each, 4 UTF-8 bytes each.
    EXPECT_LE(static_cast<int>(out->m_nentries), n * 18 * 3 * 4);
  }
  plexa_vector_char_delete(out);
}

}  // namespace
