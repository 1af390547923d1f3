# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# The layers of src/: each folder is a static library that sees only itself, the layers below it
# and the framework modules it may use.
#
#   app -> gui -> main -> sim -> audio -> lib -> platform
#          gui -> look                     lib -> vst
#
#   qel_layer(NAME [INTERFACE] [BELOW layers...] [MODULES juce_modules...])
#
# makes the target qel_NAME from every source of src/NAME/ and gives it an include view of its own,
# build/layers/NAME/: links to src/NAME and to the folders of the layers below it, and beside them
# (as system headers) the framework modules it may use with those they need. Its sources are
# compiled against that view alone, so an include of a layer above (or of a module it may not use)
# is not found and the build stops there. Every layer also waits for cmake/check_layers.py, which
# reads every include of the project as the compiler resolves it, including the relative ones, and
# stops the build at one that points the wrong way.

set(QEL_LAYER_VIEWS ${CMAKE_BINARY_DIR}/layers)

# A module with every module it needs, from the "dependencies:" lines of their headers.
function(qel_juce_closure out)
    set(todo ${ARGN})
    set(found)

    while(todo)
        list(POP_FRONT todo module)

        if(module IN_LIST found)
            continue()
        endif()

        list(APPEND found ${module})
        file(STRINGS ${JUCE_MODULES_DIR}/${module}/${module}.h needs REGEX "^[ \t]*dependencies:")
        string(REGEX REPLACE "^[ \t]*dependencies:" "" needs "${needs}")
        string(REGEX REPLACE "[ \t,]+" ";" needs "${needs}")

        foreach(need IN LISTS needs)
            string(STRIP "${need}" need)
            if(need)
                list(APPEND todo ${need})
            endif()
        endforeach()
    endwhile()

    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The build's check of every include, run before any layer compiles and again whenever a source
# of the project changes.
file(GLOB_RECURSE QEL_CHECKED_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.in
    ${CMAKE_SOURCE_DIR}/cli/*.h ${CMAKE_SOURCE_DIR}/cli/*.cpp
    ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/tools/*.cpp
    ${CMAKE_SOURCE_DIR}/modules/*.h ${CMAKE_SOURCE_DIR}/modules/*.cpp
    ${CMAKE_SOURCE_DIR}/plugins/*.h ${CMAKE_SOURCE_DIR}/plugins/*.cpp)
set(QEL_LAYER_STAMP ${CMAKE_BINARY_DIR}/generated/layers.stamp)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
    OUTPUT ${QEL_LAYER_STAMP}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_SOURCE_DIR} ${QEL_LAYER_STAMP}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/check_layers.py ${QEL_CHECKED_SOURCES}
    COMMENT "Checking that the layers point one way"
    VERBATIM)
add_custom_target(qel_layer_check DEPENDS ${QEL_LAYER_STAMP})

# An include view: build/layers/VIEW/ with links to the named folders of src/ (and `extra` ones,
# each "name=path"), and build/layers/VIEW-framework/ with links to the modules and what they need.
function(qel_include_view view)
    cmake_parse_arguments(V "" "" "FOLDERS;EXTRA;MODULES" ${ARGN})
    set(dir ${QEL_LAYER_VIEWS}/${view})
    set(framework ${QEL_LAYER_VIEWS}/${view}-framework)
    file(REMOVE_RECURSE ${dir} ${framework})
    file(MAKE_DIRECTORY ${dir} ${framework})

    foreach(folder IN LISTS V_FOLDERS)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
    endforeach()

    foreach(pair IN LISTS V_EXTRA)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 name)
        list(GET pair 1 path)
        file(CREATE_LINK ${path} ${dir}/${name} SYMBOLIC)
    endforeach()

    qel_juce_closure(modules ${V_MODULES})

    foreach(module IN LISTS modules)
        file(CREATE_LINK ${JUCE_MODULES_DIR}/${module} ${framework}/${module} SYMBOLIC)
    endforeach()
endfunction()

# Gives `target` the include view VIEW (made by qel_include_view) as `scope` include directories.
function(qel_use_view target scope view)
    target_include_directories(${target} ${scope} ${QEL_LAYER_VIEWS}/${view})
    target_include_directories(${target} SYSTEM ${scope} ${QEL_LAYER_VIEWS}/${view}-framework)
endfunction()

function(qel_layer name)
    cmake_parse_arguments(L "INTERFACE" "" "BELOW;MODULES" ${ARGN})
    set(target qel_${name})

    # What the layers below may use is also this one's (they are compiled into it).
    set(modules ${L_MODULES})
    foreach(below IN LISTS L_BELOW)
        get_property(below_modules GLOBAL PROPERTY QEL_LAYER_MODULES_${below})
        list(APPEND modules ${below_modules})
    endforeach()
    list(REMOVE_DUPLICATES modules)
    set_property(GLOBAL PROPERTY QEL_LAYER_MODULES_${name} ${modules})

    qel_include_view(${name} FOLDERS ${name} ${L_BELOW} MODULES ${modules})

    # A layer of headers only is an interface; the others are a library of every source.
    if(L_INTERFACE)
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
        add_library(${target} STATIC ${sources})
        target_link_libraries(${target} PRIVATE qel_warnings)
        set(scope PUBLIC)
    endif()

    qel_use_view(${target} ${scope} ${name})

    if(modules)
        target_link_libraries(${target} ${scope} qel_juce_code)
    endif()

    foreach(below IN LISTS L_BELOW)
        target_link_libraries(${target} ${scope} qel_${below})
    endforeach()

    add_dependencies(${target} qel_layer_check)
endfunction()
