# add_deliverable(Name [MODULE] LINKS ...): one shared library (or a dlopen-ed MODULE) from every .cpp
# below the deliverable's folder, except its tests/ and bench/ folders.
function(add_deliverable name)
  cmake_parse_arguments(ARG "MODULE" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|bench)/")
  if(ARG_MODULE)
    add_library(${name} MODULE ${sources})
  else()
    add_library(${name} SHARED ${sources})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# add_deliverable_tests(Name): the deliverable's GoogleTest executable from tests/*.cpp, registered with CTest.
# Fixture files stay in tests/fixtures; tests find them through TEST_FIXTURES_DIR.
function(add_deliverable_tests name)
  if(NOT TESSARINE_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Tests ${sources})
  target_link_libraries(${name}Tests PRIVATE ${name} GTest::gtest GTest::gtest_main ${ARGN})
  target_compile_definitions(${name}Tests PRIVATE
    TEST_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TESSARINE_ROOT=${PROJECT_BINARY_DIR}/testroot")
endfunction()

# add_deliverable_benchmarks(Name): a Google Benchmark program from bench/*.cpp; not run by CTest.
function(add_deliverable_benchmarks name)
  if(NOT TESSARINE_BUILD_BENCHMARKS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Bench ${sources})
  target_link_libraries(${name}Bench PRIVATE ${name} benchmark::benchmark benchmark::benchmark_main ${ARGN})
endfunction()
