// Reads of the user defaults from a worker thread while the main thread sets.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <atomic>
#include <thread>

#include "base/registered_defaults.h"
#include "base/user_defaults.h"

// Runs one reader thread against fifty rounds of sets on the same store and counts each value the
// reader should not see. The count and the stop flag are atomic because both threads use them.
TEST(Defaults, ReadsOnASecondThreadBesideSetsAreClean) {
  gchar *d = g_dir_make_tmp("plexa-defaults-XXXXXX", nullptr);
  std::string dir = d;
  g_free(d);
  std::string path = dir + "/plexa/defaults.ini";
  {
    PlexaUserDefaults store(path);
    store.registerDefaults(PlexaPreferencesDiagController::sharedDefaults());
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0};
    std::thread reader([&] {
      while (!stop) {
        // Before the first set the reader may see 512; after it, only the loop's 1 to 50.
        long n = store.integerForKey("labelCacheSize");
        if (n != 512 && (n < 1 || n > 50))
          ++bad;
        if (store.stringForKey("normalFontName").empty())
          ++bad;
        (void)store.floatForKey("animationLength");
      }
    });
    for (int i = 1; i <= 50; ++i) {
      store.setInteger("labelCacheSize", i);
      store.setFloat("animationLength", i * 0.1);
    }
    stop = true;
    // The join comes before the final checks and before the store leaves its scope.
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(store.integerForKey("labelCacheSize"), 50);
  }
  // g_rmdir removes only empty directories, so the file goes first, then the inner directory.
  g_remove(path.c_str());
  g_rmdir((dir + "/plexa").c_str());
  g_rmdir(dir.c_str());
}
