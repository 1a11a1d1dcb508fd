# Debian's build flags, as dpkg-buildflags gives them with every hardening
# feature (fortified functions, stack protector, read-only relocations bound
# at start-up), in the tree that `make package` makes the .deb from: the
# RelWithDebInfo build. The sanitizers' and the fuzzers' trees, and a machine
# without dpkg, keep the compiler's own defaults.
find_program(GRONAK_DPKG_BUILDFLAGS dpkg-buildflags)
set(default OFF)
if(GRONAK_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT GRONAK_SANITIZE AND NOT GRONAK_FUZZ)
  set(default ON)
endif()
option(GRONAK_DEBIAN_FLAGS "Compile and link with Debian's hardened build flags (dpkg-buildflags)" ${default})
unset(default)

if(GRONAK_DEBIAN_FLAGS)
  if(NOT GRONAK_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "GRONAK_DEBIAN_FLAGS needs dpkg-buildflags (the dpkg-dev package)")
  endif()
  set(GRONAK_DEBIAN_BUILD_FLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, so that the file paths it maps come out
    # relative to the sources.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${GRONAK_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND GRONAK_DEBIAN_BUILD_FLAGS ${flags})
  endforeach()
  message(STATUS "Debian's build flags: ${GRONAK_DEBIAN_BUILD_FLAGS}")
endif()
