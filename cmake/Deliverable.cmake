# add_deliverable(Name [MODULE] [APPLICATION] [EXCLUDE folder...] [FOLDERS folder...] LINKS ...):
# one shared library (or a dlopen-ed MODULE) from every .cpp below the deliverable's folder, except
# its tests/, bench/ and fuzz/ folders and the folders excluded (the parts of a deliverable built as
# a library of their own, or an application's program entry). With FOLDERS, only the .cpp files
# below those folders: the second library of a deliverable whose folders are split between two
# (the markup engine's desktop renderer), which lays out no resources, since the first one does. A
# MODULE is laid out in the bundles folder; the library of an APPLICATION lays out its resources as
# the application folder's (install_application_resources).
function(add_deliverable name)
  cmake_parse_arguments(ARG "MODULE;APPLICATION" "" "LINKS;PRIVATE_LINKS;EXCLUDE;FOLDERS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|bench|fuzz)/")
  foreach(folder ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(ARG_FOLDERS)
    list(JOIN ARG_FOLDERS "|" folders)
    list(FILTER sources INCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(${folders})/")
  endif()
  if(ARG_MODULE)
    add_library(${name} MODULE ${sources})
  else()
    add_library(${name} SHARED ${sources})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # Every symbol must come from the deliverable itself or from what it links: a call into a
  # deliverable above it fails to link.
  target_link_options(${name} PRIVATE LINKER:-z,defs)
  expose_deliverable_headers(${name})
  record_layered_target(${name})
  if(ARG_MODULE)
    install_plugin_bundle(${name})
  elseif(ARG_APPLICATION)
    install_application_resources(${name})
  elseif(NOT ARG_FOLDERS)
    install_deliverable_resources(${name})
  endif()
endfunction()

# Every library and plug-in, and the server programs, join a list that the build writes to
# "layered-targets.txt" (write_layered_targets): each target's file, its source folder and its
# sources, so that `tools/check-layers --links` can tell which of them lie below the window layer
# and check that they load no Qt Widgets.
function(record_layered_target name)
  set_property(GLOBAL APPEND PROPERTY TESSARINE_LAYERED_TARGETS ${name})
endfunction()

function(write_layered_targets)
  get_property(targets GLOBAL PROPERTY TESSARINE_LAYERED_TARGETS)
  set(lines "")
  foreach(target ${targets})
    string(APPEND lines "$<TARGET_FILE:${target}>|$<TARGET_PROPERTY:${target},SOURCE_DIR>|"
      "$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,|>\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layered-targets.txt CONTENT "${lines}")
endfunction()

# A plug-in is its own bundle "<Name>.bundle" in the bundles folder of the build's root prefix
# (testroot/Library/Bundles, where the adaptor manager and the business bundle's loading look): the
# module "<Name>.so" and the deliverable's Resources/ folder.
function(install_plugin_bundle name)
  set_target_properties(${name} PROPERTIES PREFIX "")
  set(bundle ${PROJECT_BINARY_DIR}/testroot/Library/Bundles/${name}.bundle)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${bundle}/${name}.so)
  # A changed resource is laid out again without the module being linked again.
  lay_out_resources(${name} ${bundle}/Resources ${name}BundleResources "${name}.bundle/Resources")
endfunction()

# The targets a test or benchmark program links for a deliverable: a library itself; for a
# plug-in, only what the plug-in links (the program loads the plug-in at run time, as the system
# does), the plug-in's include folder and a build dependency on it.
function(deliverable_program_links program name result)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "MODULE_LIBRARY")
    add_dependencies(${program} ${name})
    target_include_directories(${program} PRIVATE ${PROJECT_BINARY_DIR}/include/${name})
    get_target_property(links ${name} INTERFACE_LINK_LIBRARIES)
    set(${result} ${links} PARENT_SCOPE)
  else()
    set(${result} ${name} PARENT_SCOPE)
  endif()
endfunction()

# Headers are included by their path from the repository root ("Baserik/Strings/..."). Each
# deliverable gets its own include folder in the build tree, holding only a link to its source
# folder at that path, as its PUBLIC include directory: a target sees its own headers and those of
# the deliverables it links, so an include of a deliverable above it does not compile.
function(expose_deliverable_headers name)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(folder ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${folder}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${path} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${folder})
endfunction()

# The deliverable's Resources/ folder becomes its resources bundle "<Name>Resources.bundle" in the
# bundles folder of the build's root prefix (testroot/Library/Bundles), where the message tables
# and templates are looked up by project, language and name.
function(install_deliverable_resources name)
  lay_out_resources(${name} ${PROJECT_BINARY_DIR}/testroot/Library/Bundles/${name}Resources.bundle/Resources
    ${name}Resources "${name}Resources.bundle")
endfunction()

# The application's folder "<Name>.app" in the build's bin folder, where its program is built (the
# main bundle is the folder of the running program): the deliverable's Resources/ folder becomes the
# main bundle's resources.
function(install_application_resources name)
  lay_out_resources(${name} ${PROJECT_BINARY_DIR}/bin/${name}.app/Resources ${name}App "${name}.app")
endfunction()

# Copies the deliverable's Resources/ folder to the folder whenever a resource changes, through the
# target that the deliverable depends on; nothing when it has no resources.
function(lay_out_resources name folder target shown)
  set(resources ${CMAKE_CURRENT_SOURCE_DIR}/Resources)
  file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS ${resources}/*)
  if(NOT resource_files)
    return()
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${resources} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${resource_files}
    COMMENT "Laying out ${shown}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
  add_dependencies(${name} ${target})
endfunction()

# add_deliverable_tests(Name [link...] [PROPERTIES property value...]): the deliverable's GoogleTest
# executable from tests/*.cpp, registered with CTest; each of its tests gets the CTest properties.
# Fixture files stay in tests/fixtures; tests find them through TEST_FIXTURES_DIR.
function(add_deliverable_tests name)
  if(NOT TESSARINE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Tests ${sources} ${PROJECT_SOURCE_DIR}/cmake/TestRoot.cpp)
  deliverable_program_links(${name}Tests ${name} links)
  target_link_libraries(${name}Tests PRIVATE ${links} GTest::gtest GTest::gtest_main ${ARG_UNPARSED_ARGUMENTS})
  target_compile_definitions(${name}Tests PRIVATE
    TEST_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Listing the tests starts the program; under the sanitizers on a busy machine that can take
  # longer than the default 5 seconds, and a listing that times out stops the whole CTest run.
  gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
endfunction()

# The CTest properties of a test program whose tests share one throwaway PostgreSQL cluster, which
# the fixture of Platform/FBAccess starts before them and stops after them.
set(POSTGRES_TEST_CLUSTER_PROPERTIES
  FIXTURES_REQUIRED PostgresTestCluster
  ENVIRONMENT TESSARINE_TEST_CLUSTER=${PROJECT_BINARY_DIR}/postgres-test-cluster)

# add_deliverable_benchmarks(Name): a Google Benchmark program from bench/*.cpp; not run by CTest.
function(add_deliverable_benchmarks name)
  if(NOT TESSARINE_BUILD_BENCHMARKS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Like the tests, benchmarks run against the build's root prefix (plug-ins, resources bundles).
  add_executable(${name}Bench ${sources} ${PROJECT_SOURCE_DIR}/cmake/TestRoot.cpp)
  deliverable_program_links(${name}Bench ${name} links)
  target_link_libraries(${name}Bench PRIVATE ${links} benchmark::benchmark benchmark::benchmark_main ${ARGN})
  target_compile_definitions(${name}Bench PRIVATE TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()
