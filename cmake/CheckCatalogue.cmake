# One catalogue against the template: msgfmt --check passes (formats,
# header), every text is translated and none is fuzzy, and msgcmp finds
# every text of the template in it.
# cmake -DPO=... -DPOT=... -DMSGFMT=... -DMSGCMP=... -P CheckCatalogue.cmake
execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${PO}
  RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_VARIABLE out)
string(STRIP "${said}${out}" said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msgfmt --check ${PO}:\n${said}")
endif()
if(said MATCHES "fuzzy|untranslated")
  message(FATAL_ERROR "${PO} is not complete: ${said}")
endif()
execute_process(COMMAND ${MSGCMP} ${PO} ${POT} RESULT_VARIABLE status ERROR_VARIABLE missing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PO} lacks texts of ${POT} (make pot adds them):\n${missing}")
endif()
message(STATUS "${PO}: ${said}")
