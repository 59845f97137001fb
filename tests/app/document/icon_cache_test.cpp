// Icon images: resolving names next to the document and in the icon folder,
// one image per standardized path, sizes in points.
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "document/image_cache.h"

namespace {

// The home folder is a fresh folder of the test, set before GLib first reads
// it, so that "~/" names never touch the real one.
struct FakeHome {
  FakeHome() {
    // mkdtemp writes the final name into its argument, so the template must be a writable array
    // and not a literal.
    char templ[] = "/tmp/plexa-home-XXXXXX";
    path = mkdtemp(templ);
    setenv("HOME", path.c_str(), 1);
  }
  std::string path;
};
// Built during static initialization, so HOME is already replaced when main() and the test bodies
// run.
const FakeHome fake_home;

// A temporary folder that lives as long as the object and is deleted with everything in it.
struct Folder {
  Folder() {
    gchar *p = g_dir_make_tmp("plexa-icons-XXXXXX", nullptr);
    path = p;
    g_free(p);
  }
  ~Folder() {
    // The arguments go to rm directly, without a shell, so characters in the path need no quoting.
    // The call waits until rm has finished.
    gchar *argv[] = {const_cast<gchar *>("rm"), const_cast<gchar *>("-rf"),
                     const_cast<gchar *>(path.c_str()), nullptr};
    g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
  // The cache takes the document's location as a URI. The named file need not exist for the
  // conversion.
  std::string uri(const std::string &name) const {
    gchar *u = g_filename_to_uri((*this / name).c_str(), nullptr, nullptr);
    std::string s = u;
    g_free(u);
    return s;
  }
  std::string path;
};

// Writes a PNG of the given size; dpi > 0 states a resolution in the file.
void write_png(const std::string &path, int width, int height, int dpi = 0) {
  gchar *folder = g_path_get_dirname(path.c_str());
  // Lets a test name a file in a subfolder without making it first; an existing folder is no
  // error.
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  GdkPixbuf *pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pb, 0xff0000ff);
  GError *error = nullptr;
  // PNG options are passed as key and value strings ended by a null. Without them the file states
  // no resolution.
  if (dpi > 0) {
    const std::string d = std::to_string(dpi);
    gdk_pixbuf_save(pb, path.c_str(), "png", &error, "x-dpi", d.c_str(), "y-dpi", d.c_str(),
                    nullptr);
  } else {
    gdk_pixbuf_save(pb, path.c_str(), "png", &error, nullptr);
  }
  // An ASSERT in a helper returns from the helper only; the calling test goes on and has to notice
  // the missing image by itself.
  ASSERT_EQ(error, nullptr) << error->message;
  g_object_unref(pb);
}

// Members are built in this order, and the last two depend on it: cache reads icons.path and base
// reads doc. Each test gets a new cache, so loadAttempts() starts from zero.
struct IconCacheTest : ::testing::Test {
  Folder doc;   // the document's folder
  Folder icons; // the icon folder
  PlexaImageCache cache{icons.path};
  // No such file is written; it only tells the cache which folder to look in.
  std::string base = doc.uri("graph.gdl");
};

TEST_F(IconCacheTest, OneImagePerStandardizedPath) {
  write_png(doc / "icon.png", 4, 5);
  // The folder is real, so "sub/../icon.png" also names an existing file for the file system.
  g_mkdir((doc / "sub").c_str(), 0700);
  plexa_bitmap *plain = cache.bitmapForFile("icon.png", base.c_str());
  ASSERT_NE(plain, nullptr);
  // Comparing pointers shows that the same cached image came back. With the absolute path that
  // makes four spellings and a single load.
  EXPECT_EQ(cache.bitmapForFile("sub/../icon.png", base.c_str()), plain);
  EXPECT_EQ(cache.bitmapForFile("./sub//../icon.png", base.c_str()), plain);
  EXPECT_EQ(cache.bitmapForFile((doc / "icon.png").c_str(), base.c_str()), plain);
  EXPECT_EQ(cache.loadAttempts(), 1);
  EXPECT_EQ(plain->width, 4);
  EXPECT_EQ(plain->height, 5);
  EXPECT_EQ(std::string(plain->url), doc.uri("icon.png"));
  ASSERT_TRUE(GDK_IS_PIXBUF(plain->data));
  EXPECT_EQ(gdk_pixbuf_get_width(static_cast<GdkPixbuf *>(plain->data)), 4);
}

TEST_F(IconCacheTest, DocumentFolderFirstThenIconFolder) {
  write_png(doc / "both.png", 3, 3);
  write_png(icons / "both.png", 7, 7);
  write_png(icons / "only-icons.png", 9, 2);
  plexa_bitmap *both = cache.bitmapForFile("both.png", base.c_str());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->width, 3); // never looked for in the icon folder
  plexa_bitmap *fallback = cache.bitmapForFile("only-icons.png", base.c_str());
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->width, 9);
  EXPECT_EQ(cache.loadAttempts(), 3); // both.png once, only-icons.png in each folder
}

