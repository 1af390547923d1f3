# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# `make deb`: a Debian package of what `make install` installs, by CPack. Its dependencies are
# the Debian 12 packages of the libraries the programs link (found by dpkg-shlibdeps), plus the
# X11 libraries the framework opens at run time, which no linker sees. libsndfile is named with
# its version too: MP3 files are read only from 1.2 on.

# Debian's documentation of the package: its copyright and its changelog, compressed, and the
# pictures of the application that the README shows (the AppStream metadata names no screenshot
# address while the project has no home on the web).
set(QEL_DOC_DIR ${CMAKE_BINARY_DIR}/generated/doc)
file(MAKE_DIRECTORY ${QEL_DOC_DIR})
add_custom_command(
    OUTPUT ${QEL_DOC_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/package/changelog ${QEL_DOC_DIR}/changelog
    COMMAND gzip -9nf ${QEL_DOC_DIR}/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/package/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(qel_package_doc ALL DEPENDS ${QEL_DOC_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright ${QEL_DOC_DIR}/changelog.gz
        DESTINATION share/doc/qel-tools)
install(FILES ${CMAKE_SOURCE_DIR}/docs/main-window.png ${CMAKE_SOURCE_DIR}/docs/editor.png
              ${CMAKE_SOURCE_DIR}/docs/jam.png ${CMAKE_SOURCE_DIR}/docs/librarian.png
              ${CMAKE_SOURCE_DIR}/docs/tuner.png
        DESTINATION share/doc/qel-tools/screenshots)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Qel Tools developers")
# A Debian package must name its maintainer with a mail address. The project has none yet: the
# address is in the domain reserved for addresses that do not exist (RFC 6761), so that it
# promises no reader an answer. No Homepage field either, for the same reason.
set(CPACK_PACKAGE_CONTACT "The Qel Tools developers <nobody@qel-tools.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor, librarian and jam partner for the P4v effects pedal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Qel Tools is the desktop companion for the P4v USB guitar multi-effects\n\
pedal: it edits the pedal's current patch live on a floor of effect\n\
pedals, keeps a librarian of patches with backup and restore of the\n\
pedal's memory, plays a drum and bass rhythm machine to jam along with,\n\
records takes and tunes the instrument. A built-in simulated pedal lets\n\
it run without one.\n\
.\n\
Command-line tools come with it for archives, the pedal's memory, pitch\n\
reports and offline rendering.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.2), libsoxr0, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter | fonts-liberation, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
