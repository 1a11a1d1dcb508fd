# The 25 pictures of the intro are drawn by our own generator when the game
# is built; QEV_PICTURES_CPP names the source file it writes, which joins the
# game as one more source. Shared by the native and the page's builds.
file(GLOB QEV_GENERATOR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shell/qevmovie/generator/*.cpp)
add_executable(qev_generator ${QEV_GENERATOR_SOURCES})
target_include_directories(qev_generator PRIVATE ${PROJECT_SOURCE_DIR})
set(QEV_PICTURES_CPP ${CMAKE_BINARY_DIR}/generated/qev_pictures.cpp)
add_custom_command(
  OUTPUT ${QEV_PICTURES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND qev_generator ${QEV_PICTURES_CPP}
  DEPENDS qev_generator
  COMMENT "Drawing the intro's logo pictures"
  VERBATIM)
