// The texts of a document window's status bar and progress overlay, and the
// arithmetic of the bar itself: pure functions and one small state model, so
// that the window only has to put their results into its widgets.
//
// Texts come from the localisation table by key (base/localization.h). Text
// taken from a graph (labels) is only ever an argument of a format, never a
// format itself, and is escaped wherever it goes into Pango markup.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/clock.h"

// Fills the placeholders of a localised format in order: each "%s", "%d" or
// "%ld" takes the next argument as it is, "%%" gives "%"; a placeholder
// without an argument and any other "%" sequence stay as written.
std::string PlexaFormatText(const std::string &format, std::initializer_list<std::string> args);

// ---- Statistics of a finished layout ----

// What the controller counts when a layout result arrives: subgraphs = shown
// summary nodes, nodes = shown plain nodes, edge labels = label nodes, dummy
// nodes = the other layout-time dummies, edges = drawn edges.
struct PlexaLayoutCounts {
  long subgraphs = 0;
  long nodes = 0;
  long edgeLabels = 0;
  long dummies = 0;
  long edges = 0;
};

// "STATS_PRE" followed by each non-zero count ("STATS_G1"/"STATS_GN", ...
// "STATS_E1"/"STATS_EN"), two joined by "STATS_AND", more by "STATS_SEP"
// with "STATS_AND" before the last.
std::string PlexaStatisticsText(const PlexaLayoutCounts &counts);

// ---- Selection status ----

// The link targets of the edge description: the window follows the selected
// edge to its source or target when the label reports them ("activate-link").
inline constexpr const char *kPlexaFollowSourceLink = "plexa:follow-source";
inline constexpr const char *kPlexaFollowTargetLink = "plexa:follow-target";

// Pango markup "SELECT_E1" S "SELECT_E2" T "SELECT_E3", the near end's name
// in dark blue (#000080), the far end's in dark red (#800000), each name an
// <a> link to kPlexaFollowSourceLink / kPlexaFollowTargetLink when `links`.
// The names are the ends' labels as plain text (the caller cuts them to 32
// characters with "..."); everything is escaped.
std::string PlexaEdgeDescriptionMarkup(const std::string &source, const std::string &target,
                                       bool nearIsSource, bool links);

// The plain-text selection count text for N selected plain nodes and G
// selected subgraphs ("SELECT_N1", "SELECT_N" with N, ... "SELECT_NG" with N
// and G); "" when both are 0.
std::string PlexaSelectionCountText(long nodes, long subgraphs);

struct PlexaSelectionStatusInput {
  int displayMode = 0;
  bool edgeSelected = false;      // the view's selection has a current edge
  std::string edgeSource;         // its ends' labels as plain text, at most 32
  std::string edgeTarget;         // characters and "..." (plexa_label_to_text)
  bool edgeNearIsSource = true;   // the current record's near factor is >= 0
  bool singleHighlight = false;   // exactly one node is highlighted
  std::string highlightLabel;     // its label as plain text, at most 64 characters and "..."
  long selectedNodes = 0;         // N (selected_leaf_count)
  long selectedSubgraphs = 0;     // G (selected_subgraph_count)
  int layoutDone = 0;             // the context's layout_done (1: statistics not yet shown)
  PlexaLayoutCounts counts;       // of the last layout
};

struct PlexaSelectionStatus {
  std::string text;        // plain text, or Pango markup when `markup`
  bool markup = false;     // the edge description with its links
  double clearAfter = 0;   // seconds after which the text clears itself (0: never)
};

// The status text for the state: "" outside mode 1; else the first that
// applies of: the edge description (markup with links), "SELECT_H" with the
// highlighted label, the selection counts, the statistics (clearing after 42
// seconds) when nothing is selected, layoutDone is 1 and some subgraph, node
// or edge was counted, else "". The caller then sets layout_done to 2.
PlexaSelectionStatus PlexaSelectionStatusFor(const PlexaSelectionStatusInput &in);

// The size text of the select tool's area g (graph units), in the user's
// unit (factor from graph units, unit name): "W MUL H unit" with two
// decimals, or in move mode "x/y ... x1/y1 unit" with the last unit inside.
std::string PlexaAreaSizeText(double x, double y, double width, double height, double factor,
                              const std::string &unit, bool moveMode);
// The status text shown temporarily while an area is drawn: "SELECT_AREA"
// with the size text.
std::string PlexaAreaStatusText(const std::string &sizeText);

// ---- Scale status ----

struct PlexaScaleStatus {
  bool enabled = false;     // false: no graph (NaN scale): field and stepper disabled
  std::string fieldText;    // the scale field's text ("150%", "33.3%", "1,250%")
  std::string statusText;   // the status bar's scale text ("150%", APPROX "33%")
  double stepperMin = 0;    // percent
  double stepperMax = 0;
  double stepperValue = 0;
  double stepperIncrement = 0; // 10 from 50 % on, else 5
};

