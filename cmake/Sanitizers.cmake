# QUORBY_SANITIZER builds the plug-in's code, JUCE and the tests with a sanitizer:
#   address  - AddressSanitizer with UndefinedBehaviorSanitizer (and libFuzzer instrumentation
#              with clang, so the fuzz targets can be built in the same tree)
#   thread   - ThreadSanitizer
#   realtime - RealtimeSanitizer (clang 20 or later): processBlock is marked nonblocking
set(QUORBY_SANITIZER "" CACHE STRING "address, thread, realtime or empty")

if(QUORBY_SANITIZER STREQUAL "")
    return()
endif()

# Line tables are all a report needs to name the file and line (inlined frames included); full
# debug information would make every compile and, above all, every link several times slower.
# The profiling variant adds the functions' qualified names, which the suppression files match
# (an inlined destructor would otherwise be named "~Lock" alone).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_flags -fno-omit-frame-pointer -gline-tables-only -fdebug-info-for-profiling)
else()
    set(_flags -fno-omit-frame-pointer -g1)
endif()

if(QUORBY_SANITIZER STREQUAL "address")
    list(APPEND _flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Stack depth counts as coverage, so the fuzzers reward inputs that recurse deeper.
        list(APPEND _flags -fsanitize=fuzzer-no-link -fsanitize-coverage=stack-depth)
    endif()
elseif(QUORBY_SANITIZER STREQUAL "thread")
    list(APPEND _flags -fsanitize=thread)
elseif(QUORBY_SANITIZER STREQUAL "realtime")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 20)
        message(FATAL_ERROR "RealtimeSanitizer needs clang 20 or later")
    endif()
    # The runtime checks everything processBlock reaches; the static effect analysis would only
    # complain that JUCE's functions carry no annotations.
    list(APPEND _flags -fsanitize=realtime -Wno-function-effects -Wno-perf-constraint-implies-noexcept)
    add_compile_definitions(QUORBY_REALTIME_SANITIZER=1)
else()
    message(FATAL_ERROR "Unknown QUORBY_SANITIZER '${QUORBY_SANITIZER}'")
endif()

add_compile_options(${_flags})
add_link_options(${_flags})
# The allocation counter interposes malloc, which every sanitizer runtime does itself.
add_compile_definitions(QUORBY_SANITIZED=1)
