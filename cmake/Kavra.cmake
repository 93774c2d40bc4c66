# Shared build helpers for every area.
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Threads REQUIRED)

# Tests labelled "sanitize" also build and run in the ASan/UBSan configuration;
# "tsan" ones in the ThreadSanitizer configuration.
add_custom_target(kavra_sanitize_tests)
add_custom_target(kavra_tsan_tests)

# kavra_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                [WORKING_DIRECTORY <dir>] [TIMEOUT <seconds>])
# Builds one GoogleTest program and registers each of its tests with CTest.
function(kavra_add_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # gtest_discover_tests loses every label after the first, so the labels
  # are joined into one ("unit+sanitize+tsan"); ctest -L takes a regular
  # expression, so "ctest -L sanitize" still selects them.
  set(labels unit ${T_LABELS})
  list(JOIN labels "+" labels)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
  if("sanitize" IN_LIST T_LABELS)
    add_dependencies(kavra_sanitize_tests ${name})
  endif()
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(kavra_tsan_tests ${name})
  endif()
endfunction()

# kavra_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(kavra_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KAVRA_BENCHMARKS ${name})
endfunction()
