# Build-time programs (the description compiler and the data generators).
#
#   lumo_imported_tool(<name> <folder>)
#     When LUMO_TOOLS_FROM names the build tree of a normal build, makes <name> an imported
#     program of that tree's Tools/<folder>, so that the caller's add_executable is skipped
#     (guard it with `if(NOT TARGET <name>)`). A sanitizer tree sets it: the generators' outputs
#     are the same bytes either way, and instrumenting, linking and running them once more is
#     most of what the tools cost such a build. Their code is still built and tested there
#     through the tools' own tests.
include_guard(GLOBAL)

set(LUMO_TOOLS_FROM "" CACHE PATH "Build tree of a normal build whose build-time programs this tree runs")

function(lumo_imported_tool name folder)
  if(NOT LUMO_TOOLS_FROM)
    return()
  endif()
  set(program ${LUMO_TOOLS_FROM}/Tools/${folder}/${name})
  if(NOT EXISTS ${program})
    message(FATAL_ERROR "LUMO_TOOLS_FROM: ${program} is missing; build the normal tree first")
  endif()
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${program})
endfunction()
