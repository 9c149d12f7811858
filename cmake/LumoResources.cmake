# Build-time resources: compiled XML descriptions and files embedded into a target.
#
#   lumo_compile_description(<target> <xml> <out>)
#     Compiles the XML description <xml> into <out> with lumo-xmlc whenever either changes,
#     before <target> is built.
#
#   lumo_embed_resource(<target> <file> <symbol>)
#     Links the bytes of <file> (a source file or the output of a custom command of this
#     directory) into <target> as
#       extern "C" const unsigned char <symbol>[];   // 16-byte aligned, a zero byte follows
#       extern "C" const size_t <symbol>_size;       // the byte count, without that zero
#     Both symbols have hidden visibility. A resource directory registers them by name.
#
# Call both in the directory that creates <target>: a custom command's output reaches only
# targets of its own directory.
include_guard(GLOBAL)

set(LUMO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/LumoEmbedFile.cmake CACHE INTERNAL "Generates an embedding source")

function(lumo_compile_description target xml out)
  get_filename_component(xml ${xml} ABSOLUTE)
  get_filename_component(out ${out} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE:lumo-xmlc> ${xml} ${out}
    DEPENDS lumo-xmlc ${xml}
    COMMENT "Compiling description ${xml}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# All of a target's resources go into one generated source, compiled once: a source per
# resource cost a generator run and a compiler start each, hundreds of them per bundle.
function(lumo_embed_resource target file symbol)
  if(NOT symbol MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "lumo_embed_resource: \"${symbol}\" is no C identifier")
  endif()
  get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_property(entries GLOBAL PROPERTY LUMO_EMBEDDED_${target})
  if(NOT entries)
    # The target's source is written once its directory has named every resource.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL lumo_embed_resources_of [[${target}]])")
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMO_EMBEDDED_${target} "${symbol}=${file}")
endfunction()

function(lumo_embed_resources_of target)
  get_property(entries GLOBAL PROPERTY LUMO_EMBEDDED_${target})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/lumo_embedded/${target}.list)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/lumo_embedded/${target}.c)
  set(files "")
  set(lines "")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "=" at)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${entry}" ${after} -1 file)
    list(APPEND files ${file})
    string(APPEND lines "${entry}\n")
  endforeach()
  # Rewritten only when the list changes, so that a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${manifest} CONTENT "${lines}")
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${source} -P ${LUMO_EMBED_SCRIPT}
    DEPENDS ${manifest} ${files} ${LUMO_EMBED_SCRIPT}
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  # The assembler reads the files themselves, so the object depends on them beyond its source.
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${source})
endfunction()
