# snpxdriver.pc for hosts built without CMake. Its prefix is found from the
# file's own place, so the installed tree works wherever --prefix put it.
include(GNUInstallDirs)
file(RELATIVE_PATH SNPX_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" SNPX_PC_PREFIX_FROM_PCDIR "${SNPX_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/snpxdriver.pc.in ${CMAKE_CURRENT_BINARY_DIR}/snpxdriver.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/snpxdriver.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
