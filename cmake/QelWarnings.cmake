# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# Warnings for the project's own code (JUCE itself is compiled with -w in QelJuce.cmake).
add_library(qel_warnings INTERFACE)
target_compile_options(qel_warnings INTERFACE
    -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Wno-deprecated-declarations)

if(QEL_SANITIZE OR QEL_FUZZ)
    target_compile_options(qel_warnings INTERFACE -fsanitize=undefined -fno-sanitize-recover=undefined)
endif()
