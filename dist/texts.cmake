# Run by the install rule of dist/CMakeLists.txt, which sets the variables:
# writes the manual page and the menu entry for the prefix being installed
# to and installs them, with the changelog, compressed as Debian wants its
# manual pages and changelogs (gzip -9n: no name, no time stamp, so the same
# sources give the same bytes).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(VIRUS_DATA_ROOT "${prefix}/${VIRUS_DATA_DIR}")
set(VIRUS_DOC_DIR "${prefix}/${VIRUS_DOC_DIR}")
# /usr/games and /usr/local/games are on Debian's PATH for every user and
# every desktop session; from any other prefix the menu runs the program
# by its full name.
if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
  set(VIRUS_COMMAND virus)
else()
  set(VIRUS_COMMAND "\"${prefix}/${VIRUS_GAMES_DIR}/virus\"")
endif()

file(MAKE_DIRECTORY "${VIRUS_TEXTS}")
foreach(page virus ${VIRUS_TOOL_PAGES})
  configure_file("${VIRUS_SOURCE}/${page}.6.in" "${VIRUS_TEXTS}/${page}.6" @ONLY)
endforeach()
configure_file("${VIRUS_SOURCE}/${VIRUS_APP_ID}.desktop.in" "${VIRUS_TEXTS}/${VIRUS_APP_ID}.desktop" @ONLY)
set(texts "${VIRUS_SOURCE}/changelog")
foreach(page virus ${VIRUS_TOOL_PAGES})
  list(APPEND texts "${VIRUS_TEXTS}/${page}.6")
endforeach()
foreach(text ${texts})
  get_filename_component(name "${text}" NAME)
  execute_process(COMMAND gzip -9nc "${text}" OUTPUT_FILE "${VIRUS_TEXTS}/${name}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${text}")
  endif()
endforeach()

set(readable PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(page virus ${VIRUS_TOOL_PAGES})
  file(INSTALL "${VIRUS_TEXTS}/${page}.6.gz" DESTINATION "${prefix}/${VIRUS_MAN_DIR}/man6" ${readable})
endforeach()
file(INSTALL "${VIRUS_TEXTS}/${VIRUS_APP_ID}.desktop" DESTINATION "${prefix}/${VIRUS_DATAROOT_DIR}/applications"
     ${readable})
file(INSTALL "${VIRUS_TEXTS}/changelog.gz" DESTINATION "${VIRUS_DOC_DIR}" ${readable})
