// libFuzzer target: the layout engine. A GDL text of up to 200 nodes with
// graph settings drawn from the input's first bytes, laid out to the end
// (twice) with the invariant checks of every stage.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
//         -DCMAKE_CXX_COMPILER=clang++ -DPLEXA_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_layout
//   build-fuzz/tests/fuzz_layout -dict=tests/fuzz/gdl.dict -max_len=8192 -timeout=20 \
//         NEW_DIR tests/fuzz/layout_corpus
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_layout_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  plexa_fuzz::layout_input(data, size);
  return 0;
}
