# The GDL grammar: Bison generates the parser into the build folder at build
# time; it joins the plexa library with its header (gdl/grammar.hpp) on the
# include path.
find_package(BISON 3.0 REQUIRED)

set(PLEXA_GRAMMAR_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${PLEXA_GRAMMAR_DIR}/gdl)
bison_target(plexa_gdl_grammar
             ${CMAKE_CURRENT_SOURCE_DIR}/gdl/grammar.y
             ${PLEXA_GRAMMAR_DIR}/gdl/grammar.cpp
             DEFINES_FILE ${PLEXA_GRAMMAR_DIR}/gdl/grammar.hpp
             COMPILE_FLAGS "-Wall")

target_sources(plexa PRIVATE ${BISON_plexa_gdl_grammar_OUTPUTS})
target_include_directories(plexa PUBLIC ${PLEXA_GRAMMAR_DIR})
