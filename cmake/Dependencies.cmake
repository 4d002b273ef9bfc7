# Third-party code: installed by scripts/setup.sh, never kept in the repository.

set(SKINUI_DEPS_DIR "/opt/quorvex-deps" CACHE PATH "Where scripts/setup.sh unpacked minizip's sources")
set(MINIZIP_SOURCE_DIR "${SKINUI_DEPS_DIR}/minizip")
if(NOT EXISTS "${MINIZIP_SOURCE_DIR}/unzip.c")
  message(FATAL_ERROR "minizip sources missing in ${MINIZIP_SOURCE_DIR}: run scripts/setup.sh")
endif()

find_library(ZLIB_STATIC NAMES libz.a z REQUIRED)
add_library(zlib_static INTERFACE)
target_link_libraries(zlib_static INTERFACE ${ZLIB_STATIC})

# minizip: only the reading side (unzip.c with its I/O layer), password support included.
# unzip.c defines NOUNCRYPT itself, which leaves out decryption whatever the flags say: the
# build compiles a copy of it without those lines.
file(READ ${MINIZIP_SOURCE_DIR}/unzip.c MINIZIP_UNZIP_SOURCE)
set(MINIZIP_NOUNCRYPT_LINES "#ifndef NOUNCRYPT\n        #define NOUNCRYPT\n#endif\n")
string(FIND "${MINIZIP_UNZIP_SOURCE}" "${MINIZIP_NOUNCRYPT_LINES}" MINIZIP_NOUNCRYPT_AT)
if(MINIZIP_NOUNCRYPT_AT EQUAL -1)
  message(FATAL_ERROR "minizip's unzip.c no longer switches decryption off as expected: check the copy below")
endif()
string(REPLACE "${MINIZIP_NOUNCRYPT_LINES}" "" MINIZIP_UNZIP_SOURCE "${MINIZIP_UNZIP_SOURCE}")
file(WRITE ${CMAKE_BINARY_DIR}/minizip/unzip.c.new "${MINIZIP_UNZIP_SOURCE}")
configure_file(${CMAKE_BINARY_DIR}/minizip/unzip.c.new ${CMAKE_BINARY_DIR}/minizip/unzip.c COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MINIZIP_SOURCE_DIR}/unzip.c)
add_library(minizip STATIC
  ${CMAKE_BINARY_DIR}/minizip/unzip.c
  ${MINIZIP_SOURCE_DIR}/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${MINIZIP_SOURCE_DIR})
# Optimised for size: it reads one small archive once.
target_compile_options(minizip PRIVATE -w -Os -ffunction-sections -fdata-sections)
target_link_libraries(minizip PUBLIC zlib_static)

# stb_image: header only; the including translation unit defines STB_IMAGE_IMPLEMENTATION.
add_library(stb_image INTERFACE)
target_include_directories(stb_image SYSTEM INTERFACE /usr/include/stb)

# rapidxml: header only, a baseline for the parser benchmark.
add_library(rapidxml INTERFACE)
target_include_directories(rapidxml SYSTEM INTERFACE /usr/include/rapidxml)

# GoogleTest, built for the target from Debian's sources.
if(SKINUI_BUILD_TESTS OR NOT DEFINED SKINUI_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
