# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads GCC, which has
# std::thread and std::mutex), against the libraries tools/windows/build-deps puts in its cache.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
#     -DKARVO_WINDOWS_PREFIX="$(tools/windows/build-deps --print-prefix)"
# Without KARVO_WINDOWS_PREFIX (cache variable or environment), the last complete build of the
# cache is used. Test programs run through tools/windows/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KARVO_WINDOWS_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KARVO_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KARVO_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KARVO_WINDOWS_TRIPLE}-windres)
# Named, not guessed from the compilers' names, whose "-posix" ending no binutils tool has.
set(CMAKE_AR ${KARVO_WINDOWS_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KARVO_WINDOWS_TRIPLE}-ranlib CACHE FILEPATH "")

# The toolchain file is read again for every try_compile project, which does not see the
# outer cache; the environment and the forwarded variable carry the prefix there.
if(NOT KARVO_WINDOWS_PREFIX AND DEFINED ENV{KARVO_WINDOWS_PREFIX})
  set(KARVO_WINDOWS_PREFIX "$ENV{KARVO_WINDOWS_PREFIX}")
endif()
if(NOT KARVO_WINDOWS_PREFIX)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_karvo_cache "$ENV{XDG_CACHE_HOME}/karvo-windows")
  else()
    set(_karvo_cache "$ENV{HOME}/.cache/karvo-windows")
  endif()
  if(EXISTS "${_karvo_cache}/current/.complete")
    get_filename_component(KARVO_WINDOWS_PREFIX "${_karvo_cache}/current" REALPATH)
  endif()
  unset(_karvo_cache)
endif()
if(NOT KARVO_WINDOWS_PREFIX)
  message(FATAL_ERROR "No Windows libraries: run tools/windows/build-deps, or give "
                      "-DKARVO_WINDOWS_PREFIX=\"$(tools/windows/build-deps --print-prefix)\"")
endif()
set(KARVO_WINDOWS_PREFIX "${KARVO_WINDOWS_PREFIX}" CACHE PATH
    "The cache folder of the Windows libraries (tools/windows/build-deps --print-prefix)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KARVO_WINDOWS_PREFIX)

# Libraries, headers and CMake packages come from the prefix and the mingw sysroot only, never
# from the host's /usr; programs (moc, ninja, wine) come from the host.
set(CMAKE_FIND_ROOT_PATH "${KARVO_WINDOWS_PREFIX}" /usr/${KARVO_WINDOWS_TRIPLE})
list(PREPEND CMAKE_PREFIX_PATH "${KARVO_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No host .pc file may describe a Windows library.
set(ENV{PKG_CONFIG_LIBDIR} "${KARVO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The cross-built Qt takes moc, rcc and uic from the host's Qt of the same version, whose
# CMake packages Debian keeps under the multiarch folder rather than /usr/lib/cmake.
set(QT_HOST_PATH /usr CACHE PATH "The host Qt whose tools the cross-built Qt uses")
if(NOT QT_HOST_PATH_CMAKE_DIR)
  file(GLOB _karvo_host_qt "/usr/lib/*-linux-gnu*/cmake/Qt6HostInfo")
  if(_karvo_host_qt)
    list(GET _karvo_host_qt 0 _karvo_host_qt)
    get_filename_component(_karvo_host_qt "${_karvo_host_qt}" DIRECTORY)
    set(QT_HOST_PATH_CMAKE_DIR "${_karvo_host_qt}" CACHE PATH "The host Qt's CMake packages")
  endif()
  unset(_karvo_host_qt)
endif()

# Test programs (gtest_discover_tests, add_test, try_run) run under wine with the prefix's DLLs.
get_filename_component(_karvo_wine_run "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_karvo_wine_run};--prefix;${KARVO_WINDOWS_PREFIX}")
unset(_karvo_wine_run)
