# Fails unless PAGE (voxkiln(1) as the build made it) is what
# make_manpage.cmake makes from PROGRAM's --help now, renders without a
# warning, has a subsection for every command the help lists and fits an
# 80-column terminal.
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DVERSION=${VERSION} -DOUTPUT=${WORK}/voxkiln.1
                        -P ${GENERATOR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the manual page cannot be made from ${PROGRAM}")
endif()
file(READ ${PAGE} page)
file(READ ${WORK}/voxkiln.1 fresh)
if(NOT page STREQUAL fresh)
  message(FATAL_ERROR "${PAGE} is not what the program's --help gives now")
endif()

execute_process(COMMAND groff -man -ww -z -Tutf8 ${PAGE} ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff: ${warnings}")
endif()

foreach(command encode decode info report pdx "pdx build" "pdx list" "pdx extract")
  if(NOT page MATCHES "\n\\.SS \"voxkiln ${command}\"\n")
    message(FATAL_ERROR "no subsection for 'voxkiln ${command}'")
  endif()
endforeach()

# Filled for an 80-column terminal, as man fills it there, no line is wider.
execute_process(COMMAND groff -man -Tascii -rLL=80n -P-c -P-b -P-u ${PAGE} OUTPUT_VARIABLE text RESULT_VARIABLE status)
string(REPEAT "[^\n]" 81 too_wide)
if(NOT status EQUAL 0 OR text MATCHES "(${too_wide}[^\n]*)")
  message(FATAL_ERROR "a line of the page is wider than 80 columns: ${CMAKE_MATCH_1}")
endif()
