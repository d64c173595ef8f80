# Whether the JUCE tree at QUORBY_JUCE_DIR carries every patch in patches/juce/ (each must apply in
# reverse): the plug-in only compiles against a patched tree, and an unpatched one would stop deep
# in the compile. Included by FindJuceTree.cmake; also runs as a script:
#   cmake -DQUORBY_JUCE_DIR=TREE -P cmake/JucePatches.cmake
get_filename_component(_quorby_patch_dir "${CMAKE_CURRENT_LIST_DIR}/../patches/juce" ABSOLUTE)
file(GLOB _quorby_patches "${_quorby_patch_dir}/*.patch")
list(SORT _quorby_patches)
file(STRINGS "${QUORBY_JUCE_DIR}/CMakeLists.txt" _quorby_juce_project REGEX "^project\\(JUCE VERSION ")
string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" _quorby_juce_version "${_quorby_juce_project}")

foreach(_quorby_patch IN LISTS _quorby_patches)
    execute_process(COMMAND patch -d "${QUORBY_JUCE_DIR}" -p1 -R --dry-run --force --silent
                    INPUT_FILE "${_quorby_patch}" RESULT_VARIABLE _quorby_patch_missing OUTPUT_QUIET ERROR_QUIET)
    if(_quorby_patch_missing)
        get_filename_component(_quorby_patch_name "${_quorby_patch}" NAME)
        message(FATAL_ERROR "The JUCE ${_quorby_juce_version} tree at '${QUORBY_JUCE_DIR}' does not carry "
                            "patches/juce/${_quorby_patch_name}: run scripts/setup.sh with JUCE_DIR set to it, "
                            "which builds against a patched copy.")
    endif()
endforeach()
