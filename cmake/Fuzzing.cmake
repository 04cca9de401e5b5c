# add_fuzz_target(Name SOURCES ... [INCLUDE_TARGETS ...] [LINKS ...] CORPUS folder DICTIONARY file
# RUNS n): a libFuzzer-style target (LLVMFuzzerTestOneInput) built with the address and
# undefined-behaviour sanitizers, and a CTest test that replays its corpus and n mutated inputs.
# The sources it tests are either its own copies (SOURCES, INCLUDE_TARGETS) or the deliverables it
# LINKS, which are checked by the sanitizers only in a build with TESSARINE_SANITIZERS (CI's). With
# Clang the program is libFuzzer itself; with other compilers it is linked with
# tools/fuzz/FuzzDriver.cpp, which takes the same arguments. tools/fuzz/run-all runs every target
# of a build for a given time.
function(add_fuzz_target name)
  if(NOT TESSARINE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;DICTIONARY;RUNS" "SOURCES;INCLUDE_TARGETS;LINKS" ${ARGN})
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND sanitizers -fsanitize=fuzzer)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz/FuzzDriver.cpp)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  # Bounds-checked standard containers find reads past the end that the sanitizer cannot see
  # inside a vector's spare capacity.
  target_compile_options(${name} PRIVATE ${sanitizers} -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  target_link_options(${name} PRIVATE ${sanitizers})
  if(ARG_LINKS)
    foreach(target ${ARG_LINKS})
      deliverable_program_links(${name} ${target} links)
      target_link_libraries(${name} PRIVATE ${links})
    endforeach()
    # Like the test programs, a target that links deliverables runs against the build's root
    # prefix (resources bundles, plug-ins).
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestRoot.cpp)
    target_compile_definitions(${name} PRIVATE TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endif()
  # What the targets share (FuzzTargetSupport.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz)
  foreach(target ${ARG_INCLUDE_TARGETS})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  # libFuzzer adds the inputs it finds to its first folder: a scratch folder in the build tree.
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}-found)
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS} -seed=1 -dict=${ARG_DICTIONARY} ${scratch} ${ARG_CORPUS})
  # Leaks are not what the targets look for, and the leak checker needs to trace the process,
  # which containers may forbid.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" LABELS fuzz)
endfunction()
