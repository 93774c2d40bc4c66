# Managed (C#) assemblies, compiled with mcs. Included by cmake/Kavra.cmake, so
# every area can build its own assemblies.
find_program(KAVRA_MCS mcs REQUIRED)

set(KAVRA_MANAGED_DIR ${CMAKE_BINARY_DIR}/Data/Managed CACHE INTERNAL "Folder of the built managed assemblies")

# kavra_add_managed_assembly(<target> OUTPUT <file.dll> SOURCES <files...>
#                            [REFERENCES <dll paths...>] [DEPENDS <targets...>])
# Compiles one C# library with mcs; the target is part of "all".
function(kavra_add_managed_assembly target)
  cmake_parse_arguments(A "" "OUTPUT" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  set(refs)
  foreach(r ${A_REFERENCES})
    list(APPEND refs "-r:${r}")
  endforeach()
  get_filename_component(out_dir ${A_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${KAVRA_MCS} -nologo -target:library -optimize+ -debug+ -nowarn:169,414,649
            -out:${A_OUTPUT} ${refs} ${A_SOURCES}
    DEPENDS ${A_SOURCES} ${A_REFERENCES} ${A_DEPENDS}
    COMMENT "Compiling managed assembly ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${A_OUTPUT})
endfunction()


# kavra_copy_managed_assembly(<dll> <folder> [DEPENDS <targets...>])
# Copies a built assembly and its debug symbols into another data folder's
# "Managed"; <folder>/<name of dll> is the command's output, for a target of
# the calling directory to depend on.
function(kavra_copy_managed_assembly dll folder)
  cmake_parse_arguments(C "" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${dll} NAME)
  add_custom_command(
    OUTPUT ${folder}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${dll}.mdb ${folder}/
    DEPENDS ${dll} ${C_DEPENDS}
    VERBATIM)
endfunction()

# Managed tests: NUnit 2.6 (Debian's libnunit-cil-dev and nunit-console) run in
# process against the real engine by kavra_monotest (tests/monotest).
set(KAVRA_MONOTEST_DATA ${CMAKE_BINARY_DIR}/TestData/MonoTest/Data CACHE INTERNAL "Data folder of the managed tests")
find_file(KAVRA_NUNIT_FRAMEWORK nunit.framework.dll PATHS /usr/lib/cli/nunit.framework-2.6.3 NO_DEFAULT_PATH)

# kavra_add_managed_test(<name> <C# files or globs...> [REFERENCES <dll paths...>])
# Builds <name>.dll against KavraEngine.dll, KavraTestSupport.dll and
# nunit.framework.dll into the managed tests' data folder, and registers one
# CTest test <name> that runs all of it through kavra_monotest. Relative
# paths are taken from the calling directory.
function(kavra_add_managed_test name)
  cmake_parse_arguments(T "" "" "REFERENCES" ${ARGN})
  if(KAVRA_SANITIZE OR KAVRA_TSAN OR NOT KAVRA_NUNIT_FRAMEWORK)
    return()
  endif()
  set(sources)
  foreach(pattern ${T_UNPARSED_ARGUMENTS})
    if(NOT IS_ABSOLUTE ${pattern})
      set(pattern ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${pattern})
    list(APPEND sources ${found})
  endforeach()
  set(dll ${KAVRA_MONOTEST_DATA}/Managed/${name}.dll)
  kavra_add_managed_assembly(${name}_assembly
    OUTPUT ${dll}
    SOURCES ${sources}
    REFERENCES ${KAVRA_MONOTEST_DATA}/Managed/KavraEngine.dll ${KAVRA_MONOTEST_DATA}/Managed/KavraTestSupport.dll
               ${KAVRA_NUNIT_FRAMEWORK} ${T_REFERENCES}
    DEPENDS kavra_monotest_data)
  set(work ${CMAKE_BINARY_DIR}/TestData/MonoTest)
  add_test(NAME ${name}
    COMMAND kavra_monotest --data ${KAVRA_MONOTEST_DATA} --app-home ${work}/home/${name} --xml ${work}/results/${name}.xml
            ${dll})
  set_tests_properties(${name} PROPERTIES LABELS "unit;gl;managed" TIMEOUT 300)
endfunction()
