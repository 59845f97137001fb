# The 3D mouse's client library is loaded at run time (dlopen), never linked.
target_link_libraries(plexa_base PUBLIC ${CMAKE_DL_LIBS})
