/*
 * Builds the status bar's texts, lays out its items and keeps the text being shown. Selection,
 * area, scale and progress functions turn plain input into localized strings or keys, with
 * PlexaFormatText filling the placeholders. PlexaStatusTextModel then holds one current text, a
 * possible saved text beneath a temporary one, and at most one clearing timer. Its changes go out
 * through show(), which passes them to the show_ callback if one is set.
 */
#include "shell/status_text.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "base/localization.h"

// Arguments are strings already, so %s, %d and %ld are interchangeable and taken strictly in
// order: "%ld nodes, 100%%" with "3" gives "3 nodes, 100%".
std::string PlexaFormatText(const std::string &format, std::initializer_list<std::string> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    char d = format[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t len = 0;
    if (d == 's' || d == 'd')
      len = 2;
    else if (d == 'l' && i + 2 < format.size() && format[i + 2] == 'd')
      len = 3;
    if (len && next != args.end()) {
      out += *next++;
      i += len - 1;
    } else {
      // An unknown placeholder, or one with no argument left, stays in the text: the percent sign
      // is copied here and its letters by the following rounds.
      out += c;
    }
  }
  return out;
}

namespace {

std::string text(const char *key) { return PlexaLocalizedString(key); }

std::string text_with(const char *key, long n) {
  return PlexaFormatText(PlexaLocalizedString(key), {std::to_string(n)});
}

std::string escaped(const std::string &s) {
  gchar *e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(e);
  g_free(e);
  return out;
}

} // namespace

std::string PlexaStatisticsText(const PlexaLayoutCounts &c) {
  struct Item {
    long count;
    const char *one;
    const char *more;
  };
  const Item items[] = {{c.subgraphs, "STATS_G1", "STATS_GN"},
                        {c.nodes, "STATS_N1", "STATS_NN"},
                        {c.edgeLabels, "STATS_L1", "STATS_LN"},
                        {c.dummies, "STATS_D1", "STATS_DN"},
                        {c.edges, "STATS_E1", "STATS_EN"}};
  std::string out = text("STATS_PRE");
  out.reserve(64);
  int remaining = 0;
  for (const Item &item : items)
    remaining += item.count != 0;
  for (const Item &item : items) {
    if (item.count == 0)
      continue;
    out += item.count == 1 ? text(item.one) : text_with(item.more, item.count);
    // Counts down the non-zero items still to come. With three of them the first is followed by
    // STATS_SEP, the second by STATS_AND and the last by nothing.
    if (remaining > 1) {
      --remaining;
      out += text(remaining == 1 ? "STATS_AND" : "STATS_SEP");
    }
  }
  return out;
}

std::string PlexaEdgeDescriptionMarkup(const std::string &source, const std::string &target,
                                       bool nearIsSource, bool links) {
  // Labels come from the graph and may hold markup characters, so they are escaped before going
  // inside the span. The near end is blue and the far end dark red, whichever of them is the
  // source.
  auto name = [&](const std::string &label, bool near, const char *link) {
    std::string span = std::string("<span foreground=\"") + (near ? "#000080" : "#800000") +
                       "\">" + escaped(label) + "</span>";
    if (!links)
      return span;
    return std::string("<a href=\"") + link + "\">" + span + "</a>";
  };
  return escaped(text("SELECT_E1")) + name(source, nearIsSource, kPlexaFollowSourceLink) +
         escaped(text("SELECT_E2")) + name(target, !nearIsSource, kPlexaFollowTargetLink) +
         escaped(text("SELECT_E3"));
}

std::string PlexaSelectionCountText(long n, long g) {
  std::string sn = std::to_string(n), sg = std::to_string(g);
  // Singular and plural have separate keys so that translations can word each case; a count of one
  // is part of the wording and is not passed as an argument.
  if (g == 0) {
    if (n == 0)
      return "";
    return n == 1 ? text("SELECT_N1") : PlexaFormatText(text("SELECT_N"), {sn});
  }
  if (n == 0)
    return g == 1 ? text("SELECT_G1") : PlexaFormatText(text("SELECT_G"), {sg});
  if (g == 1)
    return n == 1 ? text("SELECT_N1G1") : PlexaFormatText(text("SELECT_NG1"), {sn});
  return n == 1 ? PlexaFormatText(text("SELECT_N1G"), {sg})
                : PlexaFormatText(text("SELECT_NG"), {sn, sg});
}

