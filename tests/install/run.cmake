# Installs the built driver into a scratch prefix, then configures, builds and
# runs a host project that finds it with find_package: the libraries and the
# development files alone, as their two packages hold them.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(component IN ITEMS runtime development)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${component}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install of ${component} failed")
  endif()
endforeach()
set(args -S ${HOST_SOURCE} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug)
if(TOOLCHAIN)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
# The sanitizer runtimes the driver expects come with the same compiler.
if(CXX_COMPILER)
  list(APPEND args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(CXX_FLAGS)
  list(APPEND args "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
endif()
foreach(step IN ITEMS configure build run)
  if(step STREQUAL configure)
    execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  elseif(step STREQUAL build)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  else()
    if(EMULATOR)
      # A Windows host runs under Wine and finds the installed DLLs in the
      # prefix's bin folder (drive Z: is the Unix root).
      string(REPLACE "/" "\\" dllDir "Z:${prefix}/bin")
      set(ENV{WINEPATH} "${dllDir}")
    endif()
    execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/build/installedhost${EXE_SUFFIX}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} of the host project failed (${rc}):\n${out}")
  endif()
endforeach()
message(STATUS "${out}")
