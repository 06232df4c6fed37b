# SPDX-License-Identifier: MIT
#
# How other programs find the installed text-to-bitmap library: a pkg-config
# file (text2bitmap.pc) and a CMake package (find_package(text2bitmap)),
# both with this release's version. The CMake package is relocatable; the
# pkg-config file names the configured prefix (pkg-config --define-prefix
# moves it).
include(CMakePackageConfigHelpers)
set(_t2b_out ${CMAKE_BINARY_DIR}/text2bitmap-package)
set(_t2b_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/text2bitmap)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/text2bitmap.pc.in ${_t2b_out}/text2bitmap.pc @ONLY)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/text2bitmapConfig.cmake.in
  ${_t2b_out}/text2bitmapConfig.cmake
  INSTALL_DESTINATION ${_t2b_cmakedir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${_t2b_out}/text2bitmapConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${_t2b_out}/text2bitmap.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${STAMPEL_LIBRARY_INSTALL_ARGS})
install(FILES ${_t2b_out}/text2bitmapConfig.cmake ${_t2b_out}/text2bitmapConfigVersion.cmake
        DESTINATION ${_t2b_cmakedir} ${STAMPEL_LIBRARY_INSTALL_ARGS})
