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
