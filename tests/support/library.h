// Library start-up for tests that work on contexts without loading a file:
// the zero elements, the container library and the context templates, once
// per process.
#pragma once

#include "gdl/containers.h"
#include "gdl/context.h"
#include "vakta/vakta.h"

namespace plexa_test {

inline bool init_contexts() {
  static const bool ready = [] {
    if (!plexa_init_zero_elements())
      return false;
    vakta_init(nullptr, nullptr);
    return plexa_init_defaults() == 1;
  }();
  return ready;
}

} // namespace plexa_test
