// Loading a "nib": the .ui file of that name from the resources
// (/org/plexa/Plexa/NAME.ui), built with GtkBuilder and handed to the
// controller factory registered for the name. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/panel_interfaces.h"

typedef struct _GtkBuilder GtkBuilder;

class PlexaNibLoader {
public:
  using Factory = std::function<std::unique_ptr<PlexaNibController>(GtkBuilder *builder)>;
  // The .ui text of a name, or nothing when there is none.
  using Source = std::function<std::optional<std::string>(const std::string &name)>;

  static PlexaNibLoader &shared();

  void registerFactory(const std::string &name, Factory factory);
  void setSource(Source source); // nullptr: the resources
  // The controller, or nullptr when the .ui is missing, does not parse or no
  // factory makes a controller from it.
  std::unique_ptr<PlexaNibController> load(const std::string &name);
  int loadCount(const std::string &name) const;

  static std::optional<std::string> resourceText(const std::string &path);

private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, int> loads_;
  Source source_;
};