PlexaSelectionStatus PlexaSelectionStatusFor(const PlexaSelectionStatusInput &in) {
  PlexaSelectionStatus out;
  // The first match wins: an edge, then a single highlight, then selection counts, then the
  // layout's statistics. Any other display mode leaves the status empty.
  if (in.displayMode != 1)
    return out;
  if (in.edgeSelected) {
    out.text = PlexaEdgeDescriptionMarkup(in.edgeSource, in.edgeTarget, in.edgeNearIsSource, true);
    out.markup = true;
    return out;
  }
  if (in.singleHighlight) {
    out.text = PlexaFormatText(text("SELECT_H"), {in.highlightLabel});
    return out;
  }
  if (in.selectedNodes > 0 || in.selectedSubgraphs > 0) {
    out.text = PlexaSelectionCountText(in.selectedNodes, in.selectedSubgraphs);
    return out;
  }
  const PlexaLayoutCounts &c = in.counts;
  if (in.layoutDone == 1 && (c.subgraphs != 0 || c.nodes != 0 || c.edges != 0)) {
    out.text = PlexaStatisticsText(c);
    out.clearAfter = 42.0;
  }
  return out;
}

namespace {

std::string two_decimals(double v) {
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  // g_ascii_formatd writes a decimal point in every locale.
  return g_ascii_formatd(buf, sizeof buf, "%.2f", v);
}

} // namespace

std::string PlexaAreaSizeText(double x, double y, double width, double height, double factor,
                              const std::string &unit, bool moveMode) {
  if (!moveMode)
    return two_decimals(width * factor) + " " + text("MUL") + " " + two_decimals(height * factor) + " " +
           unit;
  // The far corner is the last unit covered, hence the - 1: x = 10 and width = 5 with factor 1 run
  // from 10.00 to 14.00.
  return two_decimals(x * factor) + "/" + two_decimals(y * factor) + " ... " +
         two_decimals((x + width - 1) * factor) + "/" + two_decimals((y + height - 1) * factor) + " " + unit;
}

std::string PlexaAreaStatusText(const std::string &sizeText) {
  return PlexaFormatText(text("SELECT_AREA"), {sizeText});
}

std::string PlexaFormatScalePercent(double percent) {
  if (!std::isfinite(percent))
    return "";
  char buf[64];
  // Formats the absolute value so that the grouping below sees digits only; the sign is put back
  // at the end.
  g_ascii_formatd(buf, sizeof buf, "%.1f", std::fabs(percent));
  std::string digits(buf);
  std::string fraction;
  size_t dot = digits.find('.');
  if (dot != std::string::npos) {
    fraction = digits.substr(dot + 1);
    digits.resize(dot);
  }
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: in "1250" three remain at i =
    // 1, giving "1,250".
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  // A value that rounds to zero gets no sign, so -0.04 shows as "0%".
  std::string out = (percent < 0 && (digits != "0" || fraction != "0")) ? "-" : "";
  out += grouped;
  if (!fraction.empty() && fraction != "0")
    out += "." + fraction;
  return out + "%";
}

PlexaScaleStatus PlexaScaleStatusFor(double scale, double minScale, double maxScale) {
  PlexaScaleStatus out;
  // The status text works in single precision as the view's scale does.
  float p = static_cast<float>(scale) * 100.0f;
  // A NaN scale returns the untouched defaults, without texts or stepper limits.
  if (std::isnan(p))
    return out;
  float q = std::rint(p);
  out.enabled = true;
  out.fieldText = PlexaFormatScalePercent(p);
  out.stepperMin = minScale * 100.0;
  out.stepperMax = maxScale * 100.0;
  out.stepperValue = p;
  out.stepperIncrement = p >= 50 ? 10 : 5;
  // The status text shows a whole percentage and marks it when rounding changed it: 33.3 becomes
  // 33 with the APPROX prefix, 50 has none. A result of 0 is always marked.
  std::string prefix = (q != 0 && std::fabs(q - p) < 0.001f) ? "" : text("APPROX");
  out.statusText = prefix + std::to_string(static_cast<long>(q)) + "%";
  return out;
}

