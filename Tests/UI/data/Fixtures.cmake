# Compiles the description fixtures at build time and links them into ui_tests as
# lumo_test_description_<name> (included from Tests/CMakeLists.txt): the colour theme and the
# view window, the windows, the editor's small helpers, the buttons, the controls and the state
# switches.
if(TARGET ui_tests AND TARGET lumo-xmlc)
  foreach(name palette views windows gesture knobs textviews opener editorhelpers buttons controls
               stateswitch ruler surfacetimers surfacegestures)
    set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_${name}.bin)
    lumo_compile_description(ui_tests ${CMAKE_CURRENT_LIST_DIR}/${name}.xml ${compiled})
    lumo_embed_resource(ui_tests ${compiled} lumo_test_description_${name})
  endforeach()
endif()
# The product's filter generators and their arrays (the audio tests' copy of them), for the
# filter response tests.
if(TARGET ui_tests AND TARGET lumo-xmlc)
  set(compiled ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_eqfilters.bin)
  lumo_compile_description(ui_tests ${CMAKE_CURRENT_LIST_DIR}/../../Audio/Filters/data/filters.xml ${compiled})
  lumo_embed_resource(ui_tests ${compiled} lumo_test_description_eqfilters)
endif()
# The audio tests' process, module and filter stage definitions, for the tests that play the
# equalizer's bands through the filter stage: the descriptions the audio tests compile (the same
# directory's outputs, so both executables share one rule).
if(TARGET ui_tests AND TARGET audio_tests AND TARGET lumo-xmlc)
  foreach(name processdefs moduledefs filterdefs)
    lumo_embed_resource(ui_tests ${CMAKE_CURRENT_BINARY_DIR}/lumo_test_description_${name}.bin
                        lumo_test_description_${name})
  endforeach()
endif()
