# SPDX-License-Identifier: MIT
# What the musl toolchain files share. musl-dev installs a C driver,
# <target>-gcc, that wraps the glibc gcc with a specs file: it compiles C
# against musl's headers and links against musl. musl has no C++ headers,
# and libstdc++'s assume glibc, so the C++ front end is given the same search
# path by hand: musl's headers, then gcc's own (stddef.h, stdarg.h...), and
# the kernel's UAPI headers after both. C++ objects are linked by the C
# driver too, so nothing of glibc's libstdc++ or libgcc_s is linked, nor
# taken into CMake's idea of what a C++ link needs. No C++ library is on
# either path: using one fails the build.
#
# Set before including: musl_target (x86_64-linux-musl...) and gnu_target,
# the Debian gcc that the driver wraps (x86_64-linux-gnu...).
execute_process(COMMAND ${gnu_target}-gcc -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The UAPI headers sit beside glibc's in Debian's include folders, so a
# folder of their own holds links to them alone: a header that musl lacks is
# then missing, instead of glibc's being taken in its place.
set(kernel_headers ${CMAKE_BINARY_DIR}/musl-kernel-headers)
foreach(header linux asm asm-generic)
  set(found "")
  foreach(place IN LISTS kernel_header_places)
    if(EXISTS ${place}/${header} AND NOT found)
      set(found ${place}/${header})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "No kernel headers ${header}/ in ${kernel_header_places}")
  endif()
  file(MAKE_DIRECTORY ${kernel_headers})
  file(CREATE_LINK ${found} ${kernel_headers}/${header} SYMBOLIC)
endforeach()

# Part of the compilers, not of CMAKE_<LANG>_FLAGS, which a user may replace.
set(CMAKE_C_COMPILER ${musl_target}-gcc -idirafter ${kernel_headers})
set(CMAKE_CXX_COMPILER ${gnu_target}-g++
  -nostdinc -isystem /usr/include/${musl_target} -isystem ${gcc_include} -idirafter ${kernel_headers})

# The specs file replaces the link options of Debian's gcc, its GNU-only
# symbol hash among them, which musl's loader reads too: the older hash
# table as well costs a dynamic zorvex 64 bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--hash-style=gnu)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--hash-style=gnu)

# As CMake's own rules, with the C driver in place of the C++ one. (Named, not
# <CMAKE_C_COMPILER>: CMake's C++ checks run in projects without C.)
set(c_driver ${musl_target}-gcc)
set(CMAKE_CXX_LINK_EXECUTABLE
  "${c_driver} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
  "${c_driver} <CMAKE_SHARED_LIBRARY_CXX_FLAGS> <LANGUAGE_COMPILE_FLAGS> <LINK_FLAGS> <CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS> <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")

# The binary tools of the gcc that the driver wraps (the driver's own prefix
# names none). gcc-ar and gcc-ranlib also take link-time optimised objects.
foreach(tool AR:gcc-ar RANLIB:gcc-ranlib STRIP:strip READELF:readelf NM:nm OBJDUMP:objdump OBJCOPY:objcopy)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 variable)
  list(GET tool 1 name)
  find_program(CMAKE_${variable} ${gnu_target}-${name} REQUIRED)
endforeach()
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_AR ${CMAKE_AR})
  set(CMAKE_${lang}_COMPILER_RANLIB ${CMAKE_RANLIB})
endforeach()
