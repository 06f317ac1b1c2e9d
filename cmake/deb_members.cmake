# Run by CPack once it has made the packages: in each .deb, the members of the
# ar archive get mode 644, as dpkg-deb gives them. CPack takes their modes from
# its temporary files, which the umask of the build trims.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" end)
  set(header 8)  # past "!<arch>\n"
  while(header LESS end)
    # A member's header: name 16, time 12, uid 6, gid 6, mode 8, size 10, "`\n".
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${size}" size)
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$0\" bs=1 seek=$1 conv=notrunc status=none"
              "${package}" ${mode_at}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Cannot set the modes of the members of ${package}")
    endif()
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
