# Installation and packages: the tools and their manual pages (component
# tool); the library, its public headers, its CMake package and pkg-config
# file (component development). A .deb of each on Linux, a .zip of the tools
# on Windows.
include(CMakePackageConfigHelpers)

# The installed programs, each with its manual page docs/<tool>.1; one line,
# which scripts/package-check.sh reads too.
set(QUICKFP_TOOLS quickfp qfpsum)

set(CPACK_PACKAGE_NAME quickfp)
set(CPACK_PACKAGE_VENDOR "The quickfp developers")
set(CPACK_PACKAGE_CONTACT "The quickfp developers <maintainers@users.noreply.github.com>")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME quickfp)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME quickfp-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libquickfp1)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quickfp)

# The manual pages: as text for Windows, made with groff; compressed for
# Linux, with no name or time in the gzip header.
set(manuals)
set(debian_files)
foreach(tool IN LISTS QUICKFP_TOOLS)
  configure_file(docs/${tool}.1 ${CMAKE_CURRENT_BINARY_DIR}/${tool}.1 @ONLY)
  if(WIN32)
    find_program(QUICKFP_GROFF groff REQUIRED)
    add_custom_command(OUTPUT ${tool}.txt
      COMMAND ${QUICKFP_GROFF} -man -Tascii -P-cbou ${tool}.1 > ${tool}.plain
      # Notepad and type want CR LF.
      COMMAND sed "s/$/\\r/" ${tool}.plain > ${tool}.txt
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${tool}.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      VERBATIM)
    list(APPEND manuals ${CMAKE_CURRENT_BINARY_DIR}/${tool}.txt)
  else()
    add_custom_command(OUTPUT ${tool}.1.gz
      COMMAND gzip -9n -c ${tool}.1 > ${tool}.1.gz
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${tool}.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      VERBATIM)
    list(APPEND manuals ${CMAKE_CURRENT_BINARY_DIR}/${tool}.1.gz)
  endif()
endforeach()

if(WIN32)
  install(TARGETS ${QUICKFP_TOOLS} RUNTIME DESTINATION . COMPONENT tool)
  install(FILES ${manuals} DESTINATION . COMPONENT tool)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT tool)
else()
  install(TARGETS ${QUICKFP_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tool)
  install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)

  # What Debian wants in each package's documentation: the license as a
  # machine-readable copyright file, made from LICENSE, and the changelog.
  file(READ LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(QUICKFP_COPYRIGHT "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" body "${license}")
  string(STRIP "${body}" body)
  string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(QUICKFP_LICENSE_TEXT " ${body}")
  configure_file(cmake/debian/copyright.in copyright @ONLY)

  file(STRINGS cmake/debian/changelog top LIMIT_COUNT 1)
  if(NOT top MATCHES "^quickfp \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog has no entry for ${PROJECT_VERSION}")
  endif()
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog > changelog.gz
    DEPENDS cmake/debian/changelog
    VERBATIM)
  list(APPEND debian_files ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  set(components tool development library python)
  set(packages ${CPACK_DEBIAN_TOOL_PACKAGE_NAME} ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
      ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME})
  foreach(component package IN ZIP_LISTS components packages)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
                  ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
            COMPONENT ${component})
  endforeach()

  # lintian's one false positive, for each static-pie tool, with the reason
  # it shows.
  string(CONCAT overrides
    "# A static-pie executable, not a shared library: position independent,\n"
    "# hence of ELF type DYN, with no interpreter and nothing to link at run\n"
    "# time.\n")
  set(static_tools FALSE)
  foreach(tool IN LISTS QUICKFP_TOOLS)
    get_target_property(link_options ${tool} LINK_OPTIONS)
    if(link_options MATCHES "-static-pie")
      set(static_tools TRUE)
      string(APPEND overrides
        "${CPACK_DEBIAN_TOOL_PACKAGE_NAME}: shared-library-lacks-prerequisites"
        " [usr/${CMAKE_INSTALL_BINDIR}/${tool}]\n")
    endif()
  endforeach()
  # CPack's own maintainer scripts for a shared library call ldconfig, which
  # the trigger above does too.
  file(CONFIGURE OUTPUT library/lintian-overrides CONTENT
"# CPack writes a postinst and a postrm that run ldconfig for a shared library;
# the package's ldconfig trigger does it as well.
${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}: maintscript-calls-ldconfig [postinst]
${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}: maintscript-calls-ldconfig [postrm]
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/library/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} COMPONENT library)
  if(static_tools)
    file(CONFIGURE OUTPUT lintian-overrides CONTENT "${overrides}" @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${CPACK_DEBIAN_TOOL_PACKAGE_NAME} COMPONENT tool)
  endif()
