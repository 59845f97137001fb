// The registered defaults and the settings file behind them.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/registered_defaults.h"
#include "base/user_defaults.h"

namespace {

using T = PlexaDefaultType;
using V = PlexaDefaultValue;

// One expected default: position is the index in its group's lists, where the name and the value
// stand at the same place.
struct Row {
  const char *key;
  int group; // 0 common, 1 animation, 2 update, 3 hidden
  int position;
  T type;
  V value;
};

// Kept by hand as the counterpart of the registered defaults. A new default needs a row here with
// the next position of its group, and the total checked below has to grow with it.
const Row kRows[] = {
    {"optimizeWindowSize", 0, 0, T::Bool, V::ofBool(true)},
    {"optimizeOnlyInitial", 0, 1, T::Bool, V::ofBool(true)},
    {"initialScaleType", 0, 2, T::Int, V::ofInt(1)},
    {"beepAfterLayout", 0, 3, T::Bool, V::ofBool(true)},
    {"beepOnlyInBackground", 0, 4, T::Bool, V::ofBool(true)},
    {"defaultEncoding", 0, 5, T::Int, V::ofInt(0)},
    {"animationEnabled", 1, 0, T::Bool, V::ofBool(true)},
    {"animationSkipTest", 1, 1, T::Bool, V::ofBool(true)},
    {"animationLength", 1, 2, T::Float, V::ofFloat(2.0)},
    {"animationPPS", 1, 3, T::Float, V::ofFloat(200.0)},
    {"animationFPS", 1, 4, T::Float, V::ofFloat(-1.0)},
    {"animationPathMinLength", 1, 5, T::Float, V::ofFloat(1.0)},
    {"animationPathMaxLength", 1, 6, T::Float, V::ofFloat(60.0)},
    {"checkForUpdates", 2, 0, T::Bool, V::ofBool(false)},
    {"updateInterval", 2, 1, T::Int, V::ofInt(7)},
    {"Revision", 3, 0, T::Int, V::ofInt(0)},
    {"maxpectAutoMin", 3, 1, T::Float, V::ofFloat(0.0)},
    {"maxpectAutoMax", 3, 2, T::Float, V::ofFloat(2.0)},
    {"animationFrameLength", 3, 3, T::Float, V::ofFloat(0.04)},
    {"searchIgnoresCase", 3, 4, T::Bool, V::ofBool(true)},
    {"searchMultiline", 3, 5, T::Bool, V::ofBool(false)},
    {"searchType", 3, 6, T::Int, V::ofInt(0)},
    {"searchMode", 3, 7, T::Int, V::ofInt(0)},
    {"searchArea", 3, 8, T::Int, V::ofInt(0)},
    {"searchPatchSpotlight_10_4", 3, 9, T::Bool, V::ofBool(true)},
    {"printDefaultScalingType", 3, 10, T::Int, V::ofInt(0)},
    {"printDefaultScaleFactor", 3, 11, T::Float, V::ofFloat(100.0)},
    {"printDefaultConvertBW", 3, 12, T::Bool, V::ofBool(false)},
    {"printDefaultAddCropmarks", 3, 13, T::Bool, V::ofBool(true)},
    {"exportFormat", 3, 14, T::Int, V::ofInt(0)},
    {"exportConvertBW", 3, 15, T::Bool, V::ofBool(false)},
    {"exportSkipBackground", 3, 16, T::Bool, V::ofBool(false)},
    {"exportDirectory", 3, 17, T::String, V::ofString("")},
    {"cvHeight(Info 1)", 3, 18, T::Int, V::ofInt(131)},
    {"cvHeight(Info 2)", 3, 19, T::Int, V::ofInt(131)},
    {"cvHeight(Info 3)", 3, 20, T::Int, V::ofInt(131)},
    {"cvState(Info 1)", 3, 21, T::Int, V::ofInt(1)},
    {"cvState(Info 2)", 3, 22, T::Int, V::ofInt(1)},
    {"cvState(Info 3)", 3, 23, T::Int, V::ofInt(1)},
    {"iconPath", 3, 24, T::String, V::ofString("")},
    {"editorBundleID", 3, 25, T::String, V::ofString("")},
    {"normalFontSize", 3, 26, T::Float, V::ofFloat(12.0)},
    {"normalFontName", 3, 27, T::String, V::ofString("Sans")},
    {"smartFontSize", 3, 28, T::Float, V::ofFloat(11.0)},
    {"smartFontName", 3, 29, T::String, V::ofString("Monospace")},
    {"labelCacheSize", 3, 30, T::Int, V::ofInt(512)},
    {"PNGStripSize", 3, 31, T::Int, V::ofInt(8)},
    {"TIFFStripSize", 3, 32, T::Int, V::ofInt(8)},
    {"TIFFResolution", 3, 33, T::Float, V::ofFloat(72.0)},
    {"TIFFCompressionScheme", 3, 34, T::Int, V::ofInt(5)},
    {"SVGResolution", 3, 35, T::Float, V::ofFloat(1.0)},
    {"SVGEmbeddedIcons", 3, 36, T::Bool, V::ofBool(true)},
    {"SnapPercentage", 3, 37, T::Float, V::ofFloat(0.01)},
};

// With keys true the group answers the names as string values, with false the default values in
// the same order. Any number other than 0 to 2 selects the hidden group.
std::vector<V> group(int g, bool keys) {
  switch (g) {
  case 0: return PlexaPreferencesDiagController::commonOptions(keys);
  case 1: return PlexaPreferencesDiagController::animationOptions(keys);
  case 2: return PlexaPreferencesDiagController::updateOptions(keys);
  default: return PlexaPreferencesDiagController::hiddenOptions(keys);
  }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. It does not create folders, so tests call make_dir() first; the stream
// is flushed and closed on return.
void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path);
  out << text;
}

