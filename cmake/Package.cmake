# The Debian package: `make package` (or `cpack` in the build folder) writes
# gronak_VERSION_ARCH.deb of the files that cmake/Install.cmake installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gronak)
set(CPACK_PACKAGE_VENDOR "the GRONAK developers")
set(CPACK_PACKAGE_CONTACT "the GRONAK developers <gronak@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://gronak.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-on-one fighting game from a pocket calculator")
set(CPACK_PACKAGE_DESCRIPTION
    "GRONAK is a fighting game first written for a small pocket calculator,
with its 21 x 8 text screen on a 128 x 64 monochrome LCD and its French
texts, brought to modern machines: every screen as it was, in a terminal
or in a window. Step, kick, punch, head-butt and high-kick through 20
levels with three lives; three landed strikes in the right order set off
a special move. Games can be recorded and played back exactly.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships stripped binaries; the build tree keeps its debugging symbols.
set(CPACK_STRIP_FILES ON)
# And, as dh_strip does, without the compilers' version notes (.comment),
# which nothing reads: cmake/DebianGamesDir.cmake strips them.
set(CPACK_GRONAK_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links, as dpkg-shlibdeps finds them, never a list
# kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianGamesDir.cmake)

# Two binary packages: the game, and its libretro core for RetroArch.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL gronak)
if(TARGET gronak_libretro)
  list(APPEND CPACK_COMPONENTS_ALL libretro)
endif()
set(CPACK_DEBIAN_GRONAK_PACKAGE_NAME gronak)
set(CPACK_DEBIAN_GRONAK_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_GRONAK_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
# Each package's description begins with its own synopsis: CPack puts the
# summary before every one unless it is CPack's own default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_LIBRETRO_PACKAGE_NAME libretro-gronak)
set(CPACK_DEBIAN_LIBRETRO_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_LIBRETRO_PACKAGE_SECTION games)
set(CPACK_DEBIAN_LIBRETRO_PACKAGE_ENHANCES retroarch)
set(CPACK_DEBIAN_LIBRETRO_DESCRIPTION "GRONAK fighting game as a libretro core
GRONAK, the one-on-one fighting game first written for a pocket
calculator's 128 x 64 LCD, as a core for RetroArch and the other libretro
front ends: the game on the RetroPad, alone against the computer or two
players side by side, with the front end's save states, rewind, run-ahead
and netplay. A GRONAK recording (.rec) given as content is played back.")

include(CPack)
