// The 53 user defaults the application registers, in four groups, as class
// operations of the preferences window's controller (the window itself adds
// its instance side). These are the single source of the keys and their
// registered values; registered values are never written to the settings file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/default_value.h"

class PlexaPreferencesDiagController {
public:
  // keys true: the group's keys (as text values); false: its registered values.
  // Both in the group's order; a new array on every call.
  static std::vector<PlexaDefaultValue> commonOptions(bool keys);
  static std::vector<PlexaDefaultValue> animationOptions(bool keys);
  static std::vector<PlexaDefaultValue> updateOptions(bool keys);
  static std::vector<PlexaDefaultValue> hiddenOptions(bool keys);
  // The four groups merged: 53 entries.
  static std::map<std::string, PlexaDefaultValue> sharedDefaults();
};

// Registers sharedDefaults() with the standard store (once; later calls do nothing).
void PlexaRegisterApplicationDefaults();
