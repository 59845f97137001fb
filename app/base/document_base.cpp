/*
 * Holds a reference to the document's GFile for the object's whole life and works out its URI,
 * path and shown name afresh on each call, with an empty string where GLib gives null.
 */
#include "base/document_base.h"

#include <gio/gio.h>

PlexaDocumentBase::PlexaDocumentBase(GFile *file) : file_(G_FILE(g_object_ref(file))) {}

PlexaDocumentBase::~PlexaDocumentBase() { g_object_unref(file_); }

std::string PlexaDocumentBase::fileURL() const {
  gchar *uri = g_file_get_uri(file_);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

std::string PlexaDocumentBase::fileName() const {
  gchar *path = g_file_get_path(file_);
  std::string out = path ? path : "";
  g_free(path);
  return out;
}

std::string PlexaDocumentBase::displayName() const {
  gchar *name = g_file_get_basename(file_);
  // File names need not be valid UTF-8, so the name is converted for display.
  gchar *shown = name ? g_filename_display_name(name) : nullptr;
  std::string out = shown ? shown : "";
  g_free(shown);
  g_free(name);
  return out;
}