// The scale status for the view's current scale factor and its limits
// (factors, 1.0 = 100 %). The status text carries the "APPROX" prefix unless
// the percentage is a whole number other than 0.
PlexaScaleStatus PlexaScaleStatusFor(double scale, double minScale, double maxScale);

// The scale field's text for a percentage: grouped thousands, at most one
// decimal, a "%" sign (150 -> "150%", 33.33 -> "33.3%").
std::string PlexaFormatScalePercent(double percent);

// ---- Progress overlay ----

struct PlexaProgressUpdate {
  std::string textKey;       // localisation key of the new text, "" to keep the text
  bool setValue = false;     // the bar takes `value` (percent)
  double value = 0;
  bool indeterminate = false; // the bar pulses (percent 100: the phase has no measure)
};

// What setProgress(percent, step) shows: (-1, -1) is the start of a layout
// ("STEP_INI", value 0); a step >= 0 names its phase's text (steps 4 and 5
// both "STEP_300", 14 "STEP_IDX").
PlexaProgressUpdate PlexaProgressFor(int percent, int step);
// The key of a layout phase, "" for a step without one.
const char *PlexaProgressStepKey(int step);

// ---- Status bar layout ----

// One subview of the status bar. Its tag says: tag % 100 its place in the
// row, tag / 100 its width share in percent when width-sizable, an odd tag
// no 5-point gap after it.
struct PlexaStatusBarItem {
  int tag = 0;
  bool hidden = false;
  bool widthSizable = false;
  bool button = false; // drawn over the button background
  double width = 0;    // the current width (kept unless width-sizable)
};

struct PlexaStatusBarLayout {
  // Per item, in the order given: the new x and width (hidden items keep
  // their width and get x -1).
  std::vector<double> x;
  std::vector<double> width;
  std::vector<int> order;        // item indexes in row order (by tag % 100, stable)
  std::vector<int> separatorPos; // per row position: the right end, -1 when hidden
  uint32_t buttonMask = 0;       // bit per row position (at most 32 items): a button
  // What to draw: the button background spans (x, width) and the separator
  // positions (after every visible item but the last).
  std::vector<std::pair<double, double>> buttonBackgrounds;
  std::vector<double> separators;
};

// Lays the items out in a bar `barWidth` wide: the row starts at 5, the last
// 15 points stay free, fixed items keep their width and the flexible ones
// share the rest by their tags' shares, each rounding error carried to the
// next flexible item.
PlexaStatusBarLayout PlexaLayoutStatusBar(double barWidth, const std::vector<PlexaStatusBarItem> &items);

// ---- Status text with temporary values and timed clearing ----

// The state of the status text: a plain or markup value, a temporary value
// over a saved one, and a pending clearing timer (on the given clock). The
// view shows what `onShow` reports.
class PlexaStatusTextModel {
public:
  using ShowHandler = std::function<void(const std::string &text, bool markup)>;

  explicit PlexaStatusTextModel(PlexaClock &clock = PlexaClock::shared());
  ~PlexaStatusTextModel();
  PlexaStatusTextModel(const PlexaStatusTextModel &) = delete;
  PlexaStatusTextModel &operator=(const PlexaStatusTextModel &) = delete;

  void setShowHandler(ShowHandler handler) { show_ = std::move(handler); }

  // Cancels a pending clearing and shows the text.
  void setStringValue(const std::string &text);
  // As setStringValue, then clears itself after `seconds`.
  void setStringValue(const std::string &text, double seconds);
  // Cancels a pending clearing and shows Pango markup (with its links).
  void setMarkupValue(const std::string &markup);
  // Shows a text over the current one, saving the current one's plain text
  // unless something is saved already; the pending clearing stays.
  void setTemporaryStringValue(const std::string &text);
  // Shows the saved text (plain) and forgets it; nothing when none is saved.
  void revertTemporaryStringValue();

  const std::string &text() const { return text_; }
  bool isMarkup() const { return markup_; }
  bool hasSaved() const { return has_saved_; }
  bool clearPending() const { return timer_ != 0; }

private:
  void show(const std::string &text, bool markup);
  void cancelTimer();
  void clear();

  PlexaClock &clock_;
  ShowHandler show_;
  std::string text_;
  bool markup_ = false;
  std::string saved_;
  bool has_saved_ = false;
  PlexaClock::TimerId timer_ = 0;
};

// The plain text of Pango markup (the markup itself when it does not parse).
std::string PlexaPlainTextOfMarkup(const std::string &markup);

// ---- Appearance ----

// A white silhouette of the image: a new ARGB32 surface of the image's size,
// white wherever the image is opaque, with its alpha. nullptr for nullptr or
// a surface that is not an image surface. The caller owns the result.
cairo_surface_t *PlexaHighlightImage(cairo_surface_t *image);
