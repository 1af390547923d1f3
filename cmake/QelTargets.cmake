# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Registration of the project's programs: one line each adds a command-line tool or an effect
# module, and the install, the manual pages and the tests find them from here.
#
#   qel_add_tool(NAME "SUMMARY" [NEEDS targets...])
#       the tool cli/NAME/ from every source of that folder, over the engine and cli/common;
#       SUMMARY is its manual page's title. NEEDS: what it loads at run time (modules, content).
#
#   qel_add_module(TARGET FILE_NAME sources...)
#       an effect module "FILE_NAME.qel" in the resources folder, over the VST layer alone.
#
#   qel_add_instrument(TARGET)
#       registers an instrument built by its folder as an installed shared object.

function(qel_add_tool name summary)
    cmake_parse_arguments(T "" "" "NEEDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE qel_cli qel_warnings)
    add_dependencies(${name} qel_layer_check)

    if(T_NEEDS)
        add_dependencies(${name} ${T_NEEDS})
    endif()

    set_property(GLOBAL APPEND PROPERTY QEL_TOOLS ${name})
    set_property(GLOBAL PROPERTY QEL_MAN_SUMMARY_${name} "${summary}")
endfunction()

# Each module exports only its two entry points.
function(qel_add_module target file_name)
    add_library(${target} MODULE ${ARGN})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${file_name}
        PREFIX ""
        SUFFIX ".qel"
        LIBRARY_OUTPUT_DIRECTORY ${QEL_SHARE_DIR}/resources
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE qel_vst qel_warnings)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    set_property(GLOBAL APPEND PROPERTY QEL_MODULES ${target})
endfunction()

function(qel_add_instrument target)
    set_property(GLOBAL APPEND PROPERTY QEL_MODULES ${target})
endfunction()