// Each test works in a temporary folder of its own. The plexa subfolder is not created here, so a
// store that saves without make_dir() has to create it itself.
class Defaults : public ::testing::Test {
protected:
  void SetUp() override {
    gchar *d = g_dir_make_tmp("plexa-defaults-XXXXXX", nullptr);
    // The string belongs to the caller, so it is copied and then freed.
    dir = d;
    g_free(d);
    path = dir + "/plexa/defaults.ini";
  }
  void TearDown() override {
    // Files go first, then the subfolder, then the folder, because g_rmdir removes only empty
    // folders. Names that a test never created just fail to be removed, and the results are
    // ignored.
    for (const char *name : {"/plexa/defaults.ini", "/plexa/defaults.ini.broken"})
      g_remove((dir + name).c_str());
    g_rmdir((dir + "/plexa").c_str());
    g_rmdir(dir.c_str());
  }
  void registered(PlexaUserDefaults &store) { store.registerDefaults(PlexaPreferencesDiagController::sharedDefaults()); }
  void make_dir() { g_mkdir_with_parents((dir + "/plexa").c_str(), 0700); }

  std::string dir;
  std::string path;
};

TEST_F(Defaults, TheRowsMatchTheGroupOperationsAndSharedDefaults) {
  int counts[4] = {0, 0, 0, 0};
  auto shared = PlexaPreferencesDiagController::sharedDefaults();
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.key);
    std::vector<V> keys = group(r.group, true);
    std::vector<V> values = group(r.group, false);
    // Fatal, because the next lines index both lists with this position.
    ASSERT_LT(static_cast<size_t>(r.position), keys.size());
    EXPECT_EQ(keys[r.position], V::ofString(r.key));
    // Checked apart from the value so that a wrong type is reported as such.
    EXPECT_EQ(values[r.position].type, r.type);
    EXPECT_EQ(values[r.position], r.value);
    ASSERT_EQ(shared.count(r.key), 1u);
    EXPECT_EQ(shared[r.key], r.value);
    ++counts[r.group];
  }
  // The loop above finds rows without a matching entry; comparing the sizes finds entries that
  // have no row.
  for (int g = 0; g < 4; ++g)
    EXPECT_EQ(group(g, true).size(), static_cast<size_t>(counts[g]));
  // 6 common, 7 animation, 2 update and 38 hidden defaults make 53. A key used in two groups would
  // be merged in the map and make it smaller.
  EXPECT_EQ(shared.size(), 53u);
}

TEST_F(Defaults, UnsetKeysReadTheirRegisteredValues) {
  PlexaUserDefaults store(path);
  registered(store);
  EXPECT_TRUE(store.boolForKey("beepAfterLayout"));
  EXPECT_FALSE(store.boolForKey("checkForUpdates"));
  EXPECT_EQ(store.integerForKey("labelCacheSize"), 512);
  EXPECT_DOUBLE_EQ(store.floatForKey("updateInterval"), 7.0); // an int read as a float
  EXPECT_DOUBLE_EQ(store.floatForKey("animationFPS"), -1.0);
  EXPECT_EQ(store.stringForKey("smartFontName"), "Monospace");
  EXPECT_FALSE(store.boolForKey("searchMultiline"));
  EXPECT_EQ(store.stringForKey("preferencesRecentTab"), ""); // used without registering
  // Asking for the object tells an unset key from a stored empty text, which stringForKey cannot
  // do.
  EXPECT_FALSE(store.objectForKey("infoPanel").has_value());
  EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)); // reading writes nothing
}

