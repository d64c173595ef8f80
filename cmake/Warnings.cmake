# Strict warnings, as errors, for our own sources only: JUCE's module sources are compiled
# into the same targets and keep JUCE's own settings.
#   quorby_strict_warnings(<target> <source>...)
function(quorby_strict_warnings target)
    set(flags -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wfloat-conversion
              -Wnon-virtual-dtor -Woverloaded-virtual -Wunused -Wcast-align -Wdouble-promotion -Werror)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND flags -Wno-c++98-compat -Wshadow-all)
    endif()
    # Source properties belong to the directory that defines the target.
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${flags})
endfunction()
