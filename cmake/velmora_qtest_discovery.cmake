# Registers every QtTest function of a test program as a test of its own, so that a failure
# names its function. The program lists its functions with --list-tests ("Class function" a
# line) after each build; ctest reads the list it leaves.
#
#   velmora_discover_qtests(TARGET PREFIX [LABELS label...] [SLOW Class.function...]
#                           [LOCKED Class...] [ENVIRONMENT VAR=VALUE...])
#
# Every test carries LABELS, the SLOW ones also the label slow. The functions of the LOCKED
# classes take the resource lock velmora_instances: ctest runs none of them beside another.
function(velmora_discover_qtests target prefix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LABELS;SLOW;LOCKED;ENVIRONMENT")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qtests.cmake")
  # Lists go to the script with commas, as its -D values take no semicolons through the shell.
  foreach(name LABELS SLOW LOCKED ENVIRONMENT)
    string(REPLACE ";" "," ${name} "${arg_${name}}")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "EXE=$<TARGET_FILE:${target}>" -D "OUT=${list_file}" -D "PREFIX=${prefix}"
            -D "ENVIRONMENT=${ENVIRONMENT}" -D "LABELS=${LABELS}" -D "SLOW=${SLOW}" -D "LOCKED=${LOCKED}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/velmora_qtest_list.cmake"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${list_file}")
endfunction()
