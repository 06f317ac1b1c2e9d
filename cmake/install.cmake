# Installation and packages: the tool and its manual page (component tool);
# the library, its public headers, its CMake package and pkg-config file
# (component development). A .deb of each on Linux, a .zip of the tool on
# Windows.
include(CMakePackageConfigHelpers)

# The manual page, and on Windows its text, made with groff.
configure_file(docs/quickfp.1 ${CMAKE_CURRENT_BINARY_DIR}/quickfp.1 @ONLY)
if(WIN32)
  find_program(QUICKFP_GROFF groff REQUIRED)
  add_custom_command(OUTPUT quickfp.txt
    COMMAND ${QUICKFP_GROFF} -man -Tascii -P-cbou quickfp.1 > quickfp.plain
    # Notepad and type want CR LF.
    COMMAND sed "s/$/\\r/" quickfp.plain > quickfp.txt
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quickfp.1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(quickfp_manual_text ALL DEPENDS quickfp.txt)
  install(TARGETS quickfp RUNTIME DESTINATION . COMPONENT tool)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quickfp.txt DESTINATION .
          COMPONENT tool)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT tool)
else()
  install(TARGETS quickfp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tool)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quickfp.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
endif()

install(TARGETS quickfp_library EXPORT quickfpTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY include/quickfp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quickfp)
install(EXPORT quickfpTargets NAMESPACE quickfp:: DESTINATION ${config_dir}
        COMPONENT development)
configure_package_config_file(cmake/quickfpConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quickfpConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT development)
configure_file(cmake/quickfp.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quickfp.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quickfp.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

set(CPACK_PACKAGE_NAME quickfp)
set(CPACK_PACKAGE_VENDOR "The quickfp developers")
set(CPACK_PACKAGE_CONTACT "The quickfp developers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The tool alone, in one archive.
  set(CPACK_COMPONENTS_ALL tool)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME quickfp)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME quickfp-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_TOOL_DESCRIPTION
      "quickfp -md5 PATH prints a cheap fingerprint of a file and its size")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
      "The quickfp fingerprint as a static C++ library, with CMake and pkg-config files")
endif()
include(CPack)
