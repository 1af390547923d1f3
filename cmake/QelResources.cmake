# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

set(QEL_RESOURCES_SCRIPT_DIR ${CMAKE_CURRENT_LIST_DIR})

# Resource archives packed at build time by qel-archive.
#
#   qel_pack_resources(<target> FOLDER <folder> [ARCHIVE <file>])
#
# Adds the target <target> (built by default) that packs <folder> into the archive <file>,
# by default the staged resources folder's "<target>.yrc" (share/qel-tools/resources/, installed
# with the application). The archive is packed again whenever a file in <folder> is changed, added
# or removed (the folder's listing is checked at every build).
function(qel_pack_resources name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;ARCHIVE" "")

    if(NOT arg_FOLDER)
        message(FATAL_ERROR "qel_pack_resources(${name}): FOLDER is required")
    endif()

    get_filename_component(folder ${arg_FOLDER} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

    if(arg_ARCHIVE)
        set(archive ${arg_ARCHIVE})
    else()
        set(archive ${QEL_SHARE_DIR}/resources/${name}.yrc)
    endif()

    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES true ${folder}/*)

    add_custom_command(
        OUTPUT ${archive}
        COMMAND qel-archive pack ${folder} ${archive}
        DEPENDS qel-archive ${inputs}
        COMMENT "Packing ${folder} into ${archive}"
        VERBATIM)

    add_custom_target(${name} ALL DEPENDS ${archive})
endfunction()

# Resource archives generated at build time.
#
#   qel_pack_generated(<target> TOOL <generator> FOLDER <folder> [ARGS <arguments>...])
#
# Adds the target <target> (built by default) that runs `<generator> <arguments> <folder>` and then packs
# every folder it wrote into the staged resources folder as "<name>.yrc"; files it wrote at the
# top of <folder> are copied there as they are. Runs again whenever the generator changes.
function(qel_pack_generated name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOL;FOLDER" "ARGS")

    if(NOT arg_TOOL OR NOT arg_FOLDER)
        message(FATAL_ERROR "qel_pack_generated(${name}): TOOL and FOLDER are required")
    endif()

    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)

    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${arg_TOOL}> ${arg_ARGS} ${arg_FOLDER}
        COMMAND ${CMAKE_COMMAND} -DARCHIVER=$<TARGET_FILE:qel-archive> -DFOLDER=${arg_FOLDER}
                -DDESTINATION=${QEL_SHARE_DIR}/resources -P ${QEL_RESOURCES_SCRIPT_DIR}/QelPackFolders.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${arg_TOOL} qel-archive ${QEL_RESOURCES_SCRIPT_DIR}/QelPackFolders.cmake
        COMMENT "Generating and packing ${arg_FOLDER}"
        VERBATIM)

    add_custom_target(${name} ALL DEPENDS ${stamp})
endfunction()
