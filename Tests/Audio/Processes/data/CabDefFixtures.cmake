# The cabinet convolver tests' node definitions, compiled at build time and linked into
# audio_tests as lumo_test_description_cabdefs (included from Tests/CMakeLists.txt).
if(TARGET audio_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_cabdefs.bin)
  lumo_compile_description(audio_tests ${CMAKE_CURRENT_LIST_DIR}/cabdefs.xml ${compiled})
  lumo_embed_resource(audio_tests ${compiled} lumo_test_description_cabdefs)
  # The tests build their impulse files with the wave file tests' builders.
  target_include_directories(audio_tests PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Other)
endif()
