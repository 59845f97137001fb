// libFuzzer target: loading a GDL text, through the reader and graph
// building, then the viewer's queries over the built graph.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
//         -DCMAKE_CXX_COMPILER=clang++ -DPLEXA_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_load
//   build-fuzz/tests/fuzz_load -dict=tests/fuzz/gdl.dict NEW_DIR tests/fuzz/corpus
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_load_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  plexa_fuzz::load_input(data, size);
  return 0;
}
