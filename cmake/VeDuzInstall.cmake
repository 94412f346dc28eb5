# Install rules: the library with its soname and the public header, the host
# stand-in, the host tools, a CMake package (find_package(VeDuz), target
# VeDuz::VeDuz) and a pkg-config file (veduz). Components: runtime (shared
# libraries), tools, development (headers, package files).
include(CMakePackageConfigHelpers)
include(VeDuzPkgConfig)

set(VEDUZ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeDuz)

install(TARGETS VeDuz EXPORT VeDuzTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/MotAlgoInterface.h ${PROJECT_SOURCE_DIR}/include/MotDumpFormat.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(TARGET VeDuzPlatformHost)
  # libVeDuz.so finds it beside itself ($ORIGIN) on a host.
  set_target_properties(VeDuzPlatformHost PROPERTIES EXPORT_NAME PlatformHost)
  install(TARGETS VeDuzPlatformHost EXPORT VeDuzTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/host/include/VeDuzPlatformHost.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
endif()

foreach(tool veduz-replay veduz-dump veduz-version)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

install(EXPORT VeDuzTargets NAMESPACE VeDuz::
  DESTINATION ${VEDUZ_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VeDuzConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VeDuzConfig.cmake
  INSTALL_DESTINATION ${VEDUZ_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VeDuzConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VeDuzConfig.cmake ${PROJECT_BINARY_DIR}/VeDuzConfigVersion.cmake
  DESTINATION ${VEDUZ_INSTALL_CMAKEDIR} COMPONENT development)

veduz_write_pkg_config(${PROJECT_BINARY_DIR}/veduz.pc ${CMAKE_INSTALL_LIBDIR}
  ${CMAKE_INSTALL_INCLUDEDIR} ${PROJECT_VERSION} "${PROJECT_DESCRIPTION}")
install(FILES ${PROJECT_BINARY_DIR}/veduz.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