// Steps 4 and 5 share a key. Step 13 and numbers outside the table give an empty string, never
// null, so callers may dereference the result.
const char *PlexaProgressStepKey(int step) {
  static const char *const phases[] = {"STEP_100", "STEP_150", "STEP_200", "STEP_250", "STEP_300",
                                       "STEP_300", "STEP_400", "STEP_500", "STEP_600", "STEP_650",
                                       "STEP_700", "STEP_800", "STEP_900"};
  if (step >= 0 && step <= 12)
    return phases[step];
  if (step == 14)
    return "STEP_IDX";
  return "";
}

PlexaProgressUpdate PlexaProgressFor(int percent, int step) {
  PlexaProgressUpdate out;
  if (percent == -1 && step == -1) {
    out.textKey = "STEP_INI";
    out.setValue = true;
    out.value = 0;
  }
  // At 100 percent the bar turns indeterminate. A negative percentage leaves the bar's value
  // alone, except when step is -1 as well, which resets it to 0.
  out.indeterminate = percent == 100;
  if (percent >= 0) {
    out.setValue = true;
    out.value = percent;
  }
  if (step >= 0 && *PlexaProgressStepKey(step))
    out.textKey = PlexaProgressStepKey(step);
  return out;
}

// A tag carries three things: tag % 100 is the position, tag / 100 the percentage share of a
// sizable item, and an odd tag drops the gap after the item. For a bar of 220 with a fixed item of
// 30 (tag 1) and a sizable one (tag 10002), avail is 200 - 30 + 5 = 175 and flex 170. The items
// start at 5 and 35, and the second ends at 205, leaving the margin of 15.
PlexaStatusBarLayout PlexaLayoutStatusBar(double barWidth, const std::vector<PlexaStatusBarItem> &items) {
  PlexaStatusBarLayout out;
  size_t count = items.size();
  out.x.assign(count, -1);
  out.width.resize(count);
  out.order.resize(count);
  for (size_t i = 0; i < count; ++i) {
    out.order[i] = static_cast<int>(i);
    out.width[i] = items[i].width;
  }
  // The stable sort keeps items with equal positions in the order given.
  std::stable_sort(out.order.begin(), out.order.end(),
                   [&](int a, int b) { return items[a].tag % 100 < items[b].tag % 100; });

  double avail = barWidth - 5.0 - 15.0;
  double weights = 0;
  int shown = 0;
  for (const PlexaStatusBarItem &item : items) {
    if (item.hidden)
      continue;
    if (item.widthSizable)
      weights += (item.tag / 100) / 100.0;
    else
      avail -= item.width;
    if (item.tag % 2)
      avail += 5.0;
    ++shown;
  }
  double flex = avail - 5.0 * (shown - 1);

  out.separatorPos.assign(count, -1);
  double x = 5.0, carry = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const PlexaStatusBarItem &item = items[out.order[i]];
    if (item.hidden)
      continue;
    // Bits count positions in sorted order, not item indexes. The limit of 32 keeps the shift
    // within the mask's width.
    if (item.button && i < 32)
      out.buttonMask |= uint32_t(1) << i;
    double w = item.width;
    if (item.widthSizable) {
      // A bar whose flexible items all have share 0 gives them no width
      // rather than dividing by zero.
      double exact = carry + (weights > 0 ? (item.tag / 100) / 100.0 * flex / weights : 0.0);
      w = std::rint(exact);
      // Carries the rounding error on so that widths add up: two exact widths of 50.5 become 50
      // and 51, not 50 twice.
      carry = exact - w;
    }
    // x and width are indexed by the caller's item, separatorPos by sorted position; mixing the
    // two misplaces items once the order differs.
    out.x[out.order[i]] = x;
    out.width[out.order[i]] = w;
    if (item.tag % 2) {
      x += w;
      out.separatorPos[i] = static_cast<int>(x);
    } else {
      x += w + 5.0;
      out.separatorPos[i] = static_cast<int>(x - 1.0);
    }
  }

  double prev = 0;
  double last = -1;
  for (size_t i = 0; i < count; ++i) {
    int pos = out.separatorPos[i];
    if (pos < 0)
      continue;
    if (i < 32 && (out.buttonMask & (uint32_t(1) << i)))
      out.buttonBackgrounds.push_back({prev, pos - prev + 1});
    prev = pos;
    // A separator is stored only when another visible item follows, so none is drawn after the
    // last one.
    if (last >= 0)
      out.separators.push_back(last);
    last = pos;
  }
  return out;
}

