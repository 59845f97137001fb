# libFuzzer targets (PLEXA_FUZZ=ON, clang only). The libraries are
# instrumented for coverage and built with AddressSanitizer and UBSan.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "PLEXA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++); no fuzz targets")
  return()
endif()

set(PLEXA_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
foreach(lib plexa plexa_vakta plexa_test_support)
  if(TARGET ${lib})
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${lib} PRIVATE ${PLEXA_FUZZ_FLAGS})
    endif()
  endif()
endforeach()

add_executable(gdl_parse_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/gdl_parse_fuzz.cpp)
target_include_directories(gdl_parse_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(gdl_parse_fuzz PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-omit-frame-pointer)
target_link_options(gdl_parse_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(gdl_parse_fuzz PRIVATE plexa_test_support plexa)
plexa_warnings(gdl_parse_fuzz)
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_load.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_layout.cmake)
