// libFuzzer target: gdl_parse_buffer over all seven text encodings.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
//         -DCMAKE_CXX_COMPILER=clang++ -DPLEXA_FUZZ=ON
//   cmake --build build-fuzz --target gdl_parse_fuzz
//   build-fuzz/tests/gdl_parse_fuzz -dict=tests/fuzz/gdl.dict NEW_DIR tests/fuzz/corpus
#include <cstddef>
#include <cstdint>

#include "fuzz/gdl_parse_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  plexa_fuzz::parse_input(data, size);
  return 0;
}
