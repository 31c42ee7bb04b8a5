# Run by cpack before it packs each Debian package (CPACK_PRE_BUILD_SCRIPTS):
# adds what Debian requires of every binary package to each component's
# staging tree: /usr/share/doc/<package>/copyright and changelog.Debian.gz,
# and manual pages compressed with gzip -9n (no name, no time: reproducible).
file(GLOB components LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(root ${components})
  cmake_path(GET root FILENAME component)
  string(TOUPPER ${component} upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  if(NOT IS_DIRECTORY "${root}" OR package STREQUAL "")
    continue()
  endif()
  set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
  file(GLOB_RECURSE pages "${usr}/share/man/*.[0-9]")
  foreach(page ${pages})
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(doc "${usr}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_VARN_DEB_COPYRIGHT}" "${doc}/copyright")
  file(WRITE "${doc}/changelog.Debian"
"${package} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium

  * Built from the VARN launcher's sources with CPack.

 -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_VARN_DEB_DATE}
")
  execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD_RECURSE "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
