# telvane_test(NAME src... LIBS lib...)
# One GoogleTest executable; every TEST in it becomes a CTest test that runs
# on Qt's offscreen platform, with its files in a folder of its run's own.
function(telvane_test name)
  cmake_parse_arguments(T "SERVER" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} telvane_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${TELVANE_SOURCE_ROOT})
  # Where a test finds the source tree and the built programs and libraries.
  # Compiled in rather than passed through the environment, because test
  # discovery splits an environment list at its semicolons.
  target_compile_definitions(${name} PRIVATE
    TELVANE_SOURCE_DIR="${TELVANE_SOURCE_ROOT}" TELVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # SERVER: the test has cases on the throwaway database server of the run.
  set(fixture "")
  if(T_SERVER)
    set(fixture FIXTURES_REQUIRED telvane_pg_server)
    target_compile_definitions(${name} PRIVATE
      TELVANE_PG_STATE="${CMAKE_BINARY_DIR}/pg_test_server")
    if(TARGET PostgreSQL::PostgreSQL)
      target_link_libraries(${name} PRIVATE PostgreSQL::PostgreSQL)
      target_compile_definitions(${name} PRIVATE TELVANE_TEST_LIBPQ)
    endif()
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${fixture}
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
