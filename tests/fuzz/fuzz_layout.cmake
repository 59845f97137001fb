# libFuzzer target of the layout engine. Included by fuzz/fuzz.cmake after
# the libraries have their fuzzing flags.
add_executable(fuzz_layout ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_layout.cpp)
target_include_directories(fuzz_layout PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fuzz_layout PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-omit-frame-pointer)
target_link_options(fuzz_layout PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_layout PRIVATE plexa_test_support plexa)
plexa_warnings(fuzz_layout)
