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

# orva_test(NAME SOURCES <files…> LINKS <targets…>): one GoogleTest executable, registered
# test by test with CTest.
function(orva_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ORVA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORVA_BATCH_BIN="$<TARGET_FILE:orva-batch>")
  add_dependencies(${name} orva-batch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
