# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Packs each folder below FOLDER into DESTINATION/<name>.yrc with ARCHIVER (qel-archive), and
# copies the files at the top of FOLDER into DESTINATION. Run with cmake -P.
foreach(var ARCHIVER FOLDER DESTINATION)
    if(NOT ${var})
        message(FATAL_ERROR "QelPackFolders: ${var} is not set")
    endif()
endforeach()

file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB entries LIST_DIRECTORIES true ${FOLDER}/*)
list(SORT entries)

foreach(entry IN LISTS entries)
    get_filename_component(entry_name ${entry} NAME)

    if(IS_DIRECTORY ${entry})
        execute_process(COMMAND ${ARCHIVER} pack ${entry} ${DESTINATION}/${entry_name}.yrc RESULT_VARIABLE result)

        if(NOT result EQUAL 0)
            message(FATAL_ERROR "QelPackFolders: packing ${entry} failed")
        endif()
    else()
        file(COPY ${entry} DESTINATION ${DESTINATION})
    endif()
endforeach()
