# SPDX-License-Identifier: MIT
# The Debian packages, one for each install component, split as Debian
# splits a library's users from its developers:
#   zorvex_<version>_<arch>.deb            the tool, its page and its completion
#   zorvex-board-dev_<version>_<arch>.deb  the board library, its header and .pc
# Both carry the copyright file and the changelog that Debian's policy asks
# of every package. Configure with CMAKE_INSTALL_PREFIX=/usr (the package
# presets do) so that GNUInstallDirs gives the multiarch library folder.
include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)

set(ZORVEX_MAINTAINER "zorvex developers <zorvex-dev@users.invalid>" CACHE STRING "The packages' maintainer")

# The copyright file in Debian's machine-readable format, with the licence
# text and holders taken from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(licence_text "")
set(holders "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(NOT holders)
    # The title.
  elseif(line STREQUAL "")
    string(APPEND licence_text "\n .")
  else()
    string(APPEND licence_text "\n ${line}")
  endif()
endforeach()
string(REGEX REPLACE "^\n \\." "" licence_text "${licence_text}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: MIT${licence_text}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

zorvex_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/debian/changelog.gz
                        ${PROJECT_NAME} "${ZORVEX_MAINTAINER}")

foreach(package zorvex zorvex-board-dev)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zorvex zorvex-board-dev)
set(CPACK_PACKAGE_CONTACT "${ZORVEX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's description starts with its own synopsis; CPack would put
# the project's description in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# A cross build's packages are for the target: dpkg names its architecture
# from the compiler's multiarch triplet (arm-linux-gnueabihf is armhf).
# dpkg-shlibdeps, told that architecture when cpack runs, finds the target's
# C library and its symbols where Debian installs them for cross builds:
# libc6:<arch> in the multiarch folders.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/debian/cpack-host-architecture.cmake)
    file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})\n")
  endif()
endif()

set(CPACK_DEBIAN_ZORVEX_PACKAGE_NAME zorvex)
set(CPACK_DEBIAN_ZORVEX_PACKAGE_SECTION net)
# Its libc dependency, worked out by dpkg-shlibdeps.
set(CPACK_DEBIAN_ZORVEX_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ZORVEX_DESCRIPTION [[MII register, link and VLAN port mapping tool for eth interfaces
zorvex reaches the transceivers (PHYs) behind a device's Ethernet
interfaces through the kernel's Ethernet driver. It reads and writes their
MII management registers, shows the link, forces speed and duplex or
restarts auto-negotiation, soft-resets a PHY, and switches an Ethernet
switch's VLAN port mapping. On a switch, a port number picks the PHY.

It is made for small embedded Linux devices and their boot scripts: one
small program that needs only the C library, run once per action, with its
reports on standard error and an exit status that tells whether every
request worked.]])

set(CPACK_DEBIAN_ZORVEX-BOARD-DEV_PACKAGE_NAME zorvex-board-dev)
set(CPACK_DEBIAN_ZORVEX-BOARD-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_ZORVEX-BOARD-DEV_PACKAGE_DEPENDS "libc6-dev | libc-dev")
set(CPACK_DEBIAN_ZORVEX-BOARD-DEV_DESCRIPTION [[static C library of board control requests to /dev/quixboard
The board control layer of zorvex sends fixed requests to the board
driver's device /dev/quixboard: boardIoctl, the convenience operations
boardReq00 to boardReq1A, and boardWriteIfChanged. Each opens the device,
issues one request with its parameter block and closes the device again.
Firmware vendors link it into their own programs; the zorvex tool itself
does not use it.

This package holds the static library libzorvex_board.a, its header
<board/board_control.h> with C linkage, and zorvex-board.pc for
pkg-config.]])

include(CPack)
