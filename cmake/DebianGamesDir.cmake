# Run by CPack once the files of the .deb are staged: Debian policy (11.11)
# puts games' binaries in /usr/games, and lintian holds a package of the games
# section to it; `make install` keeps the usual PREFIX/bin (and PREFIX/lib/gronak
# for the window module). The binary and the module also lose the sections
# dh_strip takes out of every package's ELF files.
# The files of each package are staged in a folder of its component's name.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/gronak${CPACK_PACKAGING_INSTALL_PREFIX})
# The libretro core loses the same sections.
file(GLOB_RECURSE cores ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/libretro${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*_libretro.so)
if(NOT EXISTS ${usr}/bin/gronak)
  message(FATAL_ERROR "no bin/gronak in the staged files (${usr})")
endif()
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/gronak ${usr}/games/gronak)
file(GLOB others ${usr}/bin/*)
if(NOT others)
  file(REMOVE_RECURSE ${usr}/bin)
endif()
# The window module goes with it, to /usr/lib/games/gronak, where gronak in
# /usr/games looks for it; and where ldconfig has no business, since it is
# no library for others to link.
set(stripped ${usr}/games/gronak)
if(EXISTS ${usr}/lib/gronak)
  file(MAKE_DIRECTORY ${usr}/lib/games)
  file(RENAME ${usr}/lib/gronak ${usr}/lib/games/gronak)
  file(GLOB modules ${usr}/lib/games/gronak/*.so)
  list(APPEND stripped ${modules})
endif()
list(APPEND stripped ${cores})
foreach(elf ${stripped})
  execute_process(COMMAND ${CPACK_GRONAK_STRIP} --remove-section=.comment --remove-section=.note ${elf}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_GRONAK_STRIP} could not strip ${elf}")
  endif()
endforeach()
