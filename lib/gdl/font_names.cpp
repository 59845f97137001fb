// Short font names, placed by a perfect hash over the bytes that tell the
// names apart: the 1st and 4th byte (the base) and the 5th to 8th (the base's
// tail and the size digits).

#include "gdl/font_names.h"

// clang-format off
#define PLEXA_FONT_ROW(base, family)                                                   \
  {base, family, 0.0f}, {base "08", family, 8.0f}, {base "10", family, 10.0f},         \
  {base "11", family, 11.0f}, {base "12", family, 12.0f}, {base "14", family, 14.0f},  \
  {base "18", family, 18.0f}, {base "24", family, 24.0f}, {base "28", family, 28.0f}
// clang-format on

constexpr plexa_font_entry plexa_font_table[plexa_font_table_size] = {
    PLEXA_FONT_ROW("timr", "Times"),
    PLEXA_FONT_ROW("timb", "Times Bold"),
    PLEXA_FONT_ROW("timi", "Times Italic"),
    PLEXA_FONT_ROW("timbi", "Times Bold Italic"),
    PLEXA_FONT_ROW("helvr", "Helvetica"),
    PLEXA_FONT_ROW("helvb", "Helvetica Bold"),
    PLEXA_FONT_ROW("helvo", "Helvetica Oblique"),
    PLEXA_FONT_ROW("helvbo", "Helvetica Bold Oblique"),
    PLEXA_FONT_ROW("courr", "Courier"),
    PLEXA_FONT_ROW("courb", "Courier Bold"),
    PLEXA_FONT_ROW("couro", "Courier Oblique"),
    PLEXA_FONT_ROW("courbo", "Courier Bold Oblique"),
    PLEXA_FONT_ROW("ncenr", "New Century Schoolbook"),
    PLEXA_FONT_ROW("ncenb", "New Century Schoolbook Bold"),
    PLEXA_FONT_ROW("nceni", "New Century Schoolbook Italic"),
    PLEXA_FONT_ROW("ncenbi", "New Century Schoolbook Bold Italic"),
    PLEXA_FONT_ROW("symb", "Symbol"),
};

#undef PLEXA_FONT_ROW

namespace {

constexpr int kMinLength = 4;
constexpr int kMaxLength = 8;
constexpr int kMinHash = 4;
constexpr int kMaxHash = 612;
constexpr int kNoEntry = 613; // association value of every byte not listed

constexpr int association(unsigned char c) {
  switch (c) {
  case '0':
    return 249;
  case '1':
    return 0;
  case '2':
    return 10;
  case '4':
    return 20;
  case '8':
    return 5;
  case 'b':
    return 35;
  case 'c':
    return 245;
  case 'h':
    return 70;
  case 'i':
    return 70;
  case 'n':
    return 0;
  case 'o':
    return 70;
  case 'r':
    return 0;
  case 's':
    return 75;
  case 't':
    return 0;
  case 'v':
    return 70;
  default:
    return kNoEntry;
  }
}

// Callers guarantee kMinLength <= length <= kMaxLength.
constexpr int hash_value(const char *text, int length) {
  int h = length + association(static_cast<unsigned char>(text[0])) +
          association(static_cast<unsigned char>(text[3]));
  for (int i = 4; i < length; ++i)
    h += association(static_cast<unsigned char>(text[i]));
  return h;
}

constexpr int name_length(const char *s) {
  int n = 0;
  while (s[n] != '\0')
    ++n;
  return n;
}

struct SlotTable {
  short entry[kMaxHash + 1]; // index into plexa_font_table, -1 for an empty slot
  bool collision_free;
};

// The slots are derived from the table itself at compile time, so the two
// cannot disagree; a collision stops the compilation.
constexpr SlotTable make_slots(const plexa_font_entry *table, int count) {
  SlotTable slots{};
  slots.collision_free = true;
  for (int i = 0; i <= kMaxHash; ++i)
    slots.entry[i] = -1;
  for (int i = 0; i < count; ++i) {
    const int len = name_length(table[i].name);
    const int h = hash_value(table[i].name, len);
    if (len < kMinLength || len > kMaxLength || h < kMinHash || h > kMaxHash ||
        slots.entry[h] != -1) {
      slots.collision_free = false;
      continue;
    }
    slots.entry[h] = static_cast<short>(i);
  }
  return slots;
}

constexpr SlotTable kSlots = make_slots(plexa_font_table, plexa_font_table_size);
static_assert(kSlots.collision_free, "every short font name needs a slot of its own");

} // namespace

const plexa_font_entry *plexa_font_hash(const char *text, int length) {
  if (text == nullptr || length < kMinLength || length > kMaxLength)
    return nullptr;
  const int h = hash_value(text, length);
  if (h < kMinHash || h > kMaxHash)
    return nullptr;
  const int index = kSlots.entry[h];
  if (index < 0)
    return nullptr;
  const plexa_font_entry *entry = &plexa_font_table[index];
  const char *name = entry->name;
  if (name[0] != text[0])
    return nullptr;
  for (int i = 1; i < length; ++i)
    if (name[i] != text[i])
      return nullptr; // a shorter name stops at its NUL
  if (name[length] != '\0')
    return nullptr;
  return entry;
}

int plexa_font_lookup(const char *name, const char **family, float *size) {
  if (name == nullptr)
    return 0;
  char lower[kMaxLength + 1];
  int length = 0;
  for (; name[length] != '\0'; ++length) {
    if (length == kMaxLength)
      return 0; // longer than any short name
    const char c = name[length];
    lower[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[length] = '\0';
  const plexa_font_entry *entry = plexa_font_hash(lower, length);
  if (entry == nullptr)
    return 0;
  if (family != nullptr)
    *family = entry->family;
  if (size != nullptr)
    *size = entry->size;
  return 1;
}
