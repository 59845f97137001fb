// Progress reporting and the layout's time budget.
//
// Loading and layout report a phase number and a percentage through the
// program's report_progress; a value goes out only when it changed. The
// percentage of the layout phases is scaled by what ran before in the same
// context: loading (phases 0 and 1) and folding work (phase 2 with steps) take
// the first parts of the bar. The time budget is measured on a monotonic clock
// in whole seconds, so changes of the wall clock neither stop nor extend it.
#include <chrono>

#include "gdl/context.h"
#include "gdl/services.h"

namespace {

int64_t now_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// Share of the phase done: 1 for a phase without steps, never outside [0, 1]
// (a phase that counts more steps than it announced stays at 1).
double share_done(const plexa_context *ctx) {
  if (ctx->progress_total <= 0)
    return 1.0;
  double r = static_cast<double>(ctx->progress_count) / static_cast<double>(ctx->progress_total);
  if (r < 0.0)
    return 0.0;
  return r > 1.0 ? 1.0 : r;
}

int truncated_percent(double fraction) { return static_cast<int>(100.0 * fraction); }

bool is_counted_phase(int phase) {
  return (phase >= PLEXA_PHASE_VISIBLE_GRAPH && phase <= PLEXA_PHASE_EDGES) ||
         phase == PLEXA_PHASE_TREE;
}

} // namespace

int plexa_progress(plexa_context *ctx, int phase, int steps) {
  int percent = ctx->progress_percent;
  int reported_phase = phase;
  const bool start = steps >= 0;
  const bool loaded = (ctx->progress_mode & PLEXA_PROGRESS_LOADED) != 0;

  if (phase == PLEXA_PHASE_LOAD || phase == PLEXA_PHASE_BUILD) {
    ctx->progress_mode |= PLEXA_PROGRESS_LOADED;
    percent = phase == PLEXA_PHASE_LOAD ? 1 : 3;
  } else if (phase == PLEXA_PHASE_FOLDING) {
    if (start) {
      ctx->progress_total = steps;
      ctx->progress_count = 0;
      if (steps != 0)
        ctx->progress_mode |= PLEXA_PROGRESS_FOLDING;
      percent = loaded ? 5 : 0;
    } else {
      ctx->progress_count++;
      double r = share_done(ctx);
      percent = loaded ? truncated_percent(r * 0.95 / 3 + 0.05) : truncated_percent(r / 3);
    }
  } else if (is_counted_phase(phase)) {
    if (start) {
      ctx->progress_total = 5 * steps;
      ctx->progress_count = 0;
    } else {
      int &count = ctx->progress_count;
      if (phase == PLEXA_PHASE_VISIBLE_GRAPH)
        count = (count + 4) / 5 * 5;
      else if (phase == PLEXA_PHASE_EDGES)
        count += ctx->progress_phase == PLEXA_PHASE_TREE ? 2 : 1;
      else if (phase != PLEXA_PHASE_LEVELS)
        count += 1;
      double r = share_done(ctx);
      const bool folding = (ctx->progress_mode & PLEXA_PROGRESS_FOLDING) != 0;
      if (loaded && folding)
        r = r * 1.9 / 3 + 0.36666666666666664;
      else if (loaded)
        r = r * 0.95 + 0.05;
      else if (folding)
        r = 2 * r / 3 + 1.0 / 3;
      percent = truncated_percent(r);
      reported_phase = ctx->progress_total > 100 ? PLEXA_PHASE_LONG : phase;
    }
  } else if (phase == PLEXA_PHASE_DONE) {
    percent = 100;
  }

  if (percent == ctx->progress_percent)
    percent = -1;
  else
    ctx->progress_percent = percent;

  if (reported_phase != ctx->progress_phase) {
    ctx->progress_phase = reported_phase;
    return report_progress(ctx, percent, reported_phase);
  }
  if (percent == -1)
    return 1;
  return report_progress(ctx, percent, -1);
}

int plexa_time_limit_start(int seconds, plexa_context *ctx) {
  ctx->active_time_limit = seconds;
  ctx->time_start = now_seconds();
  return 1;
}

int plexa_time_limit_reached(int percent, plexa_context *ctx) {
  if (ctx->active_time_limit < 1)
    return 0;
  int64_t budget = static_cast<int64_t>(percent) * ctx->active_time_limit / 100;
  return now_seconds() > ctx->time_start + budget ? 1 : 0;
}
