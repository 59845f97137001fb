// The user defaults: one store over a GLib key file at
// $XDG_CONFIG_HOME/plexa/defaults.ini (g_get_user_config_dir), group
// [defaults], one key per setting, spelled as the application names it.
//
// Registered values live in code and are never written; the file holds only
// what was set. A read answers the stored value, else the registered one; a
// stored text that does not parse as the registered type reads as the
// registered value (the file stays as it is).
//
// Reads may come from any thread (the layout worker reads several keys) and
// are locked. Sets happen on the main thread: each saves the file atomically
// and then calls the key's change handlers. An unparsable file is reported
// once on stderr and copied to defaults.ini.broken before the first write; a
// failed save is reported and the value kept in memory until the program ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/default_value.h"

typedef struct _GKeyFile GKeyFile;

class PlexaUserDefaults {
public:
  using ChangeHandler = std::function<void(const std::string &key)>;

  // The application's store at the default path (made on first use).
  static PlexaUserDefaults &standard();
  // g_get_user_config_dir()/plexa/defaults.ini
  static std::string defaultPath();

  explicit PlexaUserDefaults(std::string path);
  ~PlexaUserDefaults();
  PlexaUserDefaults(const PlexaUserDefaults &) = delete;
  PlexaUserDefaults &operator=(const PlexaUserDefaults &) = delete;

  const std::string &path() const { return path_; }

  // Adds (or replaces) registered values.
  void registerDefaults(const std::map<std::string, PlexaDefaultValue> &values);
  std::optional<PlexaDefaultValue> registeredValue(const std::string &key) const;

  // Numbers convert among BOOL, int and float (an int read as a float, a
  // float read as an int truncated); a key neither stored nor registered
  // reads as NO, 0, 0.0 or "".
  bool boolForKey(const std::string &key) const;
  long integerForKey(const std::string &key) const;
  double floatForKey(const std::string &key) const;
  std::string stringForKey(const std::string &key) const;
  std::vector<std::string> stringListForKey(const std::string &key) const;
  // The effective value: stored (parsed by the registered type) or registered.
  std::optional<PlexaDefaultValue> objectForKey(const std::string &key) const;
  bool hasStoredValue(const std::string &key) const;

  void setBool(const std::string &key, bool value);
  void setInteger(const std::string &key, long value);
  void setFloat(const std::string &key, double value);
  void setString(const std::string &key, const std::string &value);
  void setStringList(const std::string &key, const std::vector<std::string> &value);
  void setValue(const std::string &key, const PlexaDefaultValue &value);
  // Forgets the stored value, so the registered one shows again.
  void removeObject(const std::string &key);

  uint64_t connectChanged(const std::string &key, ChangeHandler handler);
  void disconnect(uint64_t id);

  // The last save's failure text ("" after a good save).
  std::string lastSaveError() const;

private:
  template <class F> void store(const std::string &key, F write);
  std::optional<std::string> rawLocked(const std::string &key) const;
  std::optional<PlexaDefaultValue> parsedLocked(const std::string &key, PlexaDefaultType type) const;
  void saveLocked();
  void notify(const std::string &key);

  std::string path_;
  mutable std::mutex lock_;
  GKeyFile *file_ = nullptr;
  bool broken_ = false; // an unparsable file waits to be copied aside
  std::string saveError_;
  std::map<std::string, PlexaDefaultValue> registered_;
  struct Handler {
    uint64_t id;
    std::string key;
    ChangeHandler fn;
  };
  std::vector<Handler> handlers_; // main thread only
  uint64_t nextHandler_ = 1;
};
