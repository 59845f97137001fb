// Value transformers that the windows' bindings use to show and clamp values,
// kept in a registry by name. A value is nothing, a number or a text.
#pragma once

#include <memory>
#include <string>

struct PlexaValue {
  enum class Kind { None, Number, Text };
  Kind kind = Kind::None;
  double number = 0;
  std::string text;

  static PlexaValue none() { return {}; }
  static PlexaValue ofNumber(double n) { return {Kind::Number, n, {}}; }
  static PlexaValue ofText(std::string t) { return {Kind::Text, 0, std::move(t)}; }
  bool isNone() const { return kind == Kind::None; }
  friend bool operator==(const PlexaValue &, const PlexaValue &) = default;
};

class PlexaValueTransformer {
public:
  virtual ~PlexaValueTransformer() = default;
  virtual PlexaValue transformedValue(const PlexaValue &v) const = 0;
  virtual bool allowsReverseTransformation() const { return false; }
  // Only for reversible transformers; the others answer nothing.
  virtual PlexaValue reverseTransformedValue(const PlexaValue &v) const {
    return allowsReverseTransformation() ? transformedValue(v) : PlexaValue::none();
  }
};

// Text-making transformers (no reverse).
class StringTransformer : public PlexaValueTransformer {};
// Number-clamping transformers; the reverse applies the same transformation.
class NumberTransformer : public PlexaValueTransformer {
public:
  bool allowsReverseTransformation() const override { return true; }
};

// nil for nil or a non-number; "inf" above 299; else the integer.
class MaxIterationTransformer : public StringTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};
// nil for nil or a non-number; "auto" below 0; else the integer.
class AutoIterationTransformer : public StringTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};
// nil for nil or a non-number; "unlimited" above 359; else "N seconds" with N
// raised to at least 5 and cut down to a multiple of 5.
class TimeLimitTransformer : public StringTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};
// nil for nil or a non-number; as a 32-bit float clamped to 0.01 .. 1000.0;
// a value inside the range comes back unchanged.
class ScaleFactorTransformer : public NumberTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};
// "" for nil or a non-number; else seconds since 2001-01-01 00:00 UTC as the
// locale's date and time.
class LocalDateTransformer : public StringTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};
// "" for nil or a non-text; else the path as the desktop shows file names
// (g_filename_display_name), always starting with "/".
class LocalPathTransformer : public StringTransformer {
public:
  PlexaValue transformedValue(const PlexaValue &v) const override;
};

// The registry (main thread). Setting nullptr removes a name.
void PlexaSetValueTransformer(const std::string &name, std::shared_ptr<PlexaValueTransformer> transformer);
std::shared_ptr<PlexaValueTransformer> PlexaValueTransformerForName(const std::string &name);
// The six of the application, under "MaxIterTransformer", "AutoIterTransformer",
// "TimeLimitTransformer", "ScaleFactorTransformer", "LocalDateTransformer" and
// "LocalPathTransformer"; each a new object.
void PlexaRegisterValueTransformers();
