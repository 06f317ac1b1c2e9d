# The packages of quickfp, made by CPack from what cmake/install.cmake
# installs: a .deb of each component on Linux (quickfp, libquickfp-dev,
# libquickfp1, python3-quickfp), a .zip of the tools and the C library on
# Windows. Only for quickfp as the top-level project.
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
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_scripts.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_members.cmake
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/checksums.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The tools alone, in one archive.
  set(CPACK_COMPONENTS_ALL quickfp_tool)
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
  set(CPACK_DEBIAN_QUICKFP_TOOL_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_QUICKFP_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The link to the shared library needs it; the static library's batch reads
  # through liburing.
  set(CPACK_DEBIAN_QUICKFP_DEVELOPMENT_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  if(QUICKFP_WITH_URING)
    string(PREPEND CPACK_DEBIAN_QUICKFP_DEVELOPMENT_PACKAGE_DEPENDS "liburing-dev, ")
  endif()
  # The shared library: its shlibs and ldconfig trigger (its mode as
  # Debian's policy has it, not as the umask left it), Depends from what it
  # links.
  set(CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/library/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
  # The Python module: for the python3 it was built with.
  set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_DEPENDS "${QUICKFP_PYTHON_DEPENDS}")
  set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_SUGGESTS python3-distributed)
  # Its byte code made by py3compile once installed and removed by py3clean
  # before removal, as dh_python3's scripts do: removal leaves nothing.
  set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/python/postinst
      ${CMAKE_CURRENT_BINARY_DIR}/python/prerm)
  # The synopsis, then the description's lines, each under 80 columns.
  set(CPACK_DEBIAN_QUICKFP_TOOL_DESCRIPTION "cheap fingerprint of a file and its size
quickfp -md5 PATH prints a fingerprint of a file's first 32765 bytes, in
which it sums one byte in ten, and the file's size, as two lines ending in
CR LF. Its cost does not grow with the file. The fingerprint tells a changed
file from an unchanged one cheaply; it is not a digest. qfpsum prints the
fingerprints of many files in one run, in many threads, and checks them
against a saved list.")
  set(CPACK_DEBIAN_QUICKFP_DEVELOPMENT_DESCRIPTION "development files of the quickfp file fingerprint
libquickfp gives a C++20 program the fingerprint of quickfp in-process, so
that checking many files needs no process for each, and a batch of many
files in many threads with results in order. This package holds the
static C++ library, its headers, its CMake package (quickfp::quickfp) and its
pkg-config file, and the header and link of the C library (quickfp.h,
-lquickfp, quickfp::quickfp_c).")
  set(CPACK_DEBIAN_QUICKFP_LIBRARY_DESCRIPTION "C library of the quickfp file fingerprint
libquickfp.so.1 gives a program in any language with a C interface (C, C#,
Delphi, Python's ctypes) the fingerprint of quickfp in-process: of one file,
or of many in many threads with results in order and a file's failure as a
value. This package holds the shared library.")
  set(CPACK_DEBIAN_QUICKFP_PYTHON_DESCRIPTION "Python module of the quickfp file fingerprint
The module quickfp gives Python the fingerprint of quickfp in-process:
quickfp.fingerprint(path) for one file, and quickfp.fingerprint_files(paths)
for many, in threads that work while Python does other things, with results
in order. quickfp.dask spreads a tree too large for one machine over a Dask
cluster and gives back exactly the lines of qfpsum -r.")
endif()
include(CPack)
