# Read by CPack before it makes the packages of a generator.

# The packages' files get the time of the last commit, not the time of the
# build, unless SOURCE_DATE_EPOCH names another.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY "${CPACK_QUICKFP_SOURCE_DIR}"
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  else()
    message(WARNING "No commit time and no SOURCE_DATE_EPOCH: the packages "
            "take the build's file times")
  endif()
endif()

# Each .deb's synopsis is the first line of its own description; CPack would
# put the project's summary, one for all packages, in front.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
