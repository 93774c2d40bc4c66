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

# kavra_add_area(<name>
#   [RECURSE]                        sources in sub-folders too (tests/ left out)
#   [LINKS <targets...>]             public links of the library
#   [PRIVATE_LINKS <targets...>]
#   [TEST_SOURCES <files...>]        extra sources of the test program
#   [TEST_LIBS <targets...>]         extra links of both test programs
#   [TEST_LABELS <labels...>]        e.g. sanitize tsan
#   [TEST_DEFINITIONS <defs...>]     compile definitions of both test programs
#   [TEST_DEPENDS <targets...>]      targets both test programs need built first
#   [GL_TEST_SOURCES <files...>]     extra sources of the GL test program
#   [GL_TEST_LIBS <targets...>])
# One engine area in the current directory: the static library kavra_<name>
# from the directory's .cpp files, and its test programs from tests/*.cpp:
# <name>_tests for the files without "GL" in their name, <name>_gl_tests
# (label gl) for the others, which get their OpenGL ES context from
# kavra_gl_test_support (tests/support). Anything special
# (more libraries, tools, fixtures, test programs of sub-folders) follows the
# call in the area's own CMakeLists.txt.
function(kavra_add_area name)
  cmake_parse_arguments(A "RECURSE" ""
    "LINKS;PRIVATE_LINKS;TEST_SOURCES;TEST_LIBS;TEST_LABELS;TEST_DEFINITIONS;TEST_DEPENDS;GL_TEST_SOURCES;GL_TEST_LIBS"
    ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "^${dir}/(.*/)?tests/")
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  set(lib kavra_${name})
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})

  file(GLOB gl_tests CONFIGURE_DEPENDS ${dir}/tests/*GL*.cpp)
  file(GLOB cpu_tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(gl_tests)
    list(REMOVE_ITEM cpu_tests ${gl_tests})
  endif()
  set(programs)
  if(cpu_tests)
    kavra_add_test(${name}_tests
      SOURCES ${cpu_tests} ${A_TEST_SOURCES}
      LIBS ${lib} ${A_TEST_LIBS}
      LABELS ${A_TEST_LABELS})
    list(APPEND programs ${name}_tests)
  endif()
  if(gl_tests)
    kavra_add_test(${name}_gl_tests
      SOURCES ${gl_tests} ${A_GL_TEST_SOURCES}
      LIBS ${lib} ${A_TEST_LIBS} ${A_GL_TEST_LIBS} kavra_gl_test_support ${CMAKE_DL_LIBS}
      LABELS gl
      TIMEOUT 300)
    list(APPEND programs ${name}_gl_tests)
  endif()
  foreach(program ${programs})
    if(A_TEST_DEFINITIONS)
      target_compile_definitions(${program} PRIVATE ${A_TEST_DEFINITIONS})
    endif()
    if(A_TEST_DEPENDS)
      add_dependencies(${program} ${A_TEST_DEPENDS})
    endif()
  endforeach()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/KavraManaged.cmake)
# kavra_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [SEEDS <dirs...>])
# A libFuzzer program, built only with -DKAVRA_FUZZ=ON under clang. Its seed
# folders are listed in <build>/fuzz-targets.txt for scripts/test.sh, which
# runs every program briefly; the seeds are only read, never written.
add_custom_target(kavra_fuzz_targets)
function(kavra_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT KAVRA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kavra_fuzz_targets ${name})
  list(JOIN F_SEEDS "|" seeds)
  set_property(GLOBAL APPEND PROPERTY KAVRA_FUZZERS "${name}|$<TARGET_FILE:${name}>|${seeds}")
endfunction()

# Writes <build>/fuzz-targets.txt: one line per fuzz program,
# "name|program|seed folder|seed folder...".
function(kavra_write_fuzz_manifest)
  get_property(fuzzers GLOBAL PROPERTY KAVRA_FUZZERS)
  list(JOIN fuzzers "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()

# kavra_all_directories(<out>): the source root and every directory below it
# that the build added.
function(kavra_all_directories out)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(all)
  while(dirs)
    list(POP_FRONT dirs dir)
    list(APPEND all ${dir})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# In the sanitizer builds every program carries the project's leak
# suppressions (cmake/lsan-suppressions.txt), so the ASan-built player and
# tools run by hand report the engine's leaks, not the libraries' own.
function(kavra_add_sanitizer_defaults)
  if(NOT KAVRA_SANITIZE)
    return()
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt)
  file(STRINGS ${list_file} lines REGEX "^[a-z_]+:")
  list(JOIN lines "\\n" KAVRA_LSAN_SUPPRESSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp.in ${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  add_library(kavra_sanitizer_defaults OBJECT ${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp)
  kavra_all_directories(dirs)
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${t} PRIVATE kavra_sanitizer_defaults)
      endif()
    endforeach()
  endforeach()
endfunction()

# Jumbo builds (-DKAVRA_JUMBO=ON): each target's C++ sources are compiled in
# batches of 16, one generated file including the batch's sources. The sources
# listed in cmake/jumbo-exclusions.txt are compiled on their own, and the
# targets in KAVRA_JUMBO_OFF_TARGETS (set by scripts/test.sh when a batch of
# theirs failed) source by source.
function(kavra_apply_jumbo_batches)
  if(NOT KAVRA_JUMBO)
    return()
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/cmake/jumbo-exclusions.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} patterns REGEX "^[^#]")
  set(excluded)
  foreach(pattern ${patterns})
    file(GLOB matches ${PROJECT_SOURCE_DIR}/${pattern})
    list(APPEND excluded ${matches})
  endforeach()
  kavra_all_directories(all_dirs)
  # A source is either included by a batch of every target that lists it or
  # compiled on its own everywhere: the sources of targets built source by
  # source are kept out of every batch.
  foreach(t ${KAVRA_JUMBO_OFF_TARGETS})
    if(TARGET ${t})
      get_target_property(sources ${t} SOURCES)
      get_target_property(dir ${t} SOURCE_DIR)
      foreach(src ${sources})
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        list(APPEND excluded ${path})
      endforeach()
    endif()
  endforeach()
  foreach(dir ${all_dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR t IN_LIST KAVRA_JUMBO_OFF_TARGETS)
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      set(batched)
      foreach(src ${sources})
        if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        if(EXISTS ${path} AND NOT path IN_LIST excluded)
          list(APPEND batched ${path})
        endif()
      endforeach()
      if(NOT batched)
        continue()
      endif()
      list(GET batched -1 last)
      set(index 0)
      set(n 0)
      set(text "")
      foreach(path ${batched})
        string(APPEND text "#include \"${path}\"\n")
        math(EXPR index "${index} + 1")
        if(index EQUAL 16 OR path STREQUAL last)
          set(batch ${CMAKE_BINARY_DIR}/jumbo/${t}-jumbo-${n}.cpp)
          # Rewritten only when it changes, so a configure rebuilds nothing.
          file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
          target_sources(${t} PRIVATE ${batch})
          math(EXPR n "${n} + 1")
          set(index 0)
          set(text "")
        endif()
      endforeach()
      set_source_files_properties(${batched} DIRECTORY ${dir} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
  endforeach()
endfunction()
