# Flags shared by every target of the project, and helpers to declare them.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra)
if(GAME_DEVELOPER_TOOLS)
  target_compile_definitions(project_options INTERFACE GAME_DEVELOPER_TOOLS)
endif()
if(GAME_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
if(GAME_SANITIZE)
  target_compile_options(project_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
option(GAME_FUZZ "Link the fuzz targets with libFuzzer (clang only)" OFF)
if(GAME_FUZZ)
  # Coverage for the libraries too, not only the target files. RapidJSON's own
  # stack does pointer arithmetic that clang's UBSan flags; it is not ours.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link -fno-sanitize=pointer-overflow)
endif()

# game_library(name DIR dir [DEPS ...]): a static library of every source under dir/src
# (or dir itself), with dir/include as its public include folder when present.
function(game_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_INCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(_src)
    add_library(${name} STATIC ${_src})
    set(_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  foreach(_inc ${ARG_PUBLIC_INCLUDE})
    target_include_directories(${name} ${_scope} ${_inc})
  endforeach()
  target_link_libraries(${name} ${_scope} ${ARG_DEPS})
  if(_src)
    target_link_libraries(${name} PRIVATE project_options)
  endif()
endfunction()

# game_test(name DIR dir [DEPS ...] [ARGS ...]): one GoogleTest program of every source in dir,
# run by ctest with ARGS.
# In a header rather than on the command line, so the compiler cache can share
# every other object between checkouts.
file(WRITE ${PROJECT_BINARY_DIR}/generated/tests/SourceDir.h.in
  "#pragma once\n#define GAME_SOURCE_DIR \"@PROJECT_SOURCE_DIR@\"\n")
configure_file(${PROJECT_BINARY_DIR}/generated/tests/SourceDir.h.in ${PROJECT_BINARY_DIR}/generated/tests/SourceDir.h @ONLY)
function(game_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;ARGS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  # Shared fixtures are included as "support/..."; "SourceDir.h" names the checkout.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_BINARY_DIR}/generated/tests)
  target_link_libraries(${name} PRIVATE project_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${GAME_TEST_ENV}")
endfunction()

set(GAME_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")

# game_test_shards(program FILTER f COUNT n): n more ctest tests that run the
# filtered tests of a program, each with SOAK_SHARD=i/n, side by side.
function(game_test_shards program)
  cmake_parse_arguments(ARG "" "FILTER;COUNT" "" ${ARGN})
  if(NOT TARGET ${program})
    return()
  endif()
  math(EXPR _last "${ARG_COUNT} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${program}_shard${_i} COMMAND ${program} --gtest_brief=1 --gtest_filter=${ARG_FILTER})
    set_tests_properties(${program}_shard${_i} PROPERTIES TIMEOUT 600
      ENVIRONMENT "${GAME_TEST_ENV};SOAK_SHARD=${_i}/${ARG_COUNT}")
  endforeach()
endfunction()
