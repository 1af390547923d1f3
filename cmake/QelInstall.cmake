# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# `make install PREFIX=...` and `make deb`: the build tree's layout, plus what a Linux desktop
# expects of an application: the desktop entry, the icon in the hicolor theme, the AppStream
# metainfo and a manual page for the application and each tool.
#
#   <prefix>/bin/                              the application and the tools
#   <prefix>/share/qel-tools/                  resources and presets, as in the build tree
#   <prefix>/lib/qel-tools/modules/            the effect modules and the instrument (shared
#                                              objects), linked from share/qel-tools/resources/
#   <prefix>/share/applications/, icons/hicolor/, metainfo/, man/man1/
include(GNUInstallDirs)

# The application's id: the desktop entry's, the icon's and the metainfo's name.
set(QEL_APP_ID io.github.qeltools.QelTools)

# The tools and modules registered by qel_add_tool and qel_add_module (cmake/QelTargets.cmake).
get_property(QEL_TOOLS GLOBAL PROPERTY QEL_TOOLS)
get_property(QEL_MODULES GLOBAL PROPERTY QEL_MODULES)

# The list of installed programs, for the tests of what every tool must do.
file(WRITE ${CMAKE_BINARY_DIR}/generated/installed-tools.txt "qel-tools\n")
foreach(tool IN LISTS QEL_TOOLS)
    file(APPEND ${CMAKE_BINARY_DIR}/generated/installed-tools.txt "${tool}\n")
endforeach()

install(TARGETS qel-tools ${QEL_TOOLS} RUNTIME DESTINATION bin)

# The effect modules and the instrument are shared objects: they belong under lib/, not share/.
# The resources folder keeps a link to each, so the application finds them where it always looks.
# (A folder below lib/qel-tools/, so that nothing takes them for libraries of the system.)
install(DIRECTORY ${QEL_SHARE_DIR}/ DESTINATION share/qel-tools USE_SOURCE_PERMISSIONS
        PATTERN "*.qel" EXCLUDE PATTERN "*.so" EXCLUDE)
install(TARGETS ${QEL_MODULES} LIBRARY DESTINATION lib/qel-tools/modules)

foreach(module IN LISTS QEL_MODULES)
    install(CODE "
        set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/qel-tools/resources/$<TARGET_FILE_NAME:${module}>\")
        message(STATUS \"Linking: \${link}\")
        file(CREATE_LINK ../../../lib/qel-tools/modules/$<TARGET_FILE_NAME:${module}> \${link} SYMBOLIC)
    ")
endforeach()

# The icon, drawn by qel-resgen at every size of the hicolor theme and as SVG.
set(QEL_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
set(QEL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icon_files ${QEL_ICON_DIR}/icon.svg)

foreach(size IN LISTS QEL_ICON_SIZES)
    list(APPEND icon_files ${QEL_ICON_DIR}/icon-${size}.png)
    install(FILES ${QEL_ICON_DIR}/icon-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME ${QEL_APP_ID}.png)
endforeach()

install(FILES ${QEL_ICON_DIR}/icon.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${QEL_APP_ID}.svg)

add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qel-resgen> --icons ${QEL_ICON_DIR}
    DEPENDS qel-resgen
    COMMENT "Drawing the application's icon"
    VERBATIM)
add_custom_target(qel_icon ALL DEPENDS ${icon_files})

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${QEL_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${QEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual pages, written at build time from each program's --help (cmake/ManPage.py), so that the
# two say the same; compressed as Debian wants them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QEL_MAN_DIR ${CMAKE_BINARY_DIR}/generated/man)
string(TIMESTAMP QEL_MAN_EPOCH "%s" UTC)

set(QEL_MAN_qel-tools "editor, librarian and jam partner for the P4v multi-effects pedal")
foreach(tool IN LISTS QEL_TOOLS)
    get_property(QEL_MAN_${tool} GLOBAL PROPERTY QEL_MAN_SUMMARY_${tool})
endforeach()

set(man_pages)

foreach(program qel-tools ${QEL_TOOLS})
    set(page ${QEL_MAN_DIR}/${program}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QEL_MAN_DIR}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QEL_MAN_EPOCH} ${Python3_EXECUTABLE}
                ${CMAKE_CURRENT_LIST_DIR}/ManPage.py $<TARGET_FILE:${program}> ${program} ${PROJECT_VERSION}
                ${QEL_MAN_${program}} ${page}
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/ManPage.py
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    list(APPEND man_pages ${page}.gz)
endforeach()

add_custom_target(qel_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(${CMAKE_CURRENT_LIST_DIR}/QelPackage.cmake)
