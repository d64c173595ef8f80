# Strict warnings, as errors, for our own sources only: JUCE's module sources are compiled
# into the same targets and keep JUCE's own settings.
#   quorby_strict_warnings(<target> <source>...)
function(quorby_strict_warnings target)
    _quorby_strict_flags(flags)
    # Source properties belong to the directory that defines the target.
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${flags})
endfunction()

# A target whose sources are all ours and never ship (the tests and the guide's measurements):
# compiled in batches of files (a unity build), so that each batch reads the framework's and the
# test framework's headers once instead of once a file, which halves what the tests cost a build.
# A source with options of its own would be left out of its batch, so the strict warnings are the
# target's here.
#   quorby_compile_in_batches(<target>)
function(quorby_compile_in_batches target)
    _quorby_strict_flags(flags)
    # GCC takes a batch's files for headers and warns of their fixtures in anonymous namespaces,
    # which are right in a file of their own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND flags -Wno-subobject-linkage)
    endif()
    target_compile_options(${target} PRIVATE ${flags})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

function(_quorby_strict_flags out)
    set(flags -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wfloat-conversion
              -Wnon-virtual-dtor -Woverloaded-virtual -Wunused -Wcast-align -Wdouble-promotion -Werror)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND flags -Wno-c++98-compat -Wshadow-all)
    endif()
    set(${out} ${flags} PARENT_SCOPE)
endfunction()
