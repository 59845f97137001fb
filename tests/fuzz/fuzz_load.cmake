# libFuzzer target of loading (reader, graph building, queries). Included by
# fuzz/fuzz.cmake after the libraries have their fuzzing flags.
add_executable(fuzz_load ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_load.cpp)
target_include_directories(fuzz_load PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fuzz_load PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-omit-frame-pointer)
target_link_options(fuzz_load PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_load PRIVATE plexa_test_support plexa)
plexa_warnings(fuzz_load)
