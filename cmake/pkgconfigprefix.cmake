# SNPX_PC_PREFIX_FROM_PCDIR: the prefix from the .pc files' own folder, so an
# installed tree works wherever --prefix put it.
include(GNUInstallDirs)
file(RELATIVE_PATH SNPX_PC_PREFIX_FROM_PCDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" SNPX_PC_PREFIX_FROM_PCDIR "${SNPX_PC_PREFIX_FROM_PCDIR}")
