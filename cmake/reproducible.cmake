# The same sources give the same bytes wherever and whenever they are built:
# no build or source path in the objects (their debug information and
# __FILE__ name files from the top of the tree), no link time in a PE header.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The later map wins, so a build directory inside the sources maps to "."
  # as well.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.;-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>")
endif()
# strip, which the packaging runs, stamps a PE header again, with
# SOURCE_DATE_EPOCH, which the packaging sets from the last commit.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
