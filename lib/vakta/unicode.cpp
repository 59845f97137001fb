// Unicode text: encoders, the lax UTF-8 decoder and the NFKD normaliser with
// optional full case folding, on the Unicode 4.1.0 data of unicode_tables.inc.
//
// The code-point vectors handed in may come from outside input (label texts,
// search strings), so every walk over them is bounded by the vector's count as
// well as by the first code point that is 0 or negative.
#include "vakta/unicode.h"

#include <cstdlib>

#include "vakta/vakta.h"

#include "vakta/unicode_tables.inc"

namespace {

constexpr int hangul_base = 0xAC00;
constexpr int hangul_count = 11172;
constexpr int hangul_l_base = 0x1100;
constexpr int hangul_v_base = 0x1161;
constexpr int hangul_t_base = 0x11A7;
constexpr int hangul_t_count = 28;
constexpr int hangul_n_count = 21 * hangul_t_count;

int compare_classes(const void *a, const void *b) {
  return plexa_combining_class_compare(static_cast<const int *>(a), static_cast<const int *>(b));
}

// Takes the code points away from cps, leaving it empty: answers the old table
// (the caller frees it) and its count.
int *take_codepoints(plexa_vector_int_t *cps, int *count) {
  *count = static_cast<int>(cps->m_nentries);
  int *old = plexa_vector_int_table(cps);
  plexa_vector_int_init_empty(cps);
  return old;
}

}  // namespace

void plexa_utf8_append(plexa_vector_char_t *out, int cp) {
  // Unsigned arithmetic: the shifts below act on the bit pattern, and values
  // above 0x1FFFFF keep only what fits in the lead byte.
  const uint32_t u = static_cast<uint32_t>(cp);
  auto put = [out](uint32_t byte) {
    plexa_vector_char_append(out, static_cast<char>(byte & 0xFF));
  };
  if (cp <= 0x7F) {
    put(u);
  } else if (cp <= 0x7FF) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else if (cp <= 0xFFFF) {
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xF0 | (u >> 18));
    put(0x80 | ((u >> 12) & 0x3F));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
}

void plexa_utf16_append(plexa_vector_ushort_t *out, int cp) {
  const uint32_t u = static_cast<uint32_t>(cp);
  if (cp <= 0xFFFF) {
    plexa_vector_ushort_append(out, static_cast<unsigned short>(u & 0xFFFF));
    return;
  }
  const uint32_t high = 0xD800 | ((u - 0x10000) >> 10);
  plexa_vector_ushort_append(out, static_cast<unsigned short>(high & 0xFFFF));
  plexa_vector_ushort_append(out, static_cast<unsigned short>(0xDC00 | (u & 0x3FF)));
}

int plexa_combining_class(int cp) { return cp < 0 ? 0 : vakta_ccc_decide(cp); }

bool plexa_is_combining_mark(int cp) { return plexa_combining_class(cp) != 0; }

int plexa_combining_class_compare(const int *a, const int *b) {
  const int ca = plexa_combining_class(*a);
  const int cb = plexa_combining_class(*b);
  return ca != 0 && cb != 0 ? ca - cb : 0;
}

int plexa_decompose(int cp, int out[plexa_decomp_max_length]) {
  const int s = cp - hangul_base;
  if (s >= 0 && s < hangul_count) {
    out[0] = hangul_l_base + s / hangul_n_count;
    out[1] = hangul_v_base + (s % hangul_n_count) / hangul_t_count;
    if (s % hangul_t_count == 0) return 2;
    out[2] = hangul_t_base + s % hangul_t_count;
    return 3;
  }
  out[0] = cp;
  // An unused bucket is all zeros and would "match" code point 0, so the
  // lookup starts at 1.
  if (cp <= 0) return 1;
  const int block = cp >> 7;
  const plexa_decomp_block &b = plexa_decomp_blocks[block * 5 % plexa_decomp_bucket_count];
  const int low7 = cp & 0x7F;
  if (b.block != block || low7 < b.low || low7 > b.high) return 1;
  const unsigned entry = plexa_decomp_index[b.first + low7 - b.low];
  const int offset = static_cast<int>(entry & 0x7FFF);
  if (offset == 0) return 1;
  const bool single = (entry & 0x8000) != 0;
  int n = 0;
  if (offset < plexa_decomp_seq16_length) {
    const uint16_t *seq = plexa_decomp_seq16 + offset;
    if (single) {
      out[0] = seq[0];
      return 1;
    }
    while (seq[n] != 0 && n < plexa_decomp_max_length) {
      out[n] = seq[n];
      n++;
    }
  } else {
    const uint32_t *seq = plexa_decomp_seq32 + (offset - plexa_decomp_seq16_length);
    if (single) {
      out[0] = static_cast<int>(seq[0]);
      return 1;
    }
    while (seq[n] != 0 && n < plexa_decomp_max_length) {
      out[n] = static_cast<int>(seq[n]);
      n++;
    }
  }
  return n;
}

