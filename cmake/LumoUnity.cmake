# Sources are compiled several to a translation unit: most of a unit's cost is the same in every
# one (the framework's, GoogleTest's and Google Benchmark's headers parsed, their inline functions
# and templates instantiated and emitted), so it is paid once per batch. Libraries and benchmarks
# batch eight sources; test executables batch LUMO_TEST_UNITY_BATCH_SIZE (32): thirty-two test
# sources to a unit compile in half the time of eight to a unit. File-local names live in
# anonymous namespaces and must differ between the sources of one test executable (name them
# after the file's subject); the position name of LUMO_SOURCE_FILE gets a namespace of its own
# per source.
include_guard(GLOBAL)

set(LUMO_TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Test sources compiled to one translation unit")

# lumo_unity_sources(<target> [BATCH <sources per unit>])
function(lumo_unity_sources target)
  cmake_parse_arguments(U "" "BATCH" "" ${ARGN})
  if(NOT U_BATCH)
    set(U_BATCH 8)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${U_BATCH}
    UNITY_BUILD_UNIQUE_ID LUMO_UNITY_ID)
  # GCC takes an included source for a header, and warns of a class whose base lies in the
  # source's anonymous namespace: in a source of its own that is no fault.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()
