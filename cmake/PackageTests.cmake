# Tests of the installed game and of the package, run by `make test` in the
# plain tree: packaging is the same under the sanitizers, and a .deb of
# instrumented code is nothing anyone installs.
if(GRONAK_SANITIZE)
  return()
endif()

set(dir ${PROJECT_SOURCE_DIR}/tests/package)
add_test(NAME package.install COMMAND bash ${dir}/install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(package.install PROPERTIES TIMEOUT 120)
