# virella_test(name SOURCES... LIBS...): one GoogleTest program per folder, registered with CTest.
function(virella_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  virella_warnings(${name})
  if(VIRELLA_SANITIZE)
    # Tests compare fields of the byte-packed file records through GoogleTest's macros, which
    # take references; the code under test stays checked for alignment.
    target_compile_options(${name} PRIVATE -fno-sanitize=alignment)
  endif()
  # Tests find the build's programs and the sources through these; drivers through the
  # environment, as the programs themselves do.
  target_compile_definitions(${name} PRIVATE VIRELLA_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VIRELLA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VIRELLA_DRIVER_DIR=${VIRELLA_DRIVER_DIR}")
endfunction()