endif()
add_custom_target(quickfp_package_files ALL DEPENDS ${manuals} ${debian_files})

install(TARGETS quickfp_library EXPORT quickfpTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# The C interface: quickfp.dll, its import library and quickfp.h beside the
# tools in the .zip; libquickfp.so.1 (component library) and its link for
# the linker on Linux (components library and development).
if(WIN32)
  install(TARGETS quickfp_c_api RUNTIME DESTINATION . COMPONENT tool
          ARCHIVE DESTINATION . COMPONENT tool)
  install(FILES include/quickfp/quickfp.h DESTINATION . COMPONENT tool)
else()
  install(TARGETS quickfp_c_api EXPORT quickfpTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
          NAMELINK_COMPONENT development)
endif()
# The Python package quickfp (component python), where Debian's python3
# finds it.
if(TARGET quickfp_python)
  set(python_dir lib/python3/dist-packages/quickfp)
  install(TARGETS quickfp_python LIBRARY DESTINATION ${python_dir} COMPONENT python)
  install(FILES python/quickfp/__init__.py python/quickfp/__init__.pyi
                python/quickfp/dask.py python/quickfp/py.typed
          DESTINATION ${python_dir} COMPONENT python)
endif()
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
# The .pc file finds the prefix from its own place, however deep the libdir.
file(RELATIVE_PATH QUICKFP_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/quickfp.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quickfp.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quickfp.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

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
  set(CPACK_COMPONENTS_ALL tool development library)
  if(TARGET quickfp_python)
    list(APPEND CPACK_COMPONENTS_ALL python)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SOURCE quickfp)
  # Depends: from the libraries a dynamically linked tool needs.
  set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The static library's batch reads through liburing; the link to the
  # shared one needs it.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
      "liburing-dev, ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  # The shared library: its shlibs and ldconfig trigger, Depends from what it
  # links.
  file(CONFIGURE OUTPUT library/triggers CONTENT "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/library/triggers)
  # Its mode as Debian's policy has it, not as the build's umask left it.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
  # The Python module: built for the python3 it was built with.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${QUICKFP_PYTHON_DEPENDS}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "C library of the quickfp file fingerprint
libquickfp.so.1 gives a program in any language with a C interface (C, C#,
Delphi, Python's ctypes) the fingerprint of quickfp in-process: of one file,
or of many in many threads with results in order and a file's failure as a
value. This package holds the shared library.")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module of the quickfp file fingerprint
The module quickfp gives Python the fingerprint of quickfp in-process:
quickfp.fingerprint(path) for one file, and quickfp.fingerprint_files(paths)
for many, in threads that work while Python does other things, with results
in order. quickfp.dask spreads a tree too large for one machine over a Dask
cluster and gives back exactly the lines of qfpsum -r.")
  # The synopsis, then the description's lines, each under 80 columns.
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "cheap fingerprint of a file and its size
quickfp -md5 PATH prints a fingerprint of a file's first 32765 bytes, in
which it sums one byte in ten, and the file's size, as two lines ending in
CR LF. Its cost does not grow with the file. The fingerprint tells a changed
file from an unchanged one cheaply; it is not a digest. qfpsum prints the
fingerprints of many files in one run, in many threads, and checks them
against a saved list.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the quickfp file fingerprint
libquickfp gives a C++20 program the fingerprint of quickfp in-process, so
that checking many files needs no process for each, and a batch of many
files in many threads with results in order. This package holds the
static C++ library, its headers, its CMake package (quickfp::quickfp) and its
pkg-config file, and the header and link of the C library (quickfp.h,
-lquickfp, quickfp::quickfp_c).")
endif()
include(CPack)
