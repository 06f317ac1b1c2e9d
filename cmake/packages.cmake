# The packages of quickfp, made by CPack from what cmake/install.cmake
# installs: a .deb of each component on Linux (quickfp, quickfp-dev), a .zip
# of the tools on Windows. Only for quickfp as the top-level project.
set(CPACK_PACKAGE_NAME quickfp)
set(CPACK_PACKAGE_VENDOR "The quickfp developers")
set(CPACK_PACKAGE_CONTACT "The quickfp developers <maintainers@users.noreply.github.com>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# The packages' bytes depend on the sources alone: the files' times come from
# the last commit, the modes of directories and of a .deb's members not from
# the umask; SHA256SUMS lists the packages.
set(CPACK_QUICKFP_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_tree.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_members.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/checksums.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The tools alone, in one archive.
  set(CPACK_COMPONENTS_ALL tool)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SOURCE quickfp)
  # Depends: from the libraries a dynamically linked tool needs.
  set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  if(QUICKFP_WITH_URING)
    # The static library's batch reads through liburing.
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "liburing-dev")
  endif()
  # The synopsis, then the description's lines, each under 80 columns.
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "cheap fingerprint of a file and its size
quickfp -md5 PATH prints a fingerprint of a file's first 32765 bytes, in
which it sums one byte in ten, and the file's size, as two lines ending in
CR LF. Its cost does not grow with the file. The fingerprint tells a changed
file from an unchanged one cheaply; it is not a digest. qfpsum prints the
fingerprints of many files in one run, in many threads, and checks them
against a saved list.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "static C++ library of the quickfp file fingerprint
libquickfp gives a C++20 program the fingerprint of quickfp in-process, so
that checking many files needs no process for each, and a batch of many
files in many threads with results in order. This package holds the
static library, its headers, its CMake package (quickfp::quickfp) and its
pkg-config file.")
endif()
include(CPack)
