/*
 * Keeps the user's settings in a GLib key file in memory, with a map of registered values behind
 * it for keys that have no usable saved text. The typed getters go through objectForKey, which
 * picks the value and its type, and then convert it. The setters go through store, which changes
 * the key file and writes it to disk under the lock, then calls the change handlers after
 * releasing it. Methods whose names end in Locked expect the caller to hold that lock. It does not
 * cover the handler list, so connecting, disconnecting and writing must not overlap between
 * threads.
 */
#include "base/user_defaults.h"

#include <gio/gio.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char *kGroup = "defaults";

// The whole text has to be a number of the given type: 12px is refused as Int, and so is 1.5.
// Every type comes back as a double, so integers beyond 2^53 may be rounded.
std::optional<double> parse_number(const std::string &text, PlexaDefaultType type) {
  const char *s = text.c_str();
  if (type == PlexaDefaultType::Bool) {
    if (text == "true" || text == "1")
      return 1.0;
    if (text == "false" || text == "0")
      return 0.0;
    return std::nullopt;
  }
  if (text.empty())
    return std::nullopt;
  char *end = nullptr;
  // The conversions set errno on a range error but do not clear it, so an old value would reject a
  // good number.
  errno = 0;
  if (type == PlexaDefaultType::Int) {
    long long v = g_ascii_strtoll(s, &end, 10);
    if (errno || end == s || *end)
      return std::nullopt;
    return static_cast<double>(v);
  }
  // The GLib function expects a decimal point in every locale, unlike strtod. The finite check
  // refuses texts such as inf and nan.
  double v = g_ascii_strtod(s, &end);
  if (errno || end == s || *end || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// The type to read a stored text as, when the key is not registered.
PlexaDefaultType guess_type(const std::string &text) {
  // The order decides: 5 would also pass as Float, so Int is tried first, while 1e3 fails as Int
  // and becomes Float. A bare 1 or 0 is taken as Int, not Bool.
  if (text == "true" || text == "false")
    return PlexaDefaultType::Bool;
  if (parse_number(text, PlexaDefaultType::Int))
    return PlexaDefaultType::Int;
  if (parse_number(text, PlexaDefaultType::Float))
    return PlexaDefaultType::Float;
  return PlexaDefaultType::String;
}

std::string format_float(double v) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(buffer, sizeof buffer, v);
}

} // namespace

PlexaUserDefaults &PlexaUserDefaults::standard() {
  // Never destroyed: the worker threads may read it until the process ends.
  static PlexaUserDefaults *store = new PlexaUserDefaults(defaultPath());
  return *store;
}

std::string PlexaUserDefaults::defaultPath() {
  gchar *p = g_build_filename(g_get_user_config_dir(), "plexa", "defaults.ini", nullptr);
  std::string path = p;
  g_free(p);
  return path;
}

PlexaUserDefaults::PlexaUserDefaults(std::string path) : path_(std::move(path)), file_(g_key_file_new()) {
  GError *error = nullptr;
  // Keeping comments lets those the user wrote in the file survive the next save. A missing file
  // is the normal first start and is not reported.
  if (!g_key_file_load_from_file(file_, path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
    bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    if (!missing) {
      g_printerr("plexa: the settings file %s cannot be read (%s); settings start from their registered "
                 "values\n",
                 path_.c_str(), error->message);
      // Tells saveLocked to copy the file aside before the first write replaces it.
      broken_ = g_file_test(path_.c_str(), G_FILE_TEST_EXISTS);
    }
    g_error_free(error);
    // A fresh key file ensures that nothing of a partly read one shows up in lookups or in the
    // next save.
    g_key_file_free(file_);
    file_ = g_key_file_new();
  }
}

PlexaUserDefaults::~PlexaUserDefaults() { g_key_file_free(file_); }

// Adds to earlier registrations and replaces equal keys. Nothing is saved and no change handler is
// called.
void PlexaUserDefaults::registerDefaults(const std::map<std::string, PlexaDefaultValue> &values) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto &[k, v] : values)
    registered_[k] = v;
}

std::optional<PlexaDefaultValue> PlexaUserDefaults::registeredValue(const std::string &key) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = registered_.find(key);
  if (it == registered_.end())
    return std::nullopt;
  return it->second;
}

