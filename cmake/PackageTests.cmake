# Tests of the installed game and of the package, run by `make test` in the
# plain tree: packaging is the same under the sanitizers, and a .deb of
# instrumented code is nothing anyone installs.
if(GRONAK_SANITIZE)
  return()
endif()

set(dir ${PROJECT_SOURCE_DIR}/tests/package)
set(bin $<TARGET_FILE:gronak>)
# The package tests share one .deb, built once into the build tree.
set(deb_dir ${PROJECT_BINARY_DIR}/package-test)
set(deb ${deb_dir}/gronak_${PROJECT_VERSION}_${CMAKE_SYSTEM_PROCESSOR}.deb)
find_program(GRONAK_DPKG dpkg)
if(GRONAK_DPKG)
  execute_process(COMMAND ${GRONAK_DPKG} --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(deb ${deb_dir}/gronak_${PROJECT_VERSION}_${arch}.deb)
endif()

add_test(NAME package.install COMMAND bash ${dir}/install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME package.man COMMAND bash ${dir}/man.sh ${bin})
add_test(NAME package.desktop COMMAND bash ${dir}/desktop.sh ${bin} ${PROJECT_VERSION})
add_test(NAME package.completion COMMAND bash ${dir}/completion.sh ${bin})
add_test(NAME package.deb COMMAND bash ${dir}/deb.sh ${PROJECT_BINARY_DIR} ${deb_dir} ${PROJECT_VERSION})
add_test(NAME package.deb_contents COMMAND bash ${dir}/deb_contents.sh ${deb} ${PROJECT_VERSION})
add_test(NAME package.lintian COMMAND bash ${dir}/lintian.sh ${deb})
add_test(NAME package.hardening COMMAND bash ${dir}/hardening.sh ${deb})
add_test(NAME package.dpkg_install COMMAND bash ${dir}/dpkg_install.sh ${deb} ${PROJECT_VERSION})
# The second package, the libretro core's.
string(REPLACE "/gronak_" "/libretro-gronak_" libretro_deb ${deb})
add_test(NAME package.libretro_deb COMMAND bash ${dir}/libretro_deb.sh ${libretro_deb} ${PROJECT_VERSION})
add_test(NAME package.libretro_lintian COMMAND bash ${dir}/lintian.sh ${libretro_deb})
set_tests_properties(package.install package.man package.desktop package.completion
                     package.deb package.deb_contents package.lintian package.hardening package.dpkg_install
                     package.libretro_deb package.libretro_lintian
                     PROPERTIES TIMEOUT 300 LABELS package ENVIRONMENT GRONAK_HAS_WINDOW=${GRONAK_HAS_WINDOW})
set_tests_properties(package.deb PROPERTIES FIXTURES_SETUP gronak_deb)
set_tests_properties(package.deb_contents package.lintian package.hardening package.dpkg_install
                     package.libretro_deb package.libretro_lintian PROPERTIES FIXTURES_REQUIRED gronak_deb)
set_tests_properties(package.dpkg_install PROPERTIES SKIP_RETURN_CODE 77)
