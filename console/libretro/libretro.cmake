# The libretro core, gronak_libretro.so: the game over the libretro front end
# (console/libretro/) and its entry (shell/entry_libretro.cpp), against the
# libretro API header of Debian's retroarch-dev. Its catalogues are built in.
find_file(GRONAK_LIBRETRO_H libretro-common/libretro.h REQUIRED)
get_filename_component(GRONAK_LIBRETRO_INCLUDE ${GRONAK_LIBRETRO_H} DIRECTORY)
get_filename_component(GRONAK_LIBRETRO_INCLUDE ${GRONAK_LIBRETRO_INCLUDE} DIRECTORY)

set(GRONAK_EMBEDDED_CATALOGUES ${CMAKE_BINARY_DIR}/libretro/embedded_catalogues.cpp)
add_custom_command(OUTPUT ${GRONAK_EMBEDDED_CATALOGUES}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${GRONAK_EMBEDDED_CATALOGUES} "-DLANGUAGES=${GRONAK_LINGUAS}"
          -DDIR=${CMAKE_BINARY_DIR}/locale -P ${CMAKE_CURRENT_LIST_DIR}/embed_catalogues.cmake
  DEPENDS ${GRONAK_CATALOGUES} ${CMAKE_CURRENT_LIST_DIR}/embed_catalogues.cmake
  COMMENT "Building the catalogues into the libretro core"
  VERBATIM)

# The front end alone, which the core's tests also drive.
file(GLOB GRONAK_LIBRETRO_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(gronak_libretro_frontend STATIC ${GRONAK_LIBRETRO_SOURCES})
target_include_directories(gronak_libretro_frontend PUBLIC ${GRONAK_LIBRETRO_INCLUDE})
target_link_libraries(gronak_libretro_frontend PUBLIC gronak_core)
set_target_properties(gronak_core gronak_libretro_frontend PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The fuzzers' tree (clang, libFuzzer's instrumentation) fuzzes the state
# reader through the front end alone: no module, whose every symbol must
# resolve.
if(GRONAK_FUZZ)
  return()
endif()
add_library(gronak_libretro MODULE ${PROJECT_SOURCE_DIR}/shell/entry_libretro.cpp ${GRONAK_EMBEDDED_CATALOGUES})
target_link_libraries(gronak_libretro PRIVATE gronak_libretro_frontend)
target_compile_definitions(gronak_libretro PRIVATE GRONAK_VERSION="${PROJECT_VERSION}")
# Only the libretro functions are exported; every library it needs is named.
target_link_options(gronak_libretro PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map)
set_property(TARGET gronak_libretro APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/exports.map)
set_target_properties(gronak_libretro PROPERTIES
  PREFIX "" OUTPUT_NAME gronak_libretro CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
