# Prepares the tests' own Wine prefix: created once, then switched to the
# null graphics driver, so that windows and message boxes work without a
# display. Run by ctest before the tests that start Windows programs.
#   cmake -DWINE_PREFIX=... -DWINE=wine -DWINEBOOT=wineboot -DWINESERVER=wineserver -P this
set(ENV{WINEPREFIX} ${WINE_PREFIX})
set(ENV{WINEDEBUG} -all)
# No offers to install Mono or Gecko: they would wait for an answer.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}): ${errors}")
  endif()
endfunction()

if(NOT EXISTS ${WINE_PREFIX}/system.reg)
  run(${WINEBOOT} --init)
endif()
run(${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f)
# Wait until the registry is on disk and the server has gone.
run(${WINESERVER} --wait)
