// Plain-text forms of labels.

#include "gdl/label_text.h"

#include <cstring>

#include "gdl/context.h"
#include "gdl/label_size.h"
#include "vakta/unicode.h"

namespace {

// Turns labels with their escape markup into plain text: a first line, an HTML preformatted block
// or normalized UTF-8. plexa_label_to_text decodes the label into a temporary list of code points,
// folds, replaces and escapes them there, and hands the list to plexa_normalize_codepoints, which
// fills the caller's vector. plexa_label_to_text_static runs the same conversion into a buffer
// kept for each thread.
constexpr int kDownTack = 0x22A4; // written as "top"
constexpr int kUpTack = 0x22A5;   // written as "bot"

bool is_escape(char c) { return c == plexa_label_escape_char; }

void append_ascii(plexa_vector_int_t *cps, const char *text) {
  for (; *text != '\0'; ++text)
    plexa_vector_int_append(cps, static_cast<unsigned char>(*text));
}

bool ends_with_space(const plexa_vector_int_t *cps) {
  return cps->m_nentries > 0 && cps->m_table[cps->m_nentries - 1] == ' ';
}

// Appends the character as the escape mode writes it.
void append_escaped(plexa_vector_int_t *cps, int cp, int mode) {
  if (mode == PLEXA_LABEL_ESCAPE_NONE) {
    plexa_vector_int_append(cps, cp);
    return;
  }
  const char *escape = nullptr;
  switch (cp) {
  case 7:
    escape = "\\a";
    break;
  case 8:
    escape = "\\b";
    break;
  case 9:
    escape = "\\t";
    break;
  case 10:
    escape = "\\n";
    break;
  case 11:
    escape = "\\v";
    break;
  case 13:
    escape = "\\r";
    break;
  case '"':
    escape = "\\\"";
    break;
  case '<':
    if (mode != PLEXA_LABEL_ESCAPE_C)
      escape = "&lt;";
    break;
  case '>':
    if (mode != PLEXA_LABEL_ESCAPE_C)
      escape = "&gt;";
    break;
  default:
    if (cp < 32)
      return; // other control characters are dropped
    break;
  }
  if (escape != nullptr)
    append_ascii(cps, escape);
  else
    plexa_vector_int_append(cps, cp);
}

} // namespace

const char *plexa_label_first_line(plexa_context *ctx, const char *label) {
  if (label == nullptr)
    return nullptr;
  // The search is on raw bytes: escapes stay in the answer and a rule does not end the line.
  // "ab\ncd" interns the 2 bytes "ab".
  const char *end = std::strchr(label, '\n');
  if (end == nullptr)
    return label;
  if (end == label)
    return plexa_symtab_intern(ctx, "");
  return plexa_symtab_intern_n(ctx, label, static_cast<int>(end - label));
}

int plexa_label_to_pre(const char *label, plexa_vector_char_t *out) {
  plexa_vector_char_clear(out);
  if (label == nullptr || label[0] == '\0')
    return 0;
  plexa_vector_char_append_cstr(out, "<pre>");
  for (const char *p = label; *p != '\0';) {
    if (is_escape(*p)) {
      const int n = plexa_label_escape_length(p);
      if (n == 0)
        break; // cut short by the end of the text
      p += n;
      continue;
    }
    // Bytes are copied without decoding, so a multi-byte character passes through whole. A rule
    // leaves nothing behind, not even the line feed that plexa_label_to_text puts there.
    const char b = *p++;
    plexa_vector_char_append(out, (b == 7 || b == 11 || b == 13) ? ' ' : b);
  }
  plexa_vector_char_append_cstr(out, "</pre>");
  return plexa_vector_char_size(out);
}

int plexa_label_to_text(const char *label, int max_chars, int append, int ellipsis, int fold,
                        int case_fold, int symbol_words, int escape_mode,
                        plexa_vector_char_t *out) {
  if (append == 0)
    plexa_vector_char_clear(out);
  if (label == nullptr || label[0] == '\0')
    return plexa_vector_char_size(out);

  plexa_vector_int_t *cps = plexa_vector_int_new_default();
  if (cps == nullptr)
    return plexa_vector_char_size(out);
  int limit = max_chars;
  const int used = plexa_vector_char_size(out);
  // With max_chars 5 and "ab" already in out, the joining space leaves room for 4 characters. It
  // also makes ends_with_space true, so fold drops a space that opens the label.
  if (append == 1 && used > 0 && out->m_table[used - 1] != ' ') {
    plexa_vector_int_append(cps, ' ');
    if (limit > 0)
      --limit;
  }

  const char *p = label;
  while (limit != 0 && *p != '\0') {
    int cp;
    if (is_escape(*p)) {
      const int n = plexa_label_escape_length(p);
      if (n == 0)
        break;
      const bool rule = p[1] == plexa_label_rule_letter;
      p += n;
      if (!rule)
        continue; // style and colour escapes are dropped
      cp = '\n';
    } else {
      const int n = plexa_label_decode_char(p, &cp);
      if (n == 0)
        break;
      p += n;
    }
    // Folding comes before append_escaped, so a folded tab or line feed is never written as \t or
    // \n. "a\t\nb" becomes "a b".
    if (fold != 0) {
      if (cp == 7 || cp == 9 || cp == 10 || cp == 11 || cp == 13)
        cp = ' ';
      if (cp == ' ' && (cps->m_nentries == 0 || ends_with_space(cps)))
        continue;
    }
    if (symbol_words != 0 && (cp == kDownTack || cp == kUpTack)) {
      const char *word = cp == kDownTack ? " top " : " bot ";
      // Stepping the pointer by one skips the word's leading space.
      if (cps->m_nentries == 0 || ends_with_space(cps))
        ++word;
      append_ascii(cps, word);
    } else {
      append_escaped(cps, cp, escape_mode);
    }
    // The limit counts characters read, not written: "<" written as "&lt;" costs one, and so does
    // a control character that append_escaped drops. A space folded away costs nothing. A negative
    // limit never changes.
    if (limit > 0)
      --limit;
  }

  // One removal is enough, because folding never lets two spaces stand together.
  if (fold != 0 && ends_with_space(cps))
    plexa_vector_int_remove_last(cps, 1);
  if (ellipsis != 0 && cps->m_nentries > 0 && limit == 0)
    append_ascii(cps, "...");
  plexa_normalize_codepoints(out, cps, append == 0, case_fold);
  plexa_vector_int_delete(cps);
  return plexa_vector_char_size(out);
}

namespace {

// One buffer per thread, freed when the thread ends.
struct ThreadBuffer {
  plexa_vector_char_t *text = nullptr;
  ~ThreadBuffer() { plexa_vector_char_delete(text); }
};

thread_local ThreadBuffer thread_buffer;

} // namespace

const char *plexa_label_to_text_static(const char *label, int fold, int case_fold,
                                       int escape_mode) {
  // Made on the thread's first call and reused afterwards; a failed creation is tried again on the
  // next call.
  if (thread_buffer.text == nullptr) {
    thread_buffer.text = plexa_vector_char_new_default();
    if (thread_buffer.text == nullptr)
      return "";
  }
  plexa_label_to_text(label, -1, 0, 0, fold, case_fold, 0, escape_mode, thread_buffer.text);
  const char *text = plexa_vector_char_cstr(thread_buffer.text);
  return text != nullptr ? text : "";
}
