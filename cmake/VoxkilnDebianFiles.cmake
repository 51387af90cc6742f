# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staging folder of the Debian
# package, after the install and before the archive: what Debian's policy
# asks of a binary package and `cmake --install` has no business writing.
# The manual pages gzip-compressed; the documentation folder's copyright file
# (machine-readable, from LICENSE) and a changelog.gz; the lintian overrides.
# gzip -n leaves out names and times, so the same tree makes the same bytes.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${page}")
  endif()
endforeach()

file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/voxkiln/LICENSE")
if(NOT licences)
  message(FATAL_ERROR "no share/doc/voxkiln/LICENSE under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(licence IN LISTS licences)
  get_filename_component(doc "${licence}" DIRECTORY)
  get_filename_component(share "${doc}" DIRECTORY)
  get_filename_component(share "${share}" DIRECTORY)

  # copyright: the licence text from its permission paragraph on, indented
  # one space, each empty line as " .".
  file(STRINGS "${licence}" lines)
  set(text "")
  set(started FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Permission is hereby granted")
      set(started TRUE)
    endif()
    if(started)
      if(line STREQUAL "")
        string(APPEND text " .\n")
      else()
        string(APPEND text " ${line}\n")
      endif()
    endif()
  endforeach()
  file(STRINGS "${licence}" holder REGEX "^Copyright ")
  string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${holder}")
  file(WRITE "${doc}/copyright"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: voxkiln\n"
    "Comment: voxkiln is built with CLI11, compiled into it; its notice is in\n"
    " THIRD-PARTY-NOTICES in this folder.\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${text}")

  # changelog.gz, dated by the build (string(TIMESTAMP) takes
  # SOURCE_DATE_EPOCH instead when it is set, for reproducible builds).
  string(TIMESTAMP VOXKILN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file("${CPACK_VOXKILN_DEBIAN_DIR}/changelog.in" "${doc}/changelog" @ONLY)
  execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${doc}/changelog")
  endif()

  file(MAKE_DIRECTORY "${share}/lintian/overrides")
  configure_file("${CPACK_VOXKILN_DEBIAN_DIR}/lintian-overrides" "${share}/lintian/overrides/voxkiln" COPYONLY)
endforeach()
