# `cpack` (or `cpack -G DEB`) in a build tree: one Debian package per install component.
#   libsnpxdriver0     runtime      the driver and the link library
#   libsnpxdriver-dev  development  their headers, CMake package and pkg-config files
#   snpx-tools         tools        snpx (poll, sim, tap, gateway, ...), the gateway's service unit
# Each package's library dependencies come from dpkg-shlibdeps; ours from the version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME snpx-driver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "snpx-driver")
set(CPACK_PACKAGE_CONTACT "snpx-driver maintainers <maintainers@snpx-driver.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial PLC master driver for operator-panel hosts")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SNPX_PACKAGE_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# snpx needs the link library of the runtime package: found in the build, owned by no package yet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Release packages without the build's debugging information.
set(CPACK_STRIP_FILES ON)

set(snpxRuntimeDep "libsnpxdriver0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libsnpxdriver0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "snpx driver and link library\n The driver a host loads at run time, and snpx::Link, one PLC link as a Qt object.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libsnpxdriver-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${snpxRuntimeDep}, qtbase5-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "snpx driver and link library: development files\n Headers, the CMake package snpxdriver and the pkg-config files snpxdriver and snpxlink.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME snpx-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${snpxRuntimeDep}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "mosquitto, ser2net")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "snpx: poll, simulate, tap and decode PLC lines; the MQTT gateway\n The snpx tool, its PLC simulator and line analyser, and snpx gateway with its systemd unit snpx-gateway@.service.")

include(CPack)
