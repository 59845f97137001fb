// Small services of the application delegate that need no window system, so
// that the document worker and the export jobs can use them on any thread
// (those marked "any thread") or headless tests can check them.
#pragma once

#include <optional>
#include <string>

#include "base/geometry.h"

struct plexa_context;

// Centimetres or inches per point for the user's locale
// (nl_langinfo(_NL_MEASUREMENT_MEASUREMENT), 1 = metric): 0.0352778 "cm" or
// 0.0138889 "inch". A null pointer skips its output.
void PlexaLocalizedPointToUnitData(float *factor, std::string *unit);
// The same for a given measurement code (1 metric, anything else inches).
void PlexaPointToUnitDataForMeasurement(int measurement, float *factor, std::string *unit);

// The frame fitted into the visible frame: width and height cut to at most
// the visible frame's, then moved in without changing that size (a frame
// larger than the visible frame lands at its top-left corner), made integral.
PlexaRect PlexaConstrainFrame(PlexaRect frame, PlexaRect visible);

// Seconds since 2001-01-01 00:00:00 UTC as the locale's date ("%x"), with the
// time ("%x %X") when asked; local time zone.
std::string PlexaLocalizedDateDescription(double seconds_since_reference, bool with_time);

// The folder for relative icon paths: the default "iconPath" when set and not
// empty, else the user's Documents folder with the home folder written as
// "~/", else "~/". Any thread.
std::string PlexaIconPath();
// The same, from its inputs (documents: the Documents folder, or nullopt).
std::string PlexaIconPathFrom(const std::string &icon_path_default, std::optional<std::string> documents,
                              const std::string &home);

// The path's last component with its extension replaced: nothing for an
// empty name, or when the extension already is the wanted one (compared in
// lower case), or when nothing remains without it. An empty extension gives
// the base alone. Any thread.
std::optional<std::string> PlexaLastComponentOf(const std::string &path, const std::string &extension);

// The base name of the context's file: nothing for a NULL context, "" when it
// has no file name, nothing when the name has no extension. Any thread.
std::optional<std::string> PlexaBasenameForContext(const plexa_context *context);

// Always false on Linux (the system it asks about is never this one).
bool PlexaIsTiger();
