# The smart tooltip providers match number forms with Oniguruma.
target_link_libraries(plexa_view PUBLIC PkgConfig::PX_ONIG)
