# One interface target carries the language level, warnings and sanitizer flags.
add_library(velmora_common INTERFACE)
target_compile_features(velmora_common INTERFACE cxx_std_20)
option(VELMORA_WERROR "Treat warnings as errors (CI turns it on)" OFF)
target_compile_options(velmora_common INTERFACE -Wall -Wextra $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
target_compile_definitions(velmora_common INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(VELMORA_SANITIZE)
  target_compile_options(velmora_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(velmora_common INTERFACE -fsanitize=address,undefined)
endif()
if(VELMORA_SANITIZE_THREAD)
  target_compile_options(velmora_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(velmora_common INTERFACE -fsanitize=thread)
endif()
if(VELMORA_BUILD_FUZZ)
  # A finding of the undefined-behaviour checks ends the run, so that the fuzzer keeps the input.
  target_compile_options(velmora_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(velmora_common INTERFACE -fsanitize=address,undefined)
endif()

# velmora_add_fuzzer(<name> SOURCES <files>... LIBS <targets>... [DICT <file>] [SEEDS <kind>...] [MAX_LEN <bytes>])
# A libFuzzer program over the instrumented libraries. DICT names a dictionary in fuzz/, SEEDS
# the kinds of file that scripts/fuzz gathers as its first corpus; both go to fuzzers.txt in
# the build folder, one line a target: <name> <dictionary or -> <seed kinds joined by ,> <max_len
# or ->. MAX_LEN caps the inputs where longer ones only repeat the work (seeds are cut to it).
function(velmora_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DICT;MAX_LEN" "SOURCES;LIBS;SEEDS")
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE velmora_common ${arg_LIBS})
  set(dict -)
  if(arg_DICT)
    set(dict ${CMAKE_SOURCE_DIR}/fuzz/${arg_DICT})
  endif()
  set(seeds -)
  if(arg_SEEDS)
    list(JOIN arg_SEEDS "," seeds)
  endif()
  set(max_len -)
  if(arg_MAX_LEN)
    set(max_len ${arg_MAX_LEN})
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${dict} ${seeds} ${max_len}\n")
endfunction()
