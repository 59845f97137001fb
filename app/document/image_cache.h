// Icon images named by a graph, found next to the document or in the icon
// folder, loaded once per document and kept for the document's life, so
// that every plexa_bitmap the library holds stays valid while its context
// lives. Loading uses gdk-pixbuf and needs no display: it runs on the layout
// worker's thread.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>
#include <memory>
#include <string>

#include "gdl/records.h"

// One loaded image: bitmap.data is the GdkPixbuf (unchanged after loading;
// drawing code makes its cairo surfaces from it), bitmap.url the file URI of
// the standardized path, both owned by the image. width and height are
// points: pixels x 72 / the file's resolution where it states one, else
// pixels, rounded half to even.
class PlexaImage {
public:
  // nullptr when no image can be read from the path.
  static std::unique_ptr<PlexaImage> load(const std::string &path, const std::string &uri);
  ~PlexaImage();
  PlexaImage(const PlexaImage &) = delete;
  PlexaImage &operator=(const PlexaImage &) = delete;

  plexa_bitmap *bitmap() { return &m_bitmap; }
  GdkPixbuf *pixbuf() const { return static_cast<GdkPixbuf *>(m_bitmap.data); }

private:
  PlexaImage() = default;
  plexa_bitmap m_bitmap{nullptr, nullptr, 0, 0};
};

class PlexaImageCache {
public:
  // icon_path: the folder of the second look-up (see defaultIconPath).
  explicit PlexaImageCache(std::string icon_path = defaultIconPath(""));

  // The bitmap of an icon file name: an absolute name ("/..." or "~...") as
  // it stands; a relative one next to the document (base_url, a file URI),
  // else in the icon folder. NULL when none can be loaded; a failure is not
  // remembered, so a later request tries the file again.
  plexa_bitmap *bitmapForFile(const char *name, const char *base_url);
  // The bitmap of a path after tilde expansion and canonicalisation, loaded
  // once per standardized path.
  plexa_bitmap *encapsulatedBitmapForPath(const std::string &path);

  // The icon folder for the user setting "iconPath": the setting when not
  // empty, else the user's Documents folder, else "~/".
  static std::string defaultIconPath(const std::string &setting);
  // Tilde expansion ("~" and "~/..." only) and canonicalisation; "" when the
  // path cannot be standardized.
  static std::string standardizePath(const std::string &path);

  const std::string &iconPath() const { return m_iconPath; }
  void setIconPath(std::string path) { m_iconPath = std::move(path); }
  // Files tried so far (loads that succeeded or failed, not cache hits).
  int loadAttempts() const { return m_loadAttempts; }
  size_t size() const { return m_images.size(); }

private:
  std::string m_iconPath;
  std::map<std::string, std::unique_ptr<PlexaImage>> m_images; // by file URI
  int m_loadAttempts = 0;
};
