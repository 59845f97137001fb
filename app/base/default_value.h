// The value of one user default: a BOOL, an int, a float or a text.
#pragma once

#include <string>
#include <vector>

enum class PlexaDefaultType { Bool, Int, Float, String };

struct PlexaDefaultValue {
  PlexaDefaultType type = PlexaDefaultType::String;
  double number = 0; // Bool (0 or 1), Int and Float
  std::string text;  // String

  static PlexaDefaultValue ofBool(bool b) { return {PlexaDefaultType::Bool, b ? 1.0 : 0.0, {}}; }
  static PlexaDefaultValue ofInt(long i) { return {PlexaDefaultType::Int, static_cast<double>(i), {}}; }
  static PlexaDefaultValue ofFloat(double f) { return {PlexaDefaultType::Float, f, {}}; }
  static PlexaDefaultValue ofString(std::string s) { return {PlexaDefaultType::String, 0, std::move(s)}; }

  friend bool operator==(const PlexaDefaultValue &, const PlexaDefaultValue &) = default;
};
