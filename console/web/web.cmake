# The web page, built by emcmake: the same game with the page's front end and
# entry, into ${CMAKE_BINARY_DIR}/site (index.html, the page's files, the JS
# and the .wasm). Included by the root CMakeLists.txt instead of the native
# build, which this configuration never sees.
set(GRONAK_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The game's sources, less the terminal, the PNG and GIF writers (libpng,
# giflib: the page has its own GIF encoder) and the native entries.
file(GLOB GRONAK_WEB_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/console/*.cpp ${PROJECT_SOURCE_DIR}/console/headless/*.cpp
  ${PROJECT_SOURCE_DIR}/console/recording/*.cpp ${PROJECT_SOURCE_DIR}/console/pictures/*.cpp
  ${PROJECT_SOURCE_DIR}/console/language/*.cpp ${PROJECT_SOURCE_DIR}/console/web/*.cpp
  ${PROJECT_SOURCE_DIR}/shell/*.cpp ${PROJECT_SOURCE_DIR}/shell/qevmovie/*.cpp ${PROJECT_SOURCE_DIR}/shell/netplay/*.cpp
  ${PROJECT_SOURCE_DIR}/fight/*.cpp)
# The meeting's messages and codes (the command line reads a code with them);
# online matches' native flow is the program's, not the page's.
list(APPEND GRONAK_WEB_SOURCES ${PROJECT_SOURCE_DIR}/console/netplay/meeting.cpp)
list(FILTER GRONAK_WEB_SOURCES EXCLUDE REGEX "shell/netplay/online\\.cpp$")
# The native files of a kept game too: the page keeps it in its own storage,
# and a file system in the page would cost it 50 kB of JavaScript.
list(FILTER GRONAK_WEB_SOURCES EXCLUDE REGEX "console/pictures/png\\.cpp$|console/pictures/gif_file\\.cpp$|console/recording/state_store\\.cpp$|shell/entry[^/]*\\.cpp$")
# The build-time program that writes the page's catalogues.
list(FILTER GRONAK_WEB_SOURCES EXCLUDE REGEX "console/web/catalogue_js\\.cpp$")
list(APPEND GRONAK_WEB_SOURCES ${PROJECT_SOURCE_DIR}/shell/entry_web.cpp)

# Build-time programs run under node, writing straight to the build tree.
function(gronak_node_tool target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
  # node 20's fetch cannot read the .wasm from a path: the old loader can.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "node;--no-experimental-fetch")
endfunction()

# The intro's pictures, drawn by the same generator as the native build's.
include(${PROJECT_SOURCE_DIR}/cmake/QevPictures.cmake)
gronak_node_tool(qev_generator)

# Exceptions carry a new game (a recording to play) and a playback's end out
# of the game's waits.
set(GRONAK_WEB_FLAGS -fexceptions)
# The network match's link and packets, and the parts of the game's side of
# it that never wait, left out of the code that Asyncify instruments for
# unwinding to the browser, which would double it. None of them calls
# anything that waits (a pause, a key read).
set(GRONAK_WEB_NOT_ASYNC "-sASYNCIFY_REMOVE=[\"netplay::Link::*\",\"netplay::parse*\",\"netplay::(anonymous.namespace)::*\",\"console::web::PageTransport::*\",\"netplay::Match::service()\",\"netplay::Match::check_rollback*\",\"netplay::Match::end_silence()\",\"netplay::Match::press*\",\"netplay::Match::poll*\",\"netplay::Match::take_code*\",\"netplay::Match::show_lines*\",\"netplay::Match::meeting_rows*\"]")
add_executable(gronak_web ${GRONAK_WEB_SOURCES} ${QEV_PICTURES_CPP})
target_include_directories(gronak_web PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(gronak_web PRIVATE ${GRONAK_WEB_FLAGS} -Os)
target_compile_definitions(gronak_web PRIVATE GRONAK_VERSION="${PROJECT_VERSION}")
target_link_options(gronak_web PRIVATE ${GRONAK_WEB_FLAGS} -Os
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 ${GRONAK_WEB_NOT_ASYNC}
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createGronak -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_gronak_recording,_gronak_play,_gronak_max_recording_bytes,_gronak_keep_now,_gronak_continue_kept,_gronak_language,_gronak_new_games_versus,_gronak_net,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=callMain,UTF8ToString)
set_target_properties(gronak_web PROPERTIES OUTPUT_NAME gronak SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${GRONAK_SITE_DIR})

# The icons of the manifest and the tab: the package's, drawn by the native
# build's gronak_icons (make web runs it first).
set(GRONAK_WEB_ICONS "" CACHE PATH "Where gronak_icons drew its NxN/gronak.png icons")
if(NOT EXISTS "${GRONAK_WEB_ICONS}/scalable/gronak.svg")
  message(FATAL_ERROR "no icons in GRONAK_WEB_ICONS='${GRONAK_WEB_ICONS}': build the page with make web, which draws them")
endif()
set(GRONAK_SITE_ICONS)
foreach(pair "16x16/gronak.png;icon-16.png" "32x32/gronak.png;icon-32.png" "128x128/gronak.png;icon-128.png"
             "256x256/gronak.png;icon-256.png" "scalable/gronak.svg;icon.svg")
  list(GET pair 0 drawn)
  list(GET pair 1 icon)
  add_custom_command(OUTPUT ${GRONAK_SITE_DIR}/${icon}
    COMMAND ${CMAKE_COMMAND} -E copy ${GRONAK_WEB_ICONS}/${drawn} ${GRONAK_SITE_DIR}/${icon}
    DEPENDS ${GRONAK_WEB_ICONS}/${drawn} VERBATIM)
  list(APPEND GRONAK_SITE_ICONS ${GRONAK_SITE_DIR}/${icon})
endforeach()
add_custom_target(gronak_site_icons ALL DEPENDS ${GRONAK_SITE_ICONS})

# The catalogues (cmake/Translations.cmake), compiled as for the native
# build and written into the site as one module, catalogue.js, for the
# page's own texts; the page hands the game its language's.
include(${PROJECT_SOURCE_DIR}/cmake/Translations.cmake)
target_compile_definitions(gronak_web PRIVATE GRONAK_LANGUAGES="${GRONAK_LANGUAGES}")
gronak_compile_catalogues(${CMAKE_BINARY_DIR}/locale GRONAK_WEB_CATALOGUES)
add_executable(catalogue_js ${PROJECT_SOURCE_DIR}/console/web/catalogue_js.cpp ${PROJECT_SOURCE_DIR}/console/language/catalogue.cpp)
target_include_directories(catalogue_js PRIVATE ${PROJECT_SOURCE_DIR})
gronak_node_tool(catalogue_js)
set(GRONAK_CATALOGUE_ARGS)
foreach(lang IN LISTS GRONAK_LINGUAS)
  list(APPEND GRONAK_CATALOGUE_ARGS ${lang}=${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/gronak.mo)
endforeach()
add_custom_command(OUTPUT ${GRONAK_SITE_DIR}/catalogue.js
  COMMAND catalogue_js ${GRONAK_SITE_DIR}/catalogue.js ${GRONAK_CATALOGUE_ARGS}
  DEPENDS catalogue_js ${GRONAK_WEB_CATALOGUES}
  COMMENT "Writing the page's catalogues"
  VERBATIM)
add_custom_target(gronak_site_catalogues ALL DEPENDS ${GRONAK_SITE_DIR}/catalogue.js)

# The page's GIF encoder: omggif from npm (make web installs it), made an
# ES module of the site by naming what it defines.
set(GRONAK_OMGGIF ${PROJECT_SOURCE_DIR}/node_modules/omggif/omggif.js)
if(NOT EXISTS "${GRONAK_OMGGIF}")
  message(FATAL_ERROR "no ${GRONAK_OMGGIF}: build the page with make web, which installs it (npm ci)")
endif()
add_custom_command(OUTPUT ${GRONAK_SITE_DIR}/omggif.js
  COMMAND ${CMAKE_COMMAND} -DIN=${GRONAK_OMGGIF} -DOUT=${GRONAK_SITE_DIR}/omggif.js
          -P ${PROJECT_SOURCE_DIR}/console/web/es_module.cmake
  DEPENDS ${GRONAK_OMGGIF} ${PROJECT_SOURCE_DIR}/console/web/es_module.cmake VERBATIM)
add_custom_target(gronak_site_omggif ALL DEPENDS ${GRONAK_SITE_DIR}/omggif.js)

# The page's own files, copied as they are; index.html with the language
# switch's keys, one for each language (the game's own French, then
# po/LINGUAS'), there from the first paint, so that nothing moves when the
# page's script starts.
set(GRONAK_LANGUAGE_KEYS "")
foreach(lang IN ITEMS fr ${GRONAK_LINGUAS})
  string(TOUPPER ${lang} label)
  string(APPEND GRONAK_LANGUAGE_KEYS "<button type=\"button\" lang=\"${lang}\">${label}</button>")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/web/index.html ${GRONAK_SITE_DIR}/index.html @ONLY)
foreach(file page.css page.js language.js store.js tabs.js texts.js gif.js versus.js net.js sw.js manifest.webmanifest)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${GRONAK_SITE_DIR}/${file} COPYONLY)
endforeach()

# The network match's rollback at the end of a 3-bout match, as the page
# runs it (make bench-web): the page's game, flags and all, under a bench
# of its own instead of the page's entry, in a page of its own.
set(GRONAK_BENCH_SOURCES ${GRONAK_WEB_SOURCES})
list(FILTER GRONAK_BENCH_SOURCES EXCLUDE REGEX "shell/entry_web\\.cpp$")
add_executable(gronak_netplay_bench_web EXCLUDE_FROM_ALL ${GRONAK_BENCH_SOURCES} ${QEV_PICTURES_CPP}
  ${PROJECT_SOURCE_DIR}/bench/netplay_bench.cpp)
target_include_directories(gronak_netplay_bench_web PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(gronak_netplay_bench_web PRIVATE GRONAK_LANGUAGES="${GRONAK_LANGUAGES}")
target_compile_options(gronak_netplay_bench_web PRIVATE ${GRONAK_WEB_FLAGS} -Os)
target_link_options(gronak_netplay_bench_web PRIVATE ${GRONAK_WEB_FLAGS} -Os -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384
  ${GRONAK_WEB_NOT_ASYNC}
  -sENVIRONMENT=web -sINITIAL_MEMORY=33554432)
set_target_properties(gronak_netplay_bench_web PROPERTIES OUTPUT_NAME netplay_bench SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
file(WRITE ${CMAKE_BINARY_DIR}/bench/index.html
  "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>GRONAK netplay bench</title><link rel=\"icon\" href=\"data:,\"></head>"
  "<body><script src=\"netplay_bench.js\"></script></body></html>\n")
