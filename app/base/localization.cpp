/*
 * Answers texts by key from one process-wide map, filled from a GLib resource on the first lookup.
 * Both public functions hold the table's lock for their whole body, so the map is never read while
 * another call fills or replaces it. The test hook shares the parser with the resource, so a
 * test's table behaves like the real one.
 */
#include "base/localization.h"

#include <gio/gio.h>

#include <map>
#include <mutex>

namespace {

constexpr const char *kTablePath = "/org/plexa/Plexa/Localizable.strings";

struct Table {
  std::mutex lock;
  bool loaded = false;
  std::map<std::string, std::string> texts;
};

Table &table() {
  static Table *t = new Table; // used until the process ends, by any thread
  return *t;
}

// The map is cleared before parsing, so unreadable data leaves an empty table rather than the
// previous one.
void parse_into(std::map<std::string, std::string> &texts, const char *data, size_t length) {
  texts.clear();
  GKeyFile *file = g_key_file_new();
  GError *error = nullptr;
  if (g_key_file_load_from_data(file, data, length, G_KEY_FILE_NONE, &error)) {
    gsize count = 0;
    gchar **keys = g_key_file_get_keys(file, "strings", &count, nullptr);
    for (gsize i = 0; keys && i < count; ++i) {
      // A null locale lets GLib pick the translation for the process's language and fall back to
      // the plain key.
      gchar *value = g_key_file_get_locale_string(file, "strings", keys[i], nullptr, nullptr);
      if (value)
        texts[keys[i]] = value;
      g_free(value);
    }
    g_strfreev(keys);
  } else {
    g_printerr("plexa: the localisation table cannot be read: %s\n", error->message);
    g_error_free(error);
  }
  g_key_file_free(file);
}

void load_resource(Table &t) {
  GBytes *bytes = g_resources_lookup_data(kTablePath, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes) {
    gsize size = 0;
    const char *data = static_cast<const char *>(g_bytes_get_data(bytes, &size));
    parse_into(t.texts, data, size);
    g_bytes_unref(bytes);
  }
  // Set even when the resource is missing, so later lookups do not search for it again.
  t.loaded = true;
}

} // namespace

std::string PlexaLocalizedString(const std::string &key) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!t.loaded)
    load_resource(t);
  auto it = t.texts.find(key);
  return it == t.texts.end() ? key : it->second;
}

void PlexaLocalizationSetTableForTesting(const char *key_file_text) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (key_file_text) {
    parse_into(t.texts, key_file_text, std::char_traits<char>::length(key_file_text));
    t.loaded = true;
  } else {
    t.texts.clear();
    t.loaded = false;
  }
}
