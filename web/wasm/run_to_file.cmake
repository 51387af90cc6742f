# cmake -DEMULATOR=NODE -DPROGRAM=P.js -DOUTPUT=FILE -P run_to_file.cmake:
# runs the program under the emulator and writes its standard output to
# FILE, only when the program succeeds.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(WRITE ${OUTPUT} "${text}")