TEST_F(Defaults, SetValuesReachTheFileAndANewStoreReadsThemBack) {
  {
    // The inner block ends the first store's life before the file is examined, so the second store
    // can know the values only from the file.
    PlexaUserDefaults store(path);
    registered(store);
    std::vector<std::string> changed;
    // The observer is bound to one key: of the six values set below, only the change of
    // animationLength may reach it.
    store.connectChanged("animationLength", [&](const std::string &k) { changed.push_back(k); });
    store.setBool("beepAfterLayout", false);
    store.setInteger("labelCacheSize", 64);
    store.setFloat("animationLength", 0.5);
    store.setString("iconPath", "/tmp/icons with space");
    store.setString("NSWindow Frame PlexaPreferences", "10 20 300 400");
    // The second item contains a semicolon, the usual list separator in GLib key files, so it has
    // to be escaped to come back as one item and not as two.
    store.setStringList("searchPanelRecent", {"a", "b;c"});
    EXPECT_EQ(changed, std::vector<std::string>{"animationLength"});
  }
  std::string text = read_file(path);
  EXPECT_NE(text.find("[defaults]"), std::string::npos);
  EXPECT_NE(text.find("labelCacheSize=64"), std::string::npos);
  // Registered values are never written.
  EXPECT_EQ(text.find("smartFontName"), std::string::npos);
  EXPECT_EQ(text.find("updateInterval"), std::string::npos);

  PlexaUserDefaults again(path);
  registered(again);
  EXPECT_FALSE(again.boolForKey("beepAfterLayout"));
  EXPECT_EQ(again.integerForKey("labelCacheSize"), 64);
  EXPECT_DOUBLE_EQ(again.floatForKey("animationLength"), 0.5);
  EXPECT_EQ(again.stringForKey("iconPath"), "/tmp/icons with space");
  EXPECT_EQ(again.stringForKey("NSWindow Frame PlexaPreferences"), "10 20 300 400");
  EXPECT_EQ(again.stringListForKey("searchPanelRecent"), (std::vector<std::string>{"a", "b;c"}));
  again.removeObject("labelCacheSize");
  // Removing a stored value uncovers the registered one again: 64 gives way to 512.
  EXPECT_EQ(again.integerForKey("labelCacheSize"), 512);
}

TEST_F(Defaults, AStoredTextOfTheWrongTypeReadsAsTheRegisteredValue) {
  make_dir();
  // "lots" and "maybe" are no number and no truth value at all. "2.5x" begins with a good number,
  // but the whole text has to parse, so the registered 2.0 is read and not 2.5.
  const std::string original = "[defaults]\nlabelCacheSize=lots\nbeepAfterLayout=maybe\nanimationLength=2.5x\n"
                               "animationPPS=50\n";
  write_file(path, original);
  PlexaUserDefaults store(path);
  registered(store);
  EXPECT_EQ(store.integerForKey("labelCacheSize"), 512);
  EXPECT_TRUE(store.boolForKey("beepAfterLayout"));
  EXPECT_DOUBLE_EQ(store.floatForKey("animationLength"), 2.0);
  EXPECT_DOUBLE_EQ(store.floatForKey("animationPPS"), 50.0); // an int text is a good float
  // Reading falls back silently and leaves the bad texts in the file as they were.
  EXPECT_EQ(read_file(path), original);
}

TEST_F(Defaults, ABrokenFileIsKeptAsideBeforeTheFirstWrite) {
  make_dir();
  const std::string garbage = "this is not [a key file\n\x01\x02";
  write_file(path, garbage);
  PlexaUserDefaults store(path);
  registered(store);
  EXPECT_EQ(store.integerForKey("labelCacheSize"), 512);
  // Loading a broken file changes nothing on disk; the copy appears only with the first write,
  // which would otherwise destroy the old contents.
  EXPECT_FALSE(g_file_test((path + ".broken").c_str(), G_FILE_TEST_EXISTS));
  store.setInteger("labelCacheSize", 10);
  EXPECT_EQ(read_file(path + ".broken"), garbage);
  PlexaUserDefaults again(path);
  // This store has no registered defaults, so the 10 can only come from the newly written file.
  EXPECT_EQ(again.integerForKey("labelCacheSize"), 10);
}

TEST_F(Defaults, AFailedSaveIsReportedAndTheValueKept) {
  // A folder where the file should be: the save cannot replace it.
  g_mkdir_with_parents(path.c_str(), 0700);
  PlexaUserDefaults store(path);
  registered(store);
  // The value is set in memory whether or not the save succeeds: lastSaveError() holds a text
  // afterwards, and the next read gives 77 and not the registered 512.
  store.setInteger("labelCacheSize", 77);
  EXPECT_NE(store.lastSaveError(), "");
  EXPECT_EQ(store.integerForKey("labelCacheSize"), 77);
  g_rmdir(path.c_str());
}

TEST_F(Defaults, TheStandardStoreLivesInTheUserConfigFolder) {
  // Built at run time because the config folder depends on the user and the environment. Only the
  // path is compared; the test opens no store there, so real settings stay untouched.
  gchar *expected = g_build_filename(g_get_user_config_dir(), "plexa", "defaults.ini", nullptr);
  EXPECT_EQ(PlexaUserDefaults::defaultPath(), expected);
  g_free(expected);
}

} // namespace
