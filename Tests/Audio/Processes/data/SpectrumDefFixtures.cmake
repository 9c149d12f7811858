# The spectrum analyser tests' node definitions, compiled at build time and linked into audio_tests
# as lumo_test_description_spectrumdefs (included from Tests/CMakeLists.txt).
if(TARGET audio_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_spectrumdefs.bin)
  lumo_compile_description(audio_tests ${CMAKE_CURRENT_LIST_DIR}/spectrumdefs.xml ${compiled})
  lumo_embed_resource(audio_tests ${compiled} lumo_test_description_spectrumdefs)
endif()
