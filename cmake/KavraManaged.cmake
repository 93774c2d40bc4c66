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

