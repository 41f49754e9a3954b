# 32-bit Windows build with MinGW-w64 (posix threads) on a Debian host, against
# the Qt 5 Core and GoogleTest that scripts/mingw32-deps builds for the target.
# Test programs run under Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SNPX_MINGW32_TARGET i686-w64-mingw32)

# Where scripts/mingw32-deps put its builds; the same default as the script.
if(NOT SNPX_MINGW32_DEPS)
  if(DEFINED ENV{SNPX_MINGW32_DEPS})
    set(SNPX_MINGW32_DEPS "$ENV{SNPX_MINGW32_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(SNPX_MINGW32_DEPS "$ENV{XDG_CACHE_HOME}/snpx/mingw32")
  else()
    set(SNPX_MINGW32_DEPS "$ENV{HOME}/.cache/snpx/mingw32")
  endif()
endif()
set(SNPX_MINGW32_DEPS "${SNPX_MINGW32_DEPS}" CACHE PATH "Folder of the cross-built Qt 5 Core and GoogleTest")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SNPX_MINGW32_DEPS)
if(NOT EXISTS "${SNPX_MINGW32_DEPS}/qt5/.snpx-stamp")
  message(FATAL_ERROR "No Qt 5 Core for ${SNPX_MINGW32_TARGET} in ${SNPX_MINGW32_DEPS}: run scripts/setup --mingw32")
endif()

set(CMAKE_C_COMPILER ${SNPX_MINGW32_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SNPX_MINGW32_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${SNPX_MINGW32_TARGET}-windres)

# Only the target's own libraries: never the native Qt or GoogleTest.
# A prefix given in CMAKE_PREFIX_PATH (an installed driver, say) is the
# target's too.
set(CMAKE_FIND_ROOT_PATH "${SNPX_MINGW32_DEPS}/qt5" "${SNPX_MINGW32_DEPS}/googletest" /usr/${SNPX_MINGW32_TARGET}
    ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime's DLLs, which ship with the driver and Qt.
set(SNPX_MINGW32_RUNTIME_DLLS)
foreach(_snpx_dll IN ITEMS libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_snpx_dll}
                  OUTPUT_VARIABLE _snpx_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_snpx_path "${_snpx_path}" ABSOLUTE)
  list(APPEND SNPX_MINGW32_RUNTIME_DLLS "${_snpx_path}")
endforeach()
# Under Wine a test program finds Qt and the runtime in their own folders.
set(SNPX_MINGW32_DLL_DIRS "${SNPX_MINGW32_DEPS}/qt5/bin")
foreach(_snpx_dll IN LISTS SNPX_MINGW32_RUNTIME_DLLS)
  get_filename_component(_snpx_path "${_snpx_dll}" DIRECTORY)
  list(APPEND SNPX_MINGW32_DLL_DIRS "${_snpx_path}")
endforeach()
list(REMOVE_DUPLICATES SNPX_MINGW32_DLL_DIRS)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wineprefix;${SNPX_MINGW32_DLL_DIRS};--")
