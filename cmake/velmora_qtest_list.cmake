# Script part of velmora_discover_qtests: runs EXE --list-tests and writes OUT, one add_test
# per function, named PREFIX.Class.function.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${ENVIRONMENT} "${EXE}" --list-tests
                OUTPUT_VARIABLE listed RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --list-tests failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_]+) ([A-Za-z0-9_]+)$")
    set(name "${PREFIX}.${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    string(APPEND text "add_test([=[${name}]=] [=[${EXE}]=] ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})\n")
    string(APPEND text "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;${ENVIRONMENT}\")\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${text}")
