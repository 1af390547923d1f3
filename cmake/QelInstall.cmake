# `make install PREFIX=...`: the same layout as the build tree, plus a desktop entry.
include(GNUInstallDirs)

install(TARGETS qel-tools qel-archive qel-render-song qel-stretch RUNTIME DESTINATION bin)
install(TARGETS qel-render-instrument RUNTIME DESTINATION bin)
install(TARGETS qel-pitch RUNTIME DESTINATION bin)
install(TARGETS qel-pedal RUNTIME DESTINATION bin)
install(DIRECTORY ${QEL_SHARE_DIR}/ DESTINATION share/qel-tools USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/qel-tools.desktop DESTINATION share/applications)
