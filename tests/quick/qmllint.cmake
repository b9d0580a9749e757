# cmake -DQMLLINT=... -DIMPORT=... -DFILE=... -P qmllint.cmake: runs qmllint
# on FILE with the module folder IMPORT and fails on any message it prints.
execute_process(COMMAND ${QMLLINT} -I ${IMPORT} ${FILE}
    RESULT_VARIABLE Result OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 0 OR NOT Output STREQUAL "")
    message(FATAL_ERROR "qmllint on ${FILE} (exit ${Result}):\n${Output}")
endif()
