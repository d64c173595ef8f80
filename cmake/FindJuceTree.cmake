# Locates the JUCE 8 source tree: the QUORBY_JUCE_DIR cache variable, else the JUCE_DIR
# environment variable, else deps/juce as scripts/setup.sh leaves it.
if(NOT QUORBY_JUCE_DIR)
    if(DEFINED ENV{JUCE_DIR})
        set(_quorby_juce_default "$ENV{JUCE_DIR}")
    else()
        set(_quorby_juce_default "${PROJECT_SOURCE_DIR}/deps/juce")
    endif()
    set(QUORBY_JUCE_DIR "${_quorby_juce_default}" CACHE PATH "JUCE 8 source tree")
endif()

if(NOT EXISTS "${QUORBY_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "No JUCE tree at '${QUORBY_JUCE_DIR}'. Run scripts/setup.sh to fetch JUCE 8, "
        "or point -DQUORBY_JUCE_DIR=... (or the JUCE_DIR environment variable) at a JUCE 8 tree.")
endif()

file(STRINGS "${QUORBY_JUCE_DIR}/modules/juce_core/system/juce_StandardHeader.h" _quorby_juce_major
     REGEX "^#define JUCE_MAJOR_VERSION")
if(NOT _quorby_juce_major MATCHES "JUCE_MAJOR_VERSION +8$")
    message(FATAL_ERROR "The JUCE tree at '${QUORBY_JUCE_DIR}' is not JUCE 8 (${_quorby_juce_major}).")
endif()

# Nothing here decodes a JPEG (the editor's one image is a PNG), and the JPEG library's name
# differs between distributions: the framework links none (patches/juce/0011; the plug-in's
# sources define JUCE_USE_JPEG=0 to match).
set(JUCE_USE_JPEG OFF)
add_subdirectory("${QUORBY_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# JUCE's headers are a dependency's: our strict warnings are not for them.
foreach(module IN ITEMS juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats
                        juce_audio_processors juce_audio_plugin_client juce_dsp juce_graphics juce_gui_basics
                        juce_gui_extra)
    set_target_properties(${module} PROPERTIES SYSTEM TRUE)
endforeach()
