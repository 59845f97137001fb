/*
 * Holds the registered settings as four tables of key and value rows and hands them to the
 * standard settings store. Each group can be asked for its keys or its values, two lists that
 * match by position, and sharedDefaults joins them again into one map. Registration passes that
 * map on once per process. A new setting needs only a new row, as both lists are made from the
 * same table.
 */
#include "base/registered_defaults.h"

#include <mutex>

#include "base/user_defaults.h"

namespace {

// Key and value sit side by side so the two lists cannot drift apart. The value's type matters
// too: the store reads a saved text as the type registered here.
struct Row {
  const char *key;
  PlexaDefaultValue value;
};

using V = PlexaDefaultValue;

// Built on the first call and then shared; the language makes that first construction safe between
// threads.
const std::vector<Row> &common_rows() {
  static const std::vector<Row> rows = {
      {"optimizeWindowSize", V::ofBool(true)}, {"optimizeOnlyInitial", V::ofBool(true)},
      {"initialScaleType", V::ofInt(1)},       {"beepAfterLayout", V::ofBool(true)},
      {"beepOnlyInBackground", V::ofBool(true)}, {"defaultEncoding", V::ofInt(0)},
  };
  return rows;
}

// Whole numbers such as 200.0 are still registered as Float, so a saved 150.5 is accepted; under
// an Int row it would be refused and the registered value used instead.
const std::vector<Row> &animation_rows() {
  static const std::vector<Row> rows = {
      {"animationEnabled", V::ofBool(true)},       {"animationSkipTest", V::ofBool(true)},
      {"animationLength", V::ofFloat(2.0)},        {"animationPPS", V::ofFloat(200.0)},
      {"animationFPS", V::ofFloat(-1.0)},          {"animationPathMinLength", V::ofFloat(1.0)},
      {"animationPathMaxLength", V::ofFloat(60.0)},
  };
  return rows;
}

// As a Bool row, checkForUpdates accepts true, 1, false and 0 as saved texts; another text, such
// as yes, falls back to the registered false.
const std::vector<Row> &update_rows() {
  static const std::vector<Row> rows = {
      {"checkForUpdates", V::ofBool(false)},
      {"updateInterval", V::ofInt(7)},
  };
  return rows;
}

// Values that name Mac resources have their Linux counterparts: the label and
// smart-tooltip fonts are the desktop's "Sans" and "Monospace", and the
// external editor is the desktop's default text application ("").
const std::vector<Row> &hidden_rows() {
  static const std::vector<Row> rows = {
      {"Revision", V::ofInt(0)},
      {"maxpectAutoMin", V::ofFloat(0.0)},
      {"maxpectAutoMax", V::ofFloat(2.0)},
      {"animationFrameLength", V::ofFloat(0.04)},
      {"searchIgnoresCase", V::ofBool(true)},
      {"searchMultiline", V::ofBool(false)},
      {"searchType", V::ofInt(0)},
      {"searchMode", V::ofInt(0)},
      {"searchArea", V::ofInt(0)},
      {"searchPatchSpotlight_10_4", V::ofBool(true)},
      {"printDefaultScalingType", V::ofInt(0)},
      {"printDefaultScaleFactor", V::ofFloat(100.0)},
      {"printDefaultConvertBW", V::ofBool(false)},
      {"printDefaultAddCropmarks", V::ofBool(true)},
      {"exportFormat", V::ofInt(0)},
      {"exportConvertBW", V::ofBool(false)},
      {"exportSkipBackground", V::ofBool(false)},
      {"exportDirectory", V::ofString("")},
      {"cvHeight(Info 1)", V::ofInt(131)},
      {"cvHeight(Info 2)", V::ofInt(131)},
      {"cvHeight(Info 3)", V::ofInt(131)},
      {"cvState(Info 1)", V::ofInt(1)},
      {"cvState(Info 2)", V::ofInt(1)},
      {"cvState(Info 3)", V::ofInt(1)},
      {"iconPath", V::ofString("")},
      {"editorBundleID", V::ofString("")},
      {"normalFontSize", V::ofFloat(12.0)},
      {"normalFontName", V::ofString("Sans")},
      {"smartFontSize", V::ofFloat(11.0)},
      {"smartFontName", V::ofString("Monospace")},
      {"labelCacheSize", V::ofInt(512)},
      {"PNGStripSize", V::ofInt(8)},
      {"TIFFStripSize", V::ofInt(8)},
      {"TIFFResolution", V::ofFloat(72.0)},
      {"TIFFCompressionScheme", V::ofInt(5)},
      {"SVGResolution", V::ofFloat(1.0)},
      {"SVGEmbeddedIcons", V::ofBool(true)},
      {"SnapPercentage", V::ofFloat(0.01)},
  };
  return rows;
}

// Both calls walk the rows in the same order, so position i of the keys belongs to position i of
// the values. The update group gives checkForUpdates and updateInterval as keys, false and 7 as
// values.
std::vector<PlexaDefaultValue> column(const std::vector<Row> &rows, bool keys) {
  std::vector<PlexaDefaultValue> out;
  out.reserve(rows.size());
  for (const Row &r : rows)
    out.push_back(keys ? V::ofString(r.key) : r.value);
  return out;
}

// Pairs the lists by position and stops at the shorter one. A key already in the map takes the
// later value.
void merge(std::map<std::string, PlexaDefaultValue> &into, const std::vector<PlexaDefaultValue> &values,
           const std::vector<PlexaDefaultValue> &keys) {
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    into[keys[i].text] = values[i];
}

} // namespace

std::vector<PlexaDefaultValue> PlexaPreferencesDiagController::commonOptions(bool keys) {
  return column(common_rows(), keys);
}
std::vector<PlexaDefaultValue> PlexaPreferencesDiagController::animationOptions(bool keys) {
  return column(animation_rows(), keys);
}
std::vector<PlexaDefaultValue> PlexaPreferencesDiagController::updateOptions(bool keys) {
  return column(update_rows(), keys);
}
std::vector<PlexaDefaultValue> PlexaPreferencesDiagController::hiddenOptions(bool keys) {
  return column(hidden_rows(), keys);
}

// 6 common, 7 animation, 2 update and 38 hidden rows share no key, which gives the 53 entries; a
// repeated key would make the map smaller.
std::map<std::string, PlexaDefaultValue> PlexaPreferencesDiagController::sharedDefaults() {
  std::map<std::string, PlexaDefaultValue> all;
  merge(all, commonOptions(false), commonOptions(true));
  merge(all, animationOptions(false), animationOptions(true));
  merge(all, updateOptions(false), updateOptions(true));
  merge(all, hiddenOptions(false), hiddenOptions(true));
  return all;
}

// Has to run before settings are read: until then beepAfterLayout, when nothing is saved for it,
// reads as false rather than its registered true. A thread that calls this during the first call
// waits until that one is done.
void PlexaRegisterApplicationDefaults() {
  static std::once_flag once;
  std::call_once(once, [] { PlexaUserDefaults::standard().registerDefaults(PlexaPreferencesDiagController::sharedDefaults()); });
}
