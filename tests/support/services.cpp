// Test definitions of the library's services: they record every call.
#include "support/services.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "gdl/label_size.h"
#include "gdl/services.h"
#include "vakta/format.h"

namespace {

// The lock guards all the other fields. The bitmap pointers are borrowed: clearing the map frees
// none of them.
struct recorder {
  std::mutex lock;
  std::vector<plexa_test::message> messages;
  std::vector<plexa_test::progress_report> progress;
  int progress_answer = 1;
  int finished_calls = 0;
  int finished_answer = 1;
  std::map<std::string, plexa_bitmap *> bitmaps;
};

// The recorder is built on the first call, so a service called during static initialization finds
// it ready. The language makes that first call safe across threads.
recorder &state() {
  static recorder r;
  return r;
}

// The text as the program's message hook makes it: with the library's printf.
std::string format_text(const char *format, va_list args) {
  plexa_vector_char_t *buffer = plexa_vector_char_new(64);
  if (!buffer)
    return std::string();
  // Without a buffer the text is empty, but the message itself is still recorded.
  plexa_vector_char_vprintf(buffer, format, args);
  // Pointer and count are passed together, so the copy doesn't depend on a terminator.
  std::string text(plexa_vector_char_table(buffer),
                   static_cast<size_t>(plexa_vector_char_size(buffer)));
  plexa_vector_char_delete(buffer);
  return text;
}

} // namespace

int report_message(plexa_context *ctx, int level, int line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // The text is formatted before the lock is taken, so other threads wait only for the list. A
  // null format gives an empty text.
  std::string text = format ? format_text(format, args) : std::string();
  va_end(args);
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  // Only the text is compared, so an equal message from another context or with another level also
  // suppresses this one. After clear_messages it is recorded again.
  if (level & PLEXA_MSG_ONCE) {
    // Dropped when the same text is in the list already.
    for (const plexa_test::message &m : r.messages)
      if (m.text == text)
        return 0;
    level &= ~PLEXA_MSG_ONCE;
  }
  // Any negative line is stored as -1.
  r.messages.push_back(plexa_test::message{ctx, level, line < 0 ? -1 : line, text});
  return 0;
}

int report_progress(plexa_context *ctx, int percent, int phase) {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.progress.push_back(plexa_test::progress_report{ctx, percent, phase});
  return r.progress_answer;
}

int layout_finished_hook(plexa_context *) {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.finished_calls++;
  return r.finished_answer;
}

plexa_bitmap *load_bitmap_for_file(plexa_context *, const char *file_name) {
  // A std::string key can't be made from a null pointer, so this must come before the lookup.
  if (!file_name)
    return nullptr;
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  // find leaves the map unchanged for unknown names, where operator[] would add an entry.
  auto it = r.bitmaps.find(file_name);
  return it == r.bitmaps.end() ? nullptr : it->second;
}

void measure_label(plexa_context *, const char *label, const char *font, int *width, int *height,
                   int mode) {
  (void)font; // the tests have no text system: every font measures on the built-in cell
  plexa_label_size(label, width, height, mode);
}

namespace plexa_test {

std::vector<message> messages() {
  recorder &r = state();
  // The copy is complete before the guard releases the lock, so callers can read it while other
  // threads report.
  std::lock_guard<std::mutex> guard(r.lock);
  return r.messages;
}

std::vector<message> messages_containing(const std::string &part) {
  std::vector<message> found;
  // Searches the copy made by messages() and takes no lock itself. An empty part matches every
  // message.
  for (const message &m : messages())
    if (m.text.find(part) != std::string::npos)
      found.push_back(m);
  return found;
}

void clear_messages() {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.messages.clear();
}

std::vector<progress_report> progress_reports() {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.progress;
}

void clear_progress_reports() {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.progress.clear();
}

void set_progress_answer(int answer) {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.progress_answer = answer;
}

int layout_finished_calls() {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.finished_calls;
}

void set_layout_finished_answer(int answer) {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.finished_answer = answer;
}

void set_bitmap(const std::string &file_name, plexa_bitmap *bitmap) {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  // Registering a name again replaces its bitmap, and a null bitmap answers like an unknown name.
  r.bitmaps[file_name] = bitmap;
}

void clear_bitmaps() {
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.bitmaps.clear();
}

void reset_services() {
  // clear_messages takes the same non-recursive lock, so it must run before the guard below or the
  // call would deadlock.
  clear_messages();
  recorder &r = state();
  std::lock_guard<std::mutex> guard(r.lock);
  r.progress.clear();
  r.progress_answer = 1;
  r.finished_calls = 0;
  r.finished_answer = 1;
  r.bitmaps.clear();
}

} // namespace plexa_test
