# Test and benchmark sources are mostly GoogleTest, Google Benchmark and framework headers:
# compiled eight to a translation unit, each header is parsed once per eight sources. File-local
# names live in anonymous namespaces and must differ between the sources of one executable (name
# them after the file's subject); the position name of LUMO_SOURCE_FILE gets a namespace of its
# own per source.
include_guard(GLOBAL)

function(lumo_unity_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
    UNITY_BUILD_UNIQUE_ID LUMO_UNITY_ID)
  # GCC takes an included source for a header, and warns of a class whose base lies in the
  # source's anonymous namespace: in a source of its own that is no fault.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endfunction()
