# `cmake --install`: the shared libraries with versioned sonames, the public
# headers under include/solenix/, the stand-in client-library builds and
# slxdbinit, and a package config, so that an application needs only
#   find_package(Solenix)  and  target_link_libraries(app PRIVATE Solenix::slxany)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SLX_INCLUDE_DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/solenix)
set(SLX_CMAKE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Solenix)

# The libraries an application links, and the platform stand-ins they need.
set(SLX_INSTALL_LIBRARIES slxvcl slxwin slxdesigner slxforms slxdb slxdbx slxcore slxany)
foreach(lib ${SLX_INSTALL_LIBRARIES})
  set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${SLX_INCLUDE_DESTINATION}>)
  target_compile_features(${lib} INTERFACE cxx_std_20)
endforeach()
# Installed libraries find each other in their own folder.
set_target_properties(${SLX_INSTALL_LIBRARIES} slxdrv PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${SLX_INSTALL_LIBRARIES} slxdrv EXPORT SolenixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The stand-in client library (loaded at run time by file name) and its
# database creation tool.
install(TARGETS dblib7 dblib6 dblib5 dblib9 dblibreduced slxdbinit EXPORT SolenixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers, by folder, keeping the paths they are included by.
set(SLX_PUBLIC_HEADER_DIRS core dataset design sqlany sqlany_components sqlany_design dbexpress
  platform/vcl platform/win platform/designer platform/db platform/dbx platform/forms)
foreach(dir ${SLX_PUBLIC_HEADER_DIRS})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.def)
  if(headers)
    install(FILES ${headers} DESTINATION ${SLX_INCLUDE_DESTINATION}/${dir})
  endif()
endforeach()

# The stand-in's test controls, for an application's own tests.
install(FILES ${PROJECT_SOURCE_DIR}/clientlib/include/asa/slxt.h
  DESTINATION ${SLX_INCLUDE_DESTINATION}/asa)

install(EXPORT SolenixTargets NAMESPACE Solenix:: DESTINATION ${SLX_CMAKE_DESTINATION})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/SolenixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SolenixConfig.cmake INSTALL_DESTINATION ${SLX_CMAKE_DESTINATION})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SolenixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SolenixConfig.cmake ${PROJECT_BINARY_DIR}/SolenixConfigVersion.cmake
  DESTINATION ${SLX_CMAKE_DESTINATION})
