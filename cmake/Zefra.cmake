# zefra_library(NAME DIR [EXCLUDE FILE...] DEPS...): a shared library of every source under DIR but
# the EXCLUDE ones (names relative to DIR). Shared, so that every type and system registered by a
# static initialiser is present without whole-archive tricks. Folders are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS re-globs on build.
function(zefra_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(NOT sources)
    # A layer with no sources yet still links.
    set(sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE zefra_warnings PUBLIC ${arg_UNPARSED_ARGUMENTS})
endfunction()

# zefra_test(NAME DIR DEPS...): one GoogleTest program of every test source under DIR.
function(zefra_test name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE zefra_warnings ${ARGN} zefra_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZEFRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Journeys (and the kill test) each run the whole app in a window with a server beside it: one at
  # a time, so that a loaded machine does not starve them, while the other programs' tests run
  # around them. Programs that need an X server (they start their own) carry the label "window", so
  # that a run without one, such as the sanitizer runs, can leave them out with `-LE window`.
  set(extra "")
  if(name STREQUAL "journey_tests" OR name STREQUAL "kill_tests")
    set(extra RESOURCE_LOCK journeys LABELS window)
  elseif(name STREQUAL "window_tests")
    # In the users' own locale, as the journeys start the app (tests/journeys/Journey.cpp).
    set(extra LABELS window ENVIRONMENT_MODIFICATION "LC_ALL=set:ja_JP.UTF-8")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ZEFRA_ASSETS=${PROJECT_SOURCE_DIR}/assets" ${extra})
endfunction()
include(GoogleTest)

# Assets that the build generates (pictures from assets/**/*.svg, by tools/assetgen): the second
# asset directory, after the source assets/.
set(ZEFRA_GENERATED_ASSETS_DIR ${CMAKE_BINARY_DIR}/assets)
add_compile_definitions(ZEFRA_GENERATED_ASSETS="${ZEFRA_GENERATED_ASSETS_DIR}")
