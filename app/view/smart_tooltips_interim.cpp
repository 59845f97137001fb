// The least form of the smart tooltips' start-up until their providers
// exist: start-up always succeeds, and the provider order is only recorded.
#include <cstdarg>
#include <mutex>

#include "view/smart_tooltips.h"

namespace {

std::mutex &order_lock() {
  static std::mutex *m = new std::mutex;
  return *m;
}

std::vector<int> &order() {
  static auto *o = new std::vector<int>;
  return *o;
}

} // namespace

int smart_tooltips_init(int, char **) { return 1; }

void smart_tooltips_set_order(int count, ...) {
  std::vector<int> kinds;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i)
    kinds.push_back(va_arg(args, int));
  va_end(args);
  std::lock_guard<std::mutex> guard(order_lock());
  order() = kinds;
}

std::vector<int> smart_tooltips_order() {
  std::lock_guard<std::mutex> guard(order_lock());
  return order();
}
