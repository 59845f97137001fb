# Desktop integration: the program's launcher, the GDL file type and the icon,
# so that the desktop opens .gdl files with Plexa after installation.
set(PLEXA_RESOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources)
install(FILES ${PLEXA_RESOURCES_DIR}/org.plexa.Plexa.desktop DESTINATION share/applications)
install(FILES ${PLEXA_RESOURCES_DIR}/plexa-gdl.xml DESTINATION share/mime/packages)
install(FILES ${PLEXA_RESOURCES_DIR}/icons/org.plexa.Plexa.svg DESTINATION share/icons/hicolor/scalable/apps)

# The home page address of the help menu; no menu item while it is empty.
set(PLEXA_HOME_PAGE "" CACHE STRING "Address of the product's home page (empty: no Home Page menu item)")
if(TARGET plexa_shell AND NOT PLEXA_HOME_PAGE STREQUAL "")
  target_compile_definitions(plexa_shell PRIVATE PLEXA_HOME_PAGE="${PLEXA_HOME_PAGE}")
endif()
