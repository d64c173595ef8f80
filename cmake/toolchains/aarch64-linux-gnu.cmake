# Cross build for 64-bit ARM Linux on a Debian machine of another architecture, with Debian's
# cross compiler (crossbuild-essential-arm64) and the arm64 libraries installed through multiarch
# (dpkg --add-architecture arm64), which live beside the build machine's own in
# /usr/lib/aarch64-linux-gnu. scripts/build-arm64.sh installs both and uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")

# The build machine's own libraries and headers must never stand in for the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# ARM programs run on the build machine through user-mode emulation: the framework's VST3 helper
# that writes moduleinfo.json, the test discovery and the tests themselves. The ARM C library and
# loader come from the multiarch packages, at the paths the programs ask for.
find_program(QUORBY_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORBY_QEMU_AARCH64}")

# dpkg-buildflags (cmake/Hardening.cmake) gives the flags of the target architecture.
set(ENV{DEB_HOST_ARCH} arm64)