// GLib undoes the escapes that setString wrote. A null result, for a missing group or key or an
// invalid text, counts as nothing stored.
std::optional<std::string> PlexaUserDefaults::rawLocked(const std::string &key) const {
  gchar *value = g_key_file_get_string(file_, kGroup, key.c_str(), nullptr);
  if (!value)
    return std::nullopt;
  std::string text = value;
  g_free(value);
  return text;
}

// A missing text and one that does not fit the type both answer nothing, so objectForKey falls
// back in the same way for either.
std::optional<PlexaDefaultValue> PlexaUserDefaults::parsedLocked(const std::string &key,
                                                                 PlexaDefaultType type) const {
  std::optional<std::string> raw = rawLocked(key);
  if (!raw)
    return std::nullopt;
  if (type == PlexaDefaultType::String)
    return PlexaDefaultValue::ofString(*raw);
  std::optional<double> n = parse_number(*raw, type);
  if (!n)
    return std::nullopt;
  return PlexaDefaultValue{type, *n, {}};
}

// With updateInterval registered as Int 7, a saved 14 answers 14, while a saved weekly does not
// parse and answers 7. The lock is not recursive, so this method must use the Locked helpers and
// not registeredValue.
std::optional<PlexaDefaultValue> PlexaUserDefaults::objectForKey(const std::string &key) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto reg = registered_.find(key);
  if (reg != registered_.end()) {
    if (auto stored = parsedLocked(key, reg->second.type))
      return stored;
    return reg->second;
  }
  std::optional<std::string> raw = rawLocked(key);
  if (!raw)
    return std::nullopt;
  return parsedLocked(key, guess_type(*raw));
}

// Looks at the key file alone: false for a key that is only registered, true even for a saved text
// that does not parse.
bool PlexaUserDefaults::hasStoredValue(const std::string &key) const {
  std::lock_guard<std::mutex> guard(lock_);
  return g_key_file_has_key(file_, kGroup, key.c_str(), nullptr);
}

// Takes no lock itself, since objectForKey does. Among texts, true, YES and those that start with
// a nonzero integer count as true.
bool PlexaUserDefaults::boolForKey(const std::string &key) const {
  std::optional<PlexaDefaultValue> v = objectForKey(key);
  if (!v)
    return false;
  if (v->type == PlexaDefaultType::String)
    return v->text == "true" || v->text == "YES" || std::atoi(v->text.c_str()) != 0;
  return v->number != 0;
}

// A Float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A text yields its leading number,
// 12px giving 12, or 0 without one.
long PlexaUserDefaults::integerForKey(const std::string &key) const {
  std::optional<PlexaDefaultValue> v = objectForKey(key);
  if (!v)
    return 0;
  if (v->type == PlexaDefaultType::String)
    return std::atol(v->text.c_str());
  return static_cast<long>(v->number);
}

double PlexaUserDefaults::floatForKey(const std::string &key) const {
  std::optional<PlexaDefaultValue> v = objectForKey(key);
  if (!v)
    return 0;
  if (v->type == PlexaDefaultType::String)
    return g_ascii_strtod(v->text.c_str(), nullptr);
  return v->number;
}

// A Bool reads as 1 or 0 even when the file holds true or false.
std::string PlexaUserDefaults::stringForKey(const std::string &key) const {
  std::optional<PlexaDefaultValue> v = objectForKey(key);
  if (!v)
    return "";
  switch (v->type) {
  case PlexaDefaultType::String: return v->text;
  case PlexaDefaultType::Bool: return v->number != 0 ? "1" : "0";
  case PlexaDefaultType::Int: return std::to_string(static_cast<long long>(v->number));
  case PlexaDefaultType::Float: return format_float(v->number);
  }
  return "";
}

// Reads the key file directly, so registered values play no part and a missing key gives an empty
// list.
std::vector<std::string> PlexaUserDefaults::stringListForKey(const std::string &key) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> out;
  gsize n = 0;
  gchar **list = g_key_file_get_string_list(file_, kGroup, key.c_str(), &n, nullptr);
  for (gsize i = 0; list && i < n; ++i)
    out.emplace_back(list[i]);
  g_strfreev(list);
  return out;
}

