# Compiles the process definition fixture at build time and links it into audio_tests as
# lumo_test_description_processdefs (included from Tests/CMakeLists.txt).
if(TARGET audio_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_processdefs.bin)
  lumo_compile_description(audio_tests ${CMAKE_CURRENT_LIST_DIR}/processdefs.xml ${compiled})
  lumo_embed_resource(audio_tests ${compiled} lumo_test_description_processdefs)
endif()
# The terminal node tests' module definitions, as lumo_test_description_terminaldefs.
if(TARGET audio_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_terminaldefs.bin)
  lumo_compile_description(audio_tests ${CMAKE_CURRENT_LIST_DIR}/terminaldefs.xml ${compiled})
  lumo_embed_resource(audio_tests ${compiled} lumo_test_description_terminaldefs)
endif()
# The graph harness's definitions, as lumo_test_description_graphdefs.
if(TARGET audio_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_graphdefs.bin)
  lumo_compile_description(audio_tests ${CMAKE_CURRENT_LIST_DIR}/graphdefs.xml ${compiled})
  lumo_embed_resource(audio_tests ${compiled} lumo_test_description_graphdefs)
endif()
