/*
 * Builds a named interface from its .ui text and passes the builder to the factory registered
 * under that name. load() gives nullptr at the first step that fails, so a factory must be
 * registered before its name is loaded.
 */
#include "shell/nib_loader.h"

#include <gtk/gtk.h>

PlexaNibLoader &PlexaNibLoader::shared() {
  static PlexaNibLoader *loader = new PlexaNibLoader;
  return *loader;
}

void PlexaNibLoader::registerFactory(const std::string &name, Factory factory) {
  factories_[name] = std::move(factory);
}

void PlexaNibLoader::setSource(Source source) { source_ = std::move(source); }

std::optional<std::string> PlexaNibLoader::resourceText(const std::string &path) {
  GBytes *bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes)
    return std::nullopt;
  gsize size = 0;
  const char *data = static_cast<const char *>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

std::unique_ptr<PlexaNibController> PlexaNibLoader::load(const std::string &name) {
  // A set source replaces the resources entirely; when it returns nothing, they are not tried.
  std::optional<std::string> ui = source_ ? source_(name) : resourceText("/org/plexa/Plexa/" + name + ".ui");
  if (!ui)
    return nullptr;
  auto factory = factories_.find(name);
  if (factory == factories_.end())
    return nullptr;
  GtkBuilder *builder = gtk_builder_new();
  GError *error = nullptr;
  std::unique_ptr<PlexaNibController> controller;
  if (gtk_builder_add_from_string(builder, ui->data(), ui->size(), &error)) {
    // Counted once the text parses, even if the factory then returns nullptr.
    ++loads_[name];
    controller = factory->second(builder);
  } else {
    g_printerr("plexa: the interface %s cannot be built: %s\n", name.c_str(), error->message);
    g_error_free(error);
  }
  // The loader's reference ends here, so a factory that keeps the builder must take its own.
  g_object_unref(builder);
  return controller;
}

int PlexaNibLoader::loadCount(const std::string &name) const {
  auto it = loads_.find(name);
  return it == loads_.end() ? 0 : it->second;
}
