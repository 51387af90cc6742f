# Writes the manual page voxkiln(1) from the program's own --help texts, so
# that the page says what the program does:
#   cmake -DPROGRAM=path/to/voxkiln -DVERSION=x.y.z -DOUTPUT=voxkiln.1 -P make_manpage.cmake
# The overview gives NAME, SYNOPSIS and DESCRIPTION; every command (and every
# command of a command, as pdx has) gets a subsection of COMMANDS holding its
# help as printed.

function(help_text out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'voxkiln ${ARGN} --help' exited with ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands a help text lists under "Subcommands:", but "help".
function(commands_of text out)
  set(names)
  if(text MATCHES "\nSubcommands:\n(([^\n]+\n)+)")
    string(REGEX MATCHALL "(^|\n)  [a-z][a-z0-9-]*  " entries "${CMAKE_MATCH_1}")
    foreach(entry IN LISTS entries)
      string(STRIP "${entry}" name)
      if(NOT name STREQUAL "help")
        list(APPEND names ${name})
      endif()
    endforeach()
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Text as roff prints it verbatim: backslashes and minus signs escaped, a
# leading '.' or "'" kept from being read as a request, section titles such
# as "Options:" in bold.
function(roff_verbatim text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "(^|\n)([A-Z][A-Za-z ]*:)\n" "\\1.B \\2\n" text "${text}")
  set(${out} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

# Appends the subsection of `voxkiln ARGN` and those of its commands to the
# global property VOXKILN_COMMANDS_ROFF.
function(add_command)
  help_text(text ${ARGN})
  string(REPLACE ";" " " title "${ARGN}")
  roff_verbatim("${text}" body)
  set_property(GLOBAL APPEND_STRING PROPERTY VOXKILN_COMMANDS_ROFF ".SS \"voxkiln ${title}\"\n${body}")
  commands_of("${text}" commands)
  foreach(command IN LISTS commands)
    add_command(${ARGN} ${command})
  endforeach()
endfunction()

help_text(overview)
if(NOT overview MATCHES "^voxkiln: ([^\n]+)\nUsage: [^\n]+\n(.*)$")
  message(FATAL_ERROR "'voxkiln --help' does not start with its summary and usage line")
endif()
set(summary "${CMAKE_MATCH_1}")
set(rest "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")
string(REPLACE "-" "\\-" summary "${summary}")
roff_verbatim("${rest}" description)

set(page ".\\\" Made from the program's --help by cli/make_manpage.cmake; do not edit.\n")
string(APPEND page ".TH VOXKILN 1 \"\" \"voxkiln ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nvoxkiln \\- ${summary}\n")
string(APPEND page ".SH SYNOPSIS\n.B voxkiln\n.I COMMAND\n[\\fIOPTIONS\\fR] [\\fIFILE\\fR ...]\n.br\n")
string(APPEND page ".B voxkiln\n.B help\n[\\fICOMMAND\\fR]\n.br\n.B voxkiln\n[\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]\n")
string(APPEND page ".SH DESCRIPTION\n${description}")
string(APPEND page ".SH COMMANDS\n")
commands_of("${overview}" commands)
foreach(command IN LISTS commands)
  add_command(${command})
endforeach()
get_property(commands_roff GLOBAL PROPERTY VOXKILN_COMMANDS_ROFF)
string(APPEND page "${commands_roff}")
string(APPEND page ".SH SEE ALSO\n.BR voxkilnwin (1)\n")
file(WRITE ${OUTPUT} "${page}")
