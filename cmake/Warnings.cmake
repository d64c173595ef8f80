# Strict warnings, as errors, for our own sources only: JUCE's module sources are compiled
# into the same target and keep JUCE's own settings.
function(quorby_strict_warnings)
    set(flags -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wfloat-conversion
              -Wnon-virtual-dtor -Woverloaded-virtual -Wunused -Wcast-align
              -Wdouble-promotion -Werror)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND flags -Wno-c++98-compat -Wshadow-all)
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
