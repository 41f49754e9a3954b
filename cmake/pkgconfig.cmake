# snpxdriver.pc for hosts built without CMake.
include(${CMAKE_CURRENT_LIST_DIR}/pkgconfigprefix.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/snpxdriver.pc.in ${CMAKE_CURRENT_BINARY_DIR}/snpxdriver.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/snpxdriver.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