// The inner block releases the lock before notify, because a handler that reads a setting would
// otherwise wait for it forever. Handlers are called even if the value is unchanged or the save
// failed.
template <class F> void PlexaUserDefaults::store(const std::string &key, F write) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    write(file_, key.c_str());
    saveLocked();
  }
  notify(key);
}

void PlexaUserDefaults::setBool(const std::string &key, bool value) {
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_set_boolean(f, kGroup, k, value); });
}

void PlexaUserDefaults::setInteger(const std::string &key, long value) {
  std::string text = std::to_string(value);
  // Numbers need no escaping and are written raw, whereas setString uses the escaping call that
  // rawLocked reverses.
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_set_value(f, kGroup, k, text.c_str()); });
}

void PlexaUserDefaults::setFloat(const std::string &key, double value) {
  std::string text = format_float(value);
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_set_value(f, kGroup, k, text.c_str()); });
}

void PlexaUserDefaults::setString(const std::string &key, const std::string &value) {
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_set_string(f, kGroup, k, value.c_str()); });
}

void PlexaUserDefaults::setStringList(const std::string &key, const std::vector<std::string> &value) {
  std::vector<const gchar *> items;
  for (const std::string &s : value)
    items.push_back(s.c_str());
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_set_string_list(f, kGroup, k, items.data(), items.size()); });
}

// Hands over to exactly one typed setter, so there is one save and one round of notifications.
void PlexaUserDefaults::setValue(const std::string &key, const PlexaDefaultValue &value) {
  switch (value.type) {
  case PlexaDefaultType::Bool: setBool(key, value.number != 0); break;
  case PlexaDefaultType::Int: setInteger(key, static_cast<long>(value.number)); break;
  case PlexaDefaultType::Float: setFloat(key, value.number); break;
  case PlexaDefaultType::String: setString(key, value.text); break;
  }
}

// Later reads answer the registered value again, if there is one. The file is saved and handlers
// run even when the key was not stored.
void PlexaUserDefaults::removeObject(const std::string &key) {
  store(key, [&](GKeyFile *f, const char *k) { g_key_file_remove_key(f, kGroup, k, nullptr); });
}

// Rewrites the whole file on each change. If that fails, the new value still holds in memory and
// the message is kept for lastSaveError.
void PlexaUserDefaults::saveLocked() {
  gchar *dir = g_path_get_dirname(path_.c_str());
  g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  if (broken_) {
    // Keep the unreadable file for the user before it is replaced.
    std::string aside = path_ + ".broken";
    gchar *contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(path_.c_str(), &contents, &length, nullptr)) {
      GError *error = nullptr;
      if (!g_file_set_contents(aside.c_str(), contents, static_cast<gssize>(length), &error)) {
        g_printerr("plexa: cannot keep the unreadable settings file as %s: %s\n", aside.c_str(), error->message);
        g_error_free(error);
      }
      g_free(contents);
    }
    // Without this reset the next save would copy the newly written settings over the file kept
    // aside.
    broken_ = false;
  }
  GError *error = nullptr;
  if (g_key_file_save_to_file(file_, path_.c_str(), &error)) {
    // A success clears the older message, so lastSaveError speaks of the latest save only.
    saveError_.clear();
  } else {
    saveError_ = error->message;
    g_printerr("plexa: cannot save the settings to %s: %s\n", path_.c_str(), error->message);
    g_error_free(error);
  }
}

std::string PlexaUserDefaults::lastSaveError() const {
  std::lock_guard<std::mutex> guard(lock_);
  return saveError_;
}

uint64_t PlexaUserDefaults::connectChanged(const std::string &key, ChangeHandler handler) {
  uint64_t id = nextHandler_++;
  handlers_.push_back(Handler{id, key, std::move(handler)});
  return id;
}

void PlexaUserDefaults::disconnect(uint64_t id) {
  std::erase_if(handlers_, [&](const Handler &h) { return h.id == id; });
}

// The matching handlers are copied first, since one of them may connect or disconnect and change
// the list. A handler disconnected during the round is therefore still called in it, and one
// connected then waits for the next change.
void PlexaUserDefaults::notify(const std::string &key) {
  std::vector<ChangeHandler> calls;
  for (const Handler &h : handlers_)
    if (h.key == key)
      calls.push_back(h.fn);
  for (ChangeHandler &fn : calls)
    fn(key);
}