int plexa_case_fold(int cp, int out[3]) { return cp < 0 ? 0 : vakta_fold_decide(cp, out); }

void plexa_normalize_codepoints(plexa_vector_char_t *out, plexa_vector_int_t *cps, int clear,
                                int fold) {
  // 1. Decomposition, up to the first code point that is 0 or negative.
  int count = 0;
  int *old = take_codepoints(cps, &count);
  int parts[plexa_decomp_max_length];
  for (int i = 0; i < count && old[i] > 0; i++) {
    const int n = plexa_decompose(old[i], parts);
    for (int k = 0; k < n; k++) plexa_vector_int_append(cps, parts[k]);
  }
  std::free(old);

  // 2. Canonical reordering: every run of two or more marks is sorted stably
  // by class, so marks of one class keep their order.
  int *cp = plexa_vector_int_table(cps);
  count = static_cast<int>(cps->m_nentries);
  for (int i = 0; i < count;) {
    if (plexa_combining_class(cp[i]) == 0) {
      i++;
      continue;
    }
    int end = i + 1;
    while (end < count && plexa_combining_class(cp[end]) != 0) end++;
    if (end - i > 1) vakta_merge_sort(cp + i, end - i, sizeof(int), compare_classes);
    i = end;
  }

  // 3. Full case folding; the results are not decomposed again.
  if (fold) {
    old = take_codepoints(cps, &count);
    int folded[3];
    for (int i = 0; i < count; i++) {
      const int n = plexa_case_fold(old[i], folded);
      if (n == 0) {
        plexa_vector_int_append(cps, old[i]);
      } else {
        for (int k = 0; k < n; k++) plexa_vector_int_append(cps, folded[k]);
      }
    }
    std::free(old);
  }

  // 4, 5. The UTF-8 text.
  if (clear) plexa_vector_char_clear(out);
  cp = plexa_vector_int_table(cps);
  count = static_cast<int>(cps->m_nentries);
  for (int i = 0; i < count; i++) plexa_utf8_append(out, cp[i]);
}

int plexa_utf8_decode(plexa_vector_int_t *cps, const char *text) {
  int status = VAKTA_OK;
  if (!text) return status;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  // Each continuation byte is tested for the terminating NUL before the next
  // one is read, so a cut-short sequence stops the text at the NUL.
  while (*p) {
    const unsigned b = *p;
    int more;
    unsigned cp;
    if (b <= 0x7F) {
      more = 0;
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3;
      cp = b & 0x07;
    } else {
      more = 0;
      cp = b;
    }
    p++;
    for (int k = 0; k < more; k++, p++) {
      if (*p == 0) return status;
      cp = (cp << 6) | (*p & 0x3F);
    }
    status = plexa_vector_int_append(cps, static_cast<int>(cp));
  }
  return status;
}

void plexa_normalize_utf8(plexa_vector_char_t *out, const char *text, int clear, int fold) {
  plexa_vector_int_t *cps = plexa_vector_int_new_default();
  if (!cps) {
    // Nothing can be decoded without a vector; the text counts as empty.
    if (clear) plexa_vector_char_clear(out);
    return;
  }
  plexa_utf8_decode(cps, text);
  plexa_normalize_codepoints(out, cps, clear, fold);
  plexa_vector_int_delete(cps);
}
