/*
 * Turns an icon name into a bitmap measured in points, reading the file with gdk-pixbuf. A name
 * becomes a candidate path, the path is standardized, and its file URI is the key under which a
 * loaded image stays in the map. A miss loads the file and stores it only when loading succeeds.
 * The bitmaps handed out belong to the cache and end with it.
 */
#include "document/image_cache.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>

namespace {

// A resolution option of the loader ("x-dpi"), 0 when the file states none.
double resolution_option(GdkPixbuf *pixbuf, const char *key) {
  const gchar *text = gdk_pixbuf_get_option(pixbuf, key);
  if (!text)
    return 0;
  double v = g_ascii_strtod(text, nullptr);
  // Zero, negative, infinite and not-a-number values count as unstated, so to_points never divides
  // by them.
  return std::isfinite(v) && v > 0 ? v : 0;
}

int to_points(int pixels, double dpi) {
  const double points = dpi > 0 ? pixels * 72.0 / dpi : pixels;
  return static_cast<int>(std::nearbyint(points)); // halves to even
}

std::string join(const std::string &folder, const std::string &name) {
  gchar *joined = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  std::string out = joined;
  g_free(joined);
  return out;
}

} // namespace

std::unique_ptr<PlexaImage> PlexaImage::load(const std::string &path, const std::string &uri) {
  GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pixbuf)
    return nullptr;
  std::unique_ptr<PlexaImage> image(new PlexaImage);
  image->m_bitmap.data = pixbuf;
  image->m_bitmap.url = g_strdup(uri.c_str());
  image->m_bitmap.width = to_points(gdk_pixbuf_get_width(pixbuf), resolution_option(pixbuf, "x-dpi"));
  image->m_bitmap.height =
      to_points(gdk_pixbuf_get_height(pixbuf), resolution_option(pixbuf, "y-dpi"));
  return image;
}

PlexaImage::~PlexaImage() {
  if (m_bitmap.data)
    g_object_unref(m_bitmap.data);
  g_free(const_cast<char *>(m_bitmap.url));
}

PlexaImageCache::PlexaImageCache(std::string icon_path) : m_iconPath(std::move(icon_path)) {}

std::string PlexaImageCache::defaultIconPath(const std::string &setting) {
  if (!setting.empty())
    return setting;
  if (const gchar *documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
    return documents;
  return "~/";
}

std::string PlexaImageCache::standardizePath(const std::string &path) {
  std::string expanded = path;
  if (!path.empty() && path[0] == '~') {
    // Only the user's own home folder: "~name" would need another user's.
    if (path.size() > 1 && path[1] != '/')
      return "";
    expanded = std::string(g_get_home_dir()) + path.substr(1);
  }
  // A relative path is refused here, because g_canonicalize_filename would resolve it against the
  // current directory. With the home folder /home/u, "~/a/../b.png" becomes /home/u/b.png.
  if (expanded.empty() || expanded[0] != '/')
    return "";
  gchar *canonical = g_canonicalize_filename(expanded.c_str(), nullptr);
  std::string out = canonical;
  g_free(canonical);
  return out;
}

plexa_bitmap *PlexaImageCache::encapsulatedBitmapForPath(const std::string &path) {
  const std::string standardized = standardizePath(path);
  if (standardized.empty())
    return nullptr;
  gchar *uri_text = g_filename_to_uri(standardized.c_str(), nullptr, nullptr);
  if (!uri_text)
    return nullptr;
  std::string uri = uri_text;
  g_free(uri_text);
  auto it = m_images.find(uri);
  if (it != m_images.end())
    return it->second->bitmap();
  ++m_loadAttempts;
  std::unique_ptr<PlexaImage> image = PlexaImage::load(standardized, uri);
  if (!image)
    return nullptr;
  // The map holds pointers, so a bitmap's address stays the same when later images are added.
  return m_images.emplace(uri, std::move(image)).first->second->bitmap();
}

plexa_bitmap *PlexaImageCache::bitmapForFile(const char *name, const char *base_url) {
  if (!name || !*name)
    return nullptr;
  const std::string file = name;
  if (file[0] == '/' || file[0] == '~')
    return encapsulatedBitmapForPath(file);
  if (!base_url)
    return nullptr;
  gchar *base_path = g_filename_from_uri(base_url, nullptr, nullptr);
  if (!base_path)
    return nullptr;
  gchar *folder = g_path_get_dirname(base_path);
  g_free(base_path);
  // For a document /d/g.x, the name i/a.png is tried as /d/i/a.png and then as i/a.png below the
  // icon folder.
  plexa_bitmap *found = encapsulatedBitmapForPath(join(folder, file));
  g_free(folder);
  if (found)
    return found;
  const std::string icons = standardizePath(m_iconPath);
  if (icons.empty())
    return nullptr;
  return encapsulatedBitmapForPath(join(icons, file));
}
