# What `cmake --install` and the packages install: the tools and their manual
# pages (component quickfp_tool); the library, its public headers, its CMake
# package and pkg-config files (quickfp_development); the C interface's
# shared library (quickfp_library) and the Python module (quickfp_python).
# Every component's name starts quickfp_, clear of a parent project's.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The packages' names, which name the folders of their documentation too.
set(CPACK_DEBIAN_QUICKFP_TOOL_PACKAGE_NAME quickfp)
set(CPACK_DEBIAN_QUICKFP_DEVELOPMENT_PACKAGE_NAME libquickfp-dev)
set(CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_NAME libquickfp1)
set(CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_NAME python3-quickfp)

# The libdir as an install script sees it, under DESTDIR.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(installed_libdir "\$ENV{DESTDIR}${CMAKE_INSTALL_LIBDIR}")
else()
  set(installed_libdir "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
endif()

install(TARGETS quickfp_library EXPORT quickfpTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT quickfp_development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# A stripped install (--strip, and the packages) holds the archive without
# its debug information, as Debian's dh_strip leaves a static library: CMake
# strips only programs and shared libraries.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
      --remove-section=.comment --remove-section=.note
      --enable-deterministic-archives
      \"${installed_libdir}/$<TARGET_FILE_NAME:quickfp_library>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT quickfp_development)
# The C interface: quickfp.dll and its import library beside the tools in
# the .zip, include/quickfp/quickfp.h and the bindings in their folders;
# libquickfp.so.1 (quickfp_library) and its link for the linker
# (quickfp_development) on Linux.
if(WIN32)
  install(TARGETS quickfp_c_api RUNTIME DESTINATION . COMPONENT quickfp_tool
          ARCHIVE DESTINATION . COMPONENT quickfp_tool)
  install(FILES include/quickfp/quickfp.h DESTINATION include/quickfp COMPONENT quickfp_tool)
  # The bindings of callers in Delphi and C#, over quickfp.dll.
  install(FILES bindings/pascal/quickfp.pas bindings/pascal/fpsum.pas
          DESTINATION bindings/pascal COMPONENT quickfp_tool)
  install(FILES bindings/csharp/QuickFp.cs bindings/csharp/Fpsum.cs
          DESTINATION bindings/csharp COMPONENT quickfp_tool)
else()
  install(TARGETS quickfp_c_api EXPORT quickfpTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT quickfp_library
          NAMELINK_COMPONENT quickfp_development
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
# The Python package quickfp, where Debian's python3 finds it.
if(TARGET quickfp_python)
  set(python_dir lib/python3/dist-packages/quickfp)
  install(TARGETS quickfp_python LIBRARY DESTINATION ${python_dir} COMPONENT quickfp_python)
  install(FILES python/quickfp/__init__.py python/quickfp/__init__.pyi
                python/quickfp/dask.py python/quickfp/py.typed
          DESTINATION ${python_dir} COMPONENT quickfp_python)
endif()
install(DIRECTORY include/quickfp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT quickfp_development)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quickfp)
install(EXPORT quickfpTargets NAMESPACE quickfp:: DESTINATION ${config_dir}
        COMPONENT quickfp_development)
if(QUICKFP_WITH_URING)
  set(QUICKFP_WITH_URING_VALUE TRUE)
else()
  set(QUICKFP_WITH_URING_VALUE FALSE)
endif()
configure_package_config_file(cmake/quickfpConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quickfpConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
set(config_files ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfig.cmake
                 ${CMAKE_CURRENT_BINARY_DIR}/quickfpConfigVersion.cmake)
if(QUICKFP_WITH_URING)
  list(APPEND config_files cmake/Finduring.cmake)  # for find_dependency(uring)
endif()
install(FILES ${config_files} DESTINATION ${config_dir} COMPONENT quickfp_development)

# The .pc file names the prefix of the install it is part of, which only the
# install knows (CPack's is /usr), so that pkg-config sees /usr/include as
# the system's own folder: written at install time from a template made now.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QUICKFP_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QUICKFP_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(QUICKFP_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")  # for the install to fill in
if(QUICKFP_WITH_URING)
  set(QUICKFP_PC_REQUIRES "Requires.private: liburing\n")
endif()
# Two .pc files: quickfp.pc, the static C++ library; libquickfp.pc, the C
# interface's shared library (-lquickfp), named after it as pkg-config's
# users look for a C library.
set(pc_dir "${installed_libdir}/pkgconfig")
foreach(pc IN ITEMS quickfp libquickfp)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.in @ONLY)
  install(CODE "
    configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.in\" \"${pc_dir}/${pc}.pc\"
      @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS \"Installing: ${pc_dir}/${pc}.pc\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${pc_dir}/${pc}.pc\")" COMPONENT quickfp_development)
endforeach()

# The installed programs, each with its manual page docs/<tool>.1; one line,
# which scripts/package-check.sh reads too.
set(QUICKFP_INSTALLED_TOOLS quickfp qfpsum)
if(NOT QUICKFP_TOOLS)
  set(QUICKFP_INSTALLED_TOOLS)
endif()

# The manual pages: as text for Windows, made with groff; compressed for
# Linux, with no name or time in the gzip header.
set(manuals)
set(debian_files)
foreach(tool IN LISTS QUICKFP_INSTALLED_TOOLS)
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

if(WIN32 AND QUICKFP_TOOLS)
  # The README of the .zip, with the examples in cmd's form.
  configure_file(docs/README.windows.txt README.plain @ONLY)
  add_custom_command(OUTPUT README.txt
    COMMAND sed "s/$/\\r/" README.plain > README.txt
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/README.plain
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  list(APPEND manuals ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
  install(TARGETS ${QUICKFP_INSTALLED_TOOLS} RUNTIME DESTINATION . COMPONENT quickfp_tool)
  install(FILES ${manuals} DESTINATION . COMPONENT quickfp_tool)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT quickfp_tool)
elseif(NOT WIN32)
  set(components quickfp_development quickfp_library)
  set(packages ${CPACK_DEBIAN_QUICKFP_DEVELOPMENT_PACKAGE_NAME} ${CPACK_DEBIAN_QUICKFP_LIBRARY_PACKAGE_NAME})
  if(TARGET quickfp_python)
    list(APPEND components quickfp_python)
    list(APPEND packages ${CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_NAME})
  endif()
  if(QUICKFP_TOOLS)
    install(TARGETS ${QUICKFP_INSTALLED_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT quickfp_tool)
    install(FILES ${manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT quickfp_tool)
    # qfpsum's completions, where Debian's bash and zsh look for them.
    install(FILES tools/qfpsum/completion/qfpsum.bash
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
            RENAME qfpsum COMPONENT quickfp_tool)
    install(FILES tools/qfpsum/completion/_qfpsum
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions
            COMPONENT quickfp_tool)
    list(APPEND components quickfp_tool)
    list(APPEND packages ${CPACK_DEBIAN_QUICKFP_TOOL_PACKAGE_NAME})
  endif()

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
  foreach(tool IN LISTS QUICKFP_INSTALLED_TOOLS)
    get_target_property(link_options ${tool} LINK_OPTIONS)
    if(link_options MATCHES "-static-pie")
      set(static_tools TRUE)
      string(APPEND overrides
        "${CPACK_DEBIAN_QUICKFP_TOOL_PACKAGE_NAME}: shared-library-lacks-prerequisites"
        " [usr/${CMAKE_INSTALL_BINDIR}/${tool}]\n")
    endif()
  endforeach()
  # The shared library's ldconfig trigger, in place of the maintainer scripts
  # CPack writes for it (cmake/deb_scripts.cmake drops them).
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/library/triggers "activate-noawait ldconfig\n")
  # The Python package's byte code, as dh_python3 makes and removes it.
  set(package ${CPACK_DEBIAN_QUICKFP_PYTHON_PACKAGE_NAME})
  file(CONFIGURE OUTPUT python/postinst CONTENT "#!/bin/sh
set -e
if command -v py3compile >/dev/null 2>&1; then
\tpy3compile -p ${package}
fi
")
  file(CONFIGURE OUTPUT python/prerm CONTENT "#!/bin/sh
set -e
if command -v py3clean >/dev/null 2>&1; then
\tpy3clean -p ${package}
else
\tdpkg -L ${package} | sed -En -e '/^(.*)\\/(.+)\\.py$/s,,rm \"\\1/__pycache__/\\2\".*,e'
\tfind /usr/lib/python3/dist-packages/ -type d -name __pycache__ -empty -print0 | xargs --null --no-run-if-empty rmdir
fi
")
  if(static_tools)
    file(CONFIGURE OUTPUT lintian-overrides CONTENT "${overrides}" @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${CPACK_DEBIAN_QUICKFP_TOOL_PACKAGE_NAME} COMPONENT quickfp_tool)
  endif()
endif()
add_custom_target(quickfp_package_files ALL DEPENDS ${manuals} ${debian_files})

