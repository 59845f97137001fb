// Library start-up: the steps of plexa_init, each once per process.
#include "init/init.h"

#include <mutex>

#include "gdl/containers.h"
#include "gdl/context.h"
#include "gdl/reader.h"
#include "gdl/stroke_font.h"
#include "vakta/vakta.h"

namespace {

// Guards the two variables below and is held through all the steps, so a concurrent second caller
// waits for the finished result.
std::mutex init_lock;
bool init_done = false;
int init_result = 0;

int run_steps(int *argc, char ***argv) {
  if (!plexa_init_zero_elements())
    return 0;
  vakta_init(argc, argv);
  if (!gdl_reader_init())
    return 0;
  if (!plexa_init_defaults())
    return 0;
  if (!plexa_init_stroke_font())
    return 0;
  return 1;
}

} // namespace

int plexa_init(int *argc, char ***argv) {
  std::lock_guard<std::mutex> guard(init_lock);
  if (init_done) {
    vakta_init(argc, argv);
    return init_result;
  }
  init_result = run_steps(argc, argv);
  // Set after a failure too: the steps are not retried, and later calls answer 0 again.
  init_done = true;
  return init_result;
}
