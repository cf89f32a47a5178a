# cmake -DCOMMAND=<program;args> -DINPUT=<file> -DOUTPUT=<file> -P pipe.cmake
# Runs COMMAND with INPUT as its standard input and OUTPUT as its standard output,
# which a build command cannot ask for portably, and fails when it fails.
execute_process(COMMAND ${COMMAND} INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "${COMMAND} < ${INPUT} failed: ${status}")
endif()
