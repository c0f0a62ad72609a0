# SPDX-License-Identifier: MIT
# Builds against musl on x86-64 with Debian's musl-tools and musl-dev; the
# programs run natively, through musl's loader (from the musl package):
#   cmake -S . -B build-musl -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-musl.cmake [-DZORVEX_STATIC=ON]
set(musl_target x86_64-linux-musl)
set(gnu_target x86_64-linux-gnu)
# linux-libc-dev: linux/ and asm-generic/ in /usr/include, asm/ in the
# multiarch folder.
set(kernel_header_places /usr/include/${gnu_target} /usr/include)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
