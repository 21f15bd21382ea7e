# Runs GENERATOR into OUTPUT and fails unless OUTPUT equals COMMITTED. The line that names the
# ICU version the table came from is left out: another ICU with the same tables is no change.
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
foreach(which OUTPUT COMMITTED)
  file(STRINGS ${${which}} lines)
  list(FILTER lines EXCLUDE REGEX "^// From ICU ")
  string(SHA256 digest_${which} "${lines}")
endforeach()
if(NOT digest_OUTPUT STREQUAL digest_COMMITTED)
  message(FATAL_ERROR "${COMMITTED} is out of date: run make regen-cp936")
endif()
