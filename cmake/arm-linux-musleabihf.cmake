# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit ARM (armhf) against musl, with Debian's
# musl-dev:armhf, and runs what it builds under qemu-arm with musl's armhf
# loader (from musl:armhf), so that ctest works on this host:
#   cmake -S . -B build-armhf-musl -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-musleabihf.cmake [-DZORVEX_STATIC=ON]
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(musl_target arm-linux-musleabihf)
set(gnu_target arm-linux-gnueabihf)
# The cross compiler's kernel headers (linux-libc-dev-armhf-cross).
set(kernel_header_places /usr/${gnu_target}/include)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)

set(CMAKE_FIND_ROOT_PATH /usr/lib/${musl_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The loader is /lib/ld-musl-armhf.so.1 on this host itself, where qemu-arm
# looks when no prefix is given.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
