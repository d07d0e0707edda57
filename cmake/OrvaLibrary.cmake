# orva_library(NAME SOURCES <files…> LINKS <targets…>): one static library of the tree, with
# src/ as its include root. A folder whose sources are not written yet gives an interface
# library, so the tree configures while it grows.
function(orva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# What every test executable shares: tests/ as an include root (for tests/support/), the
# fixtures folder and the source tree by name; RUNS_BATCH for tests that run orva-batch, which
# then names it and is built first.
function(orva_test_common name runs_batch)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ORVA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(runs_batch)
    target_compile_definitions(${name} PRIVATE ORVA_BATCH_BIN="$<TARGET_FILE:orva-batch>")
    add_dependencies(${name} orva-batch)
  endif()
endfunction()

# orva_test(NAME SOURCES <files…> LINKS <targets…> [RUNS_BATCH]): one GoogleTest executable,
# registered test by test with CTest.
function(orva_test name)
  cmake_parse_arguments(ARG "RUNS_BATCH" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  orva_test_common(${name} "${ARG_RUNS_BATCH}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# orva_qtest(PREFIX SOURCES <files…> LINKS <targets…> [RUNS_BATCH]): one QtTest executable per
# source file, each a CTest test PREFIX.NAME on the offscreen platform.
function(orva_qtest prefix)
  cmake_parse_arguments(ARG "RUNS_BATCH" "" "SOURCES;LINKS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test)
  foreach(src ${ARG_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    orva_test_common(${name} "${ARG_RUNS_BATCH}")
    add_test(NAME ${prefix}.${name} COMMAND ${name})
    set_tests_properties(${prefix}.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# orva_soname(VAR FILE): the name a program opens the shared library FILE by at run time (its
# SONAME, as the linker would record it), or FILE itself when it has none.
function(orva_soname var file)
  execute_process(COMMAND objdump -p ${file} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(dump MATCHES "SONAME +([^ \n]+)")
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${var} ${file} PARENT_SCOPE)
  endif()
endfunction()