std::string PlexaPlainTextOfMarkup(const std::string &markup) {
  // GMarkup rather than Pango: the label's <a> links are no Pango tags.
  GMarkupParser parser{};
  parser.text = [](GMarkupParseContext *, const gchar *text, gsize length, gpointer out, GError **) {
    static_cast<std::string *>(out)->append(text, length);
  };
  std::string plain;
  GMarkupParseContext *context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &plain, nullptr);
  // A root element, since markup may be several elements and text side by side.
  bool ok = g_markup_parse_context_parse(context, "<m>", -1, nullptr) &&
            g_markup_parse_context_parse(context, markup.c_str(), static_cast<gssize>(markup.size()), nullptr) &&
            g_markup_parse_context_parse(context, "</m>", -1, nullptr) &&
            g_markup_parse_context_end_parse(context, nullptr);
  g_markup_parse_context_free(context);
  return ok ? plain : markup;
}

PlexaStatusTextModel::PlexaStatusTextModel(PlexaClock &clock) : clock_(clock) {}

// A pending timer's callback captures this and must not outlive the model.
PlexaStatusTextModel::~PlexaStatusTextModel() { cancelTimer(); }

void PlexaStatusTextModel::show(const std::string &text, bool markup) {
  text_ = text;
  markup_ = markup;
  if (show_)
    show_(text_, markup_);
}

void PlexaStatusTextModel::cancelTimer() {
  if (timer_)
    clock_.cancel(timer_);
  timer_ = 0;
}

void PlexaStatusTextModel::setStringValue(const std::string &text) {
  cancelTimer();
  show(text, false);
}

void PlexaStatusTextModel::setStringValue(const std::string &text, double seconds) {
  // Goes through the plain setter first, which cancels an earlier timer; otherwise that one would
  // clear the new text too soon.
  setStringValue(text);
  timer_ = clock_.schedule(seconds, [this] {
    // The timer has fired, so its id is dropped before anything could try to cancel it.
    timer_ = 0;
    clear();
  });
}

void PlexaStatusTextModel::setMarkupValue(const std::string &markup) {
  cancelTimer();
  show(markup, true);
}

void PlexaStatusTextModel::clear() {
  // Under a temporary value the value beneath is what clears, so that
  // reverting then shows nothing.
  if (has_saved_)
    saved_.clear();
  else
    show("", false);
}

void PlexaStatusTextModel::setTemporaryStringValue(const std::string &text) {
  // A second temporary text replaces the first but keeps the original saved text. Markup is saved
  // as plain text because reverting shows it without markup, so its links are gone by then.
  if (!has_saved_) {
    saved_ = markup_ ? PlexaPlainTextOfMarkup(text_) : text_;
    has_saved_ = true;
  }
  show(text, false);
}

void PlexaStatusTextModel::revertTemporaryStringValue() {
  if (!has_saved_)
    return;
  has_saved_ = false;
  std::string saved = std::move(saved_);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  saved_.clear();
  show(saved, false);
}

// Returns a white copy that keeps the image's alpha: the image serves as a mask for the white
// source. The result is a new surface the caller must destroy; null or a non-image surface gives
// null.
cairo_surface_t *PlexaHighlightImage(cairo_surface_t *image) {
  if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
    return nullptr;
  int w = cairo_image_surface_get_width(image);
  int h = cairo_image_surface_get_height(image);
  cairo_surface_t *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(out);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_mask_surface(cr, image, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}
