# What a parent project installs of quickfp with QUICKFP_INSTALL=RUNTIME: the
# C interface's shared library alone (libquickfp.so.1, or quickfp.dll), which
# a program it links with quickfp::quickfp_c needs to start, in the
# component quickfp_library.
include(GNUInstallDirs)
install(TARGETS quickfp_c_api
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quickfp_library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT quickfp_library
        NAMELINK_SKIP)