TEST_F(IconCacheTest, AbsolutePathIsTakenAsItStands) {
  write_png(doc / "here.png", 3, 3);
  write_png(icons / "here.png", 3, 3);
  // The same base name exists in both folders, so falling back on it would find an image and make
  // this test fail.
  const std::string missing = "/nonexistent-plexa-folder/here.png";
  EXPECT_EQ(cache.bitmapForFile(missing.c_str(), base.c_str()), nullptr);
  EXPECT_EQ(cache.loadAttempts(), 1); // nothing else was tried
}

TEST_F(IconCacheTest, TildeIsTheHomeFolder) {
  write_png(fake_home.path + "/in-home.png", 6, 2);
  plexa_bitmap *by_tilde = cache.bitmapForFile("~/in-home.png", base.c_str());
  ASSERT_NE(by_tilde, nullptr);
  EXPECT_EQ(by_tilde->width, 6);

  // The tilde is also expanded in the icon folder's own name. The document's folder has no
  // in-home.png, so the look-up gets as far as the icon folder.
  PlexaImageCache home_icons("~/");
  plexa_bitmap *from_icon_folder = home_icons.bitmapForFile("in-home.png", base.c_str());
  ASSERT_NE(from_icon_folder, nullptr);
  EXPECT_EQ(from_icon_folder->height, 2);
  EXPECT_EQ(PlexaImageCache::standardizePath("~"), fake_home.path);
  // Another user's home folder is not looked up.
  EXPECT_EQ(PlexaImageCache::standardizePath("~root/x.png"), "");
}

// A point is 1/72 inch, so 144 dpi halves the pixel size. Rounding half to even gives 10.5 -> 10,
// 11.5 -> 12, 2.5 -> 2 and 3.5 -> 4; rounding halves up would give 11 and 3, and cutting off would
// give 11 and 3 for the other two.
TEST_F(IconCacheTest, SizesInPointsRoundHalfToEven) {
  write_png(doc / "hidpi.png", 21, 23, 144); // 10.5 x 11.5 points
  write_png(doc / "odd.png", 5, 7, 144);     // 2.5 x 3.5 points
  // No resolution is stated, so pixels count as points.
  write_png(doc / "plain.png", 21, 23);
  plexa_bitmap *hidpi = cache.bitmapForFile("hidpi.png", base.c_str());
  ASSERT_NE(hidpi, nullptr);
  EXPECT_EQ(hidpi->width, 10);
  EXPECT_EQ(hidpi->height, 12);
  plexa_bitmap *odd = cache.bitmapForFile("odd.png", base.c_str());
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->width, 2);
  EXPECT_EQ(odd->height, 4);
  plexa_bitmap *plain = cache.bitmapForFile("plain.png", base.c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->width, 21);
  EXPECT_EQ(plain->height, 23);
}

TEST_F(IconCacheTest, FailuresAreTriedAgain) {
  {
    // The inner block closes the stream, so the bytes are on disk before the cache opens the file.
    std::ofstream junk(doc / "broken.png");
    junk << "not an image";
  }
  EXPECT_EQ(cache.bitmapForFile("broken.png", base.c_str()), nullptr);
  // The first request tries two places, so this is 2 and the total after the second request is 4.
  const int after_first = cache.loadAttempts();
  EXPECT_EQ(cache.bitmapForFile("broken.png", base.c_str()), nullptr);
  EXPECT_EQ(cache.loadAttempts(), 2 * after_first); // next to the document and in the icon folder
  // A failure leaves no entry behind, which is what lets the later request succeed.
  EXPECT_EQ(cache.size(), 0u);

  // Once the file is readable, the next request loads it.
  write_png(doc / "broken.png", 2, 2);
  EXPECT_NE(cache.bitmapForFile("broken.png", base.c_str()), nullptr);
}

TEST_F(IconCacheTest, NamesThatGiveNothing) {
  // The file exists, so the last two null answers come from the base location and not from a
  // missing image.
  write_png(doc / "x.png", 2, 2);
  EXPECT_EQ(cache.bitmapForFile(nullptr, base.c_str()), nullptr);
  EXPECT_EQ(cache.bitmapForFile("", base.c_str()), nullptr);
  EXPECT_EQ(cache.bitmapForFile("x.png", "http://example.org/graph.gdl"), nullptr);
  EXPECT_EQ(cache.bitmapForFile("x.png", nullptr), nullptr);
  // None of the four requests got as far as a file, not even in the icon folder.
  EXPECT_EQ(cache.loadAttempts(), 0);
}

TEST(IconPath, SettingElseDocumentsElseHome) {
  EXPECT_EQ(PlexaImageCache::defaultIconPath("/opt/icons"), "/opt/icons");
  // The documents folder depends on the machine and may be unset; the expectation follows the same
  // choice so that the test holds either way.
  const gchar *documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  EXPECT_EQ(PlexaImageCache::defaultIconPath(""), documents ? std::string(documents) : "~/");
}

} // namespace
