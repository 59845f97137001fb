# The services object library reaches the program and the application's
# tests through plexa_app_all. An interface library passes on usage
# requirements but not the objects of an object library it links, so the
# objects are named through $<TARGET_OBJECTS>, unless the application's own
# rules already do.
if(TARGET plexa_app_services)
  get_target_property(services_type plexa_app_services TYPE)
  get_target_property(all_sources plexa_app_all INTERFACE_SOURCES)
  get_target_property(all_links plexa_app_all INTERFACE_LINK_LIBRARIES)
  if(services_type STREQUAL "OBJECT_LIBRARY"
     AND NOT "${all_sources};${all_links}" MATCHES "TARGET_OBJECTS:plexa_app_services")
    target_sources(plexa_app_all INTERFACE $<TARGET_OBJECTS:plexa_app_services>)
  endif()
endif()
