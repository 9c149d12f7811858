# Compiles the colour theme fixture at build time and links it into ui_tests as
# lumo_test_description_palette (included from Tests/CMakeLists.txt).
if(TARGET ui_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_palette.bin)
  lumo_compile_description(ui_tests ${CMAKE_CURRENT_LIST_DIR}/palette.xml ${compiled})
  lumo_embed_resource(ui_tests ${compiled} lumo_test_description_palette)
endif()
