# Compiles the description fixtures of the loader tests at build time and links each into
# core_tests as lumo_test_description_<name> (included from Tests/CMakeLists.txt, whose
# directory makes core_tests).
if(TARGET core_tests AND TARGET lumo-xmlc)
  foreach(fixture tree rules templates)
    set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_${fixture}.bin)
    lumo_compile_description(core_tests ${CMAKE_CURRENT_LIST_DIR}/${fixture}.xml ${compiled})
    lumo_embed_resource(core_tests ${compiled} lumo_test_description_${fixture})
  endforeach()
endif()
