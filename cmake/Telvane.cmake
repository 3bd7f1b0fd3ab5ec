# telvane_test(NAME src... LIBS lib...)
# One GoogleTest executable; every TEST in it becomes a CTest test that runs
# on Qt's offscreen platform.
function(telvane_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${TELVANE_SOURCE_ROOT})
  # Where a test finds the source tree and the built programs and libraries.
  # Compiled in rather than passed through the environment, because test
  # discovery splits an environment list at its semicolons.
  target_compile_definitions(${name} PRIVATE
    TELVANE_SOURCE_DIR="${TELVANE_SOURCE_ROOT}" TELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# telvane_library(NAME src...)
# One of the six system libraries: a shared library that links the runtime
# only and registers its objects through its entry point.
function(telvane_library name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PUBLIC telvane_runtime)
  target_include_directories(${name} PUBLIC ${TELVANE_SOURCE_ROOT})
endfunction()
