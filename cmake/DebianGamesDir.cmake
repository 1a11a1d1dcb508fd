# Run by CPack once the files of the .deb are staged: Debian policy (11.11)
# puts games' binaries in /usr/games, and lintian holds a package of the games
# section to it; `make install` keeps the usual PREFIX/bin. The binary also
# loses the sections dh_strip takes out of every package's binaries.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${usr}/bin/gronak)
  message(FATAL_ERROR "no bin/gronak in the staged files (${usr})")
endif()
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/gronak ${usr}/games/gronak)
execute_process(COMMAND ${CPACK_GRONAK_STRIP} --remove-section=.comment --remove-section=.note ${usr}/games/gronak
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_GRONAK_STRIP} could not strip ${usr}/games/gronak")
endif()
file(GLOB others ${usr}/bin/*)
if(NOT others)
  file(REMOVE_RECURSE ${usr}/bin)
endif()
