# The distribution's hardening flags for a plain Release build, which is what gets packaged:
# fortified string functions, the stack protector, stack-clash and control-flow protection, full
# RELRO and immediate binding. They come from dpkg-buildflags with every hardening feature on;
# its optimisation, debug and path flags are left out, so the build's own -O3 and flags stay.
# An older dpkg-buildflags (Debian 12's) does not yet list stack-clash and control-flow
# protection; those two are added where the compiler knows them, as newer releases list them.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)

if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR QUORBY_SANITIZER)
    return()
endif()

find_program(QUORBY_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QUORBY_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found: the Release build is not hardened")
    return()
endif()

set(quorby_buildflags "")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QUORBY_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(APPEND quorby_buildflags ${flags})
endforeach()

set(QUORBY_HARDENING_COMPILE_FLAGS "")
set(QUORBY_HARDENING_LINK_FLAGS "")
foreach(flag IN LISTS quorby_buildflags)
    if(flag MATCHES "^-Wl,")
        if(flag MATCHES "^-Wl,-z,(relro|now)$")
            list(APPEND QUORBY_HARDENING_LINK_FLAGS ${flag})
        endif()
    elseif(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-mbranch-protection=|-Wformat|-Werror=format-security)")
        list(APPEND QUORBY_HARDENING_COMPILE_FLAGS ${flag})
    endif()
endforeach()

if(NOT QUORBY_HARDENING_COMPILE_FLAGS MATCHES "-fstack-clash-protection")
    check_cxx_compiler_flag(-fstack-clash-protection QUORBY_HAS_STACK_CLASH_PROTECTION)
    if(QUORBY_HAS_STACK_CLASH_PROTECTION)
        list(APPEND QUORBY_HARDENING_COMPILE_FLAGS -fstack-clash-protection)
    endif()
endif()
if(NOT QUORBY_HARDENING_COMPILE_FLAGS MATCHES "-fcf-protection|-mbranch-protection")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        set(quorby_control_flow -fcf-protection)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
        set(quorby_control_flow -mbranch-protection=standard)
    endif()
    if(quorby_control_flow)
        check_cxx_compiler_flag(${quorby_control_flow} QUORBY_HAS_CONTROL_FLOW_PROTECTION)
        if(QUORBY_HAS_CONTROL_FLOW_PROTECTION)
            list(APPEND QUORBY_HARDENING_COMPILE_FLAGS ${quorby_control_flow})
        endif()
    endif()
endif()

list(REMOVE_DUPLICATES QUORBY_HARDENING_COMPILE_FLAGS)
message(STATUS "Hardening: ${QUORBY_HARDENING_COMPILE_FLAGS} ${QUORBY_HARDENING_LINK_FLAGS}")
add_compile_options(${QUORBY_HARDENING_COMPILE_FLAGS})
add_link_options(${QUORBY_HARDENING_LINK_FLAGS})
