# Files written while configuring, or by a build step in script mode.
#
#   lumo_write_if_changed(<path> <content>)
#     Writes <content> to <path> only when it differs from what is there: the Makefile configures
#     at every entry point, and a file rewritten with the same bytes gets a new time stamp, which
#     rebuilds everything made from it.
include_guard(GLOBAL)

function(lumo_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
