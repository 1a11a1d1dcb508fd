# Installing the game as a Debian user expects it: `cmake --install` (and
# `make install`) puts the binary, the man page, the desktop entry, the
# icons, the AppStream file, the shell completion and the documents under
# the prefix; CPack makes the .deb of the same files (cmake/Package.cmake).
include(GNUInstallDirs)

set(GRONAK_APP_ID org.example.gronak)
set(GRONAK_DATA ${PROJECT_SOURCE_DIR}/data)
set(GRONAK_INSTALL_STAGE ${PROJECT_BINARY_DIR}/install-files)
# Whatever the umask of the machine that builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The changelog's latest entry names the version the package carries; lintian
# refuses a package whose changelog says otherwise, so say it here first.
file(STRINGS ${GRONAK_DATA}/changelog GRONAK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT GRONAK_CHANGELOG_TOP MATCHES "^gronak \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog begins with '${GRONAK_CHANGELOG_TOP}': "
                      "add an entry for ${PROJECT_VERSION}, the version of project()")
endif()

# Debian policy: man pages and the changelog gzipped at the highest level;
# -n keeps the time out of the header, so that two builds give the same files.
find_program(GRONAK_GZIP gzip REQUIRED)
set(GRONAK_GZIPPED)
foreach(pair "gronak.6;gronak.6.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${GRONAK_INSTALL_STAGE}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GRONAK_INSTALL_STAGE}
    COMMAND sh -c "'${GRONAK_GZIP}' -9nc '${GRONAK_DATA}/${source}' > '${GRONAK_INSTALL_STAGE}/${target}'"
    DEPENDS ${GRONAK_DATA}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  list(APPEND GRONAK_GZIPPED ${GRONAK_INSTALL_STAGE}/${target})
endforeach()
# The icons, drawn from the game's own font by a program of our own (the
# window sets the same icon on itself).
set(GRONAK_ICON_SIZES 16 32 48 64 128 256)
add_executable(gronak_icons ${PROJECT_SOURCE_DIR}/shell/qevmovie/icons/draw_icons.cpp
                            ${PROJECT_SOURCE_DIR}/console/window/icon.cpp)
target_link_libraries(gronak_icons PRIVATE gronak_core gronak_png)
set(GRONAK_ICONS ${GRONAK_INSTALL_STAGE}/icons/scalable/gronak.svg)
foreach(size ${GRONAK_ICON_SIZES})
  list(APPEND GRONAK_ICONS ${GRONAK_INSTALL_STAGE}/icons/${size}x${size}/gronak.png)
endforeach()
add_custom_command(
  OUTPUT ${GRONAK_ICONS}
  COMMAND gronak_icons ${GRONAK_INSTALL_STAGE}/icons
  DEPENDS gronak_icons
  COMMENT "Drawing the icons"
  VERBATIM)

add_custom_target(gronak_install_files ALL DEPENDS ${GRONAK_GZIPPED} ${GRONAK_ICONS})

install(TARGETS gronak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module where gronak looks for it, PREFIX/lib/gronak, whatever the
# libdir: it is the game's own, loaded by no one else. Not executable, as
# Debian wants a shared object.
if(TARGET gronak_window_module)
  install(TARGETS gronak_window_module LIBRARY DESTINATION lib/gronak
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
if(TARGET gronak_online_module)
  install(TARGETS gronak_online_module LIBRARY DESTINATION lib/gronak
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${GRONAK_INSTALL_STAGE}/gronak.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${GRONAK_DATA}/${GRONAK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GRONAK_DATA}/${GRONAK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GRONAK_DATA}/gronak.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gronak)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${GRONAK_DATA}/copyright ${GRONAK_INSTALL_STAGE}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

foreach(size ${GRONAK_ICON_SIZES})
  install(FILES ${GRONAK_INSTALL_STAGE}/icons/${size}x${size}/gronak.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${GRONAK_INSTALL_STAGE}/icons/scalable/gronak.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The libretro core where Debian's RetroArch looks for cores, its info file
# where it looks for theirs; its own copyright and changelog, as every
# package has.
if(TARGET gronak_libretro)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(GRONAK_LIBRETRO_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/libretro)
  else()
    set(GRONAK_LIBRETRO_DIR lib/libretro)
  endif()
  install(TARGETS gronak_libretro LIBRARY DESTINATION ${GRONAK_LIBRETRO_DIR} COMPONENT libretro
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${GRONAK_DATA}/gronak_libretro.info DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info COMPONENT libretro)
  install(FILES ${GRONAK_DATA}/copyright ${GRONAK_INSTALL_STAGE}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libretro-gronak COMPONENT libretro)
  configure_file(${GRONAK_DATA}/libretro-gronak.lintian-overrides.in ${GRONAK_INSTALL_STAGE}/libretro-gronak @ONLY)
  install(FILES ${GRONAK_INSTALL_STAGE}/libretro-gronak DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT libretro)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PackageTests.cmake)
