# A fuzz target is one function, LLVMFuzzerTestOneInput, over bytes from outside. Every target is
# built twice over the same source:
#   NAME_replay: a plain program that feeds it each file of its seed corpus; the suite runs it, so
#                the seeds (and any crash found later and added to them) stay fixed;
#   NAME_fuzz:   with -DFUZZ_WITH_LIBFUZZER=ON and clang, a libFuzzer binary to search further:
#                `NAME_fuzz fuzz/<corpus>` grows the corpus in place.
#
# add_fuzz_target(NAME SOURCE file.cpp CORPUS dir LIBRARIES lib...)
#
# A cross build makes none: the parsers are the same code on every platform, and a replay built
# for Windows would need the Wine prefix the test programs run in; the native build replays them.
function(add_fuzz_target name)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;CORPUS" "LIBRARIES")
  add_executable(${name}_replay ${arg_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayCorpus.cpp)
  target_link_libraries(${name}_replay PRIVATE ${arg_LIBRARIES})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name}_replay PRIVATE ${PROJECT_WARNINGS})
  add_test(NAME fuzz_${name}_corpus COMMAND ${name}_replay ${arg_CORPUS})
  set_tests_properties(fuzz_${name}_corpus PROPERTIES LABELS fuzz)
  if(FUZZ_WITH_LIBFUZZER)
    add_executable(${name}_fuzz ${arg_SOURCE})
    target_link_libraries(${name}_fuzz PRIVATE ${arg_LIBRARIES})
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()
