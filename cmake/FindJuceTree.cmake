# Locates the JUCE 8 source tree: the QUORBY_JUCE_DIR cache variable, else deps/juce as
# scripts/setup.sh leaves it (fetched, or a patched copy of the tree that JUCE_DIR names). Either
# must carry our patches.
set(QUORBY_JUCE_DIR "${PROJECT_SOURCE_DIR}/deps/juce" CACHE PATH "JUCE 8 source tree, with patches/juce/ applied")

if(NOT EXISTS "${QUORBY_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "No JUCE tree at '${QUORBY_JUCE_DIR}'. Run scripts/setup.sh to fetch JUCE 8 (or, with JUCE_DIR "
        "set to a JUCE 8 tree of yours, to make a patched copy of it), or point -DQUORBY_JUCE_DIR=... at a "
        "patched JUCE 8 tree.")
endif()

file(STRINGS "${QUORBY_JUCE_DIR}/modules/juce_core/system/juce_StandardHeader.h" _quorby_juce_major
     REGEX "^#define JUCE_MAJOR_VERSION")
if(NOT _quorby_juce_major MATCHES "JUCE_MAJOR_VERSION +8$")
    message(FATAL_ERROR "The JUCE tree at '${QUORBY_JUCE_DIR}' is not JUCE 8 (${_quorby_juce_major}).")
endif()

include(JucePatches)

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
