# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The Qel Tools developers

# The JUCE modules, compiled once into one static library that every target of the project links.
#
# Debian's JUCE package defines each module as an INTERFACE target carrying its sources. Linking
# them PRIVATE into a static library (qel_juce_code) compiles those sources exactly once, here;
# consumers get the configuration definitions and the system libraries through its PUBLIC usage
# requirements. It gives no include path: each layer of src/ sees only the modules it may use
# (cmake/QelLayers.cmake). qel_juce adds the path of every module, for the tests and benchmarks.

find_package(JUCE CONFIG REQUIRED)

set(QEL_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_opengl
    juce_cryptography
    juce_dsp)

add_library(qel_juce_code STATIC)

foreach(module IN LISTS QEL_JUCE_MODULES)
    target_link_libraries(qel_juce_code PRIVATE juce::${module})
endforeach()

# One configuration for the whole project. These replace the per-project AppConfig.h.
set(QEL_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<$<CONFIG:Debug>:DEBUG=1>
    $<$<CONFIG:Debug>:_DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

target_compile_definitions(qel_juce_code PUBLIC ${QEL_JUCE_DEFINITIONS})

# What patchbays (qjackctl, PipeWire's graph, aconnect) show for the programs' JACK client and
# ALSA sequencer client, instead of the framework's "JUCEJack" and "JUCE". Private: only the
# framework's own sources read them.
target_compile_definitions(qel_juce_code PRIVATE "JUCE_JACK_CLIENT_NAME=\"Qel Tools\"" "JUCE_ALSA_MIDI_NAME=\"Qel Tools\"")
target_compile_features(qel_juce_code PUBLIC cxx_std_20)

add_library(qel_juce INTERFACE)
target_link_libraries(qel_juce INTERFACE qel_juce_code)
target_include_directories(qel_juce SYSTEM INTERFACE ${JUCE_MODULES_DIR})

# The VST2 host finds its SDK headers as pluginterfaces/vst2.x/; the project's VST layer answers
# them (src/vst/VstSdk.h over Debian's fst header), seen through that layer's include view.
target_include_directories(qel_juce_code PRIVATE ${CMAKE_SOURCE_DIR}/src/vst/shim ${CMAKE_BINARY_DIR}/layers/vst)

# JUCE's own sources are not ours to keep warning-free.
target_compile_options(qel_juce_code PRIVATE -w)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QEL_JUCE_SYSTEM REQUIRED IMPORTED_TARGET
    alsa freetype2 fontconfig libcurl gl glu x11 jack libpng libjpeg zlib)
target_link_libraries(qel_juce_code PUBLIC PkgConfig::QEL_JUCE_SYSTEM Threads::Threads ${CMAKE_DL_LIBS} rt)
