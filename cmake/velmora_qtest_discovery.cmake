# Registers every QtTest function of a test program as a test of its own, so that a failure
# names its function. The program lists its functions with --list-tests ("Class function" a
# line) after each build; ctest reads the list it leaves.
#
#   velmora_discover_qtests(TARGET PREFIX [ENVIRONMENT VAR=VALUE...])
function(velmora_discover_qtests target prefix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ENVIRONMENT")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qtests.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "EXE=$<TARGET_FILE:${target}>" -D "OUT=${list_file}" -D "PREFIX=${prefix}"
            -D "ENVIRONMENT=${arg_ENVIRONMENT}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/velmora_qtest_list.cmake"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${list_file}")
endfunction()
