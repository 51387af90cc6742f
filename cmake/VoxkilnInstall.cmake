# What installs beside the programs: the CMake package voxkiln with its
# imported targets (voxkiln::codec, voxkiln::voxkiln) and a pkg-config file
# per library (voxkiln-codec.pc, voxkiln.pc). Every path is relative to the
# installation prefix, so the tree may be installed or unpacked anywhere.
include(CMakePackageConfigHelpers)

set(VOXKILN_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/voxkiln)
install(EXPORT voxkilnTargets NAMESPACE voxkiln:: DESTINATION ${VOXKILN_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/voxkilnConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/voxkilnConfig.cmake
                              INSTALL_DESTINATION ${VOXKILN_CMAKE_PACKAGE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/voxkilnConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/voxkilnConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/voxkilnConfigVersion.cmake
        DESTINATION ${VOXKILN_CMAKE_PACKAGE_DIR})

# The .pc files find the prefix from their own folder (${pcfiledir}).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR must be relative to the prefix, not ${CMAKE_INSTALL_LIBDIR}")
endif()
file(RELATIVE_PATH VOXKILN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pc voxkiln voxkiln-codec)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
