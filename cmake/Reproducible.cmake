# A release rebuilds byte for byte: what the build writes into its binaries depends on the
# source alone, not on the folder or the time it was built in.
#  - The framework stamps its compilation date and time (__DATE__, __TIME__) into every binary;
#    GCC takes both from SOURCE_DATE_EPOCH, which the compiler launcher sets to the time of the
#    last commit: the source's time, whatever the clock or the environment says. Outside a git
#    clone (a source archive), an epoch that the environment gives is taken instead.
#  - Build paths are mapped out of what the compiler writes in the builds that are shipped
#    (__FILE__ in the framework's messages, debug information): the checkout's and the build
#    tree's folders become relative.
# QUORBY_SOURCE_DATE_EPOCH is left in the cache for the packaging, which stamps its files with it;
# quorby_stamp_time_of_source() makes the framework's stamp follow a change of that time.
include_guard(GLOBAL)

execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE quorby_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE quorby_git_result)
if(NOT quorby_git_result EQUAL 0 OR NOT quorby_epoch MATCHES "^[0-9]+$")
    set(quorby_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()

# ccache with paths hashed relative to the checkout, so that a clone in another folder (as CI
# makes) reuses what an earlier build compiled.
find_program(CCACHE_PROGRAM ccache)
set(QUORBY_NEXT_LAUNCHER "")
if(CCACHE_PROGRAM)
    set(QUORBY_NEXT_LAUNCHER "'${PROJECT_SOURCE_DIR}/cmake/ccache-launcher.sh'")
endif()

if(quorby_epoch MATCHES "^[0-9]+$")
    set(QUORBY_SOURCE_DATE_EPOCH "${quorby_epoch}" CACHE INTERNAL "The source's time, for the build and the packages" FORCE)
    # One program, as the framework hands the launcher on to its own helper's build. It is
    # rewritten only when the time changes.
    set(quorby_launcher "${CMAKE_BINARY_DIR}/compiler-launcher.sh")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/compiler-launcher.sh.in" "${quorby_launcher}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
    set(CMAKE_C_COMPILER_LAUNCHER "${quorby_launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${quorby_launcher}")
else()
    unset(QUORBY_SOURCE_DATE_EPOCH CACHE)
    message(WARNING "Not a git clone and no SOURCE_DATE_EPOCH: the binaries carry the time they were built")
    if(CCACHE_PROGRAM)
        set(CMAKE_C_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/ccache-launcher.sh")
        set(CMAKE_CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/ccache-launcher.sh")
    endif()
endif()

# The builds that are shipped; the sanitizer trees keep full paths for their reports. The later
# map wins where both match: the build tree lies inside the checkout.
if(NOT QUORBY_SANITIZER)
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
endif()

# Compiles the framework's stamp again whenever the source's time changes.
function(quorby_stamp_time_of_source juce_dir)
    if(DEFINED QUORBY_SOURCE_DATE_EPOCH)
        set_property(SOURCE "${juce_dir}/modules/juce_core/juce_core_CompilationTime.cpp"
            APPEND PROPERTY OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/compiler-launcher.sh")
    endif()
endfunction()
