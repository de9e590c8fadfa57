# Shared build rules: every layer, test suite, benchmark and fuzz target goes through these.

# Designated initializers that name only the members a record needs are intended.
set(VLT3_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VLT3_WERROR)
  list(APPEND VLT3_WARNINGS -Werror)
endif()

if(VLT3_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VLT3_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Coverage for libFuzzer in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(vlt3_fuzzers)
endif()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order, but those listed
# in VLT3_SKIPPED_FOLDERS ("src/ui", ...).
function(vlt3_add_subdirectories dir)
  file(GLOB children RELATIVE "${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    set(path "${PROJECT_SOURCE_DIR}/${dir}/${child}")
    if("${dir}/${child}" IN_LIST VLT3_SKIPPED_FOLDERS)
      continue()
    endif()
    if(IS_DIRECTORY "${path}" AND EXISTS "${path}/CMakeLists.txt")
      add_subdirectory("${path}" "${PROJECT_BINARY_DIR}/${dir}/${child}")
    endif()
  endforeach()
endfunction()

function(vlt3_target_defaults target)
  target_compile_options(${target} PRIVATE ${VLT3_WARNINGS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
endfunction()

# vlt3_add_library(<target> SOURCES files... [DEPS targets...])
function(vlt3_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  vlt3_target_defaults(${target})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

function(vlt3_test_defaults target)
  vlt3_target_defaults(${target})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${target} PRIVATE
    VLT3_TESTDATA_DIR="${VLT3_TESTDATA_DIR}"
    VLT3_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
endfunction()

# vlt3_add_test(<target> SOURCES files... [DEPS targets...])
function(vlt3_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  vlt3_test_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # ctest names start with the suite, "model.", "host.", so -R can pick one layer.
  string(REGEX REPLACE "^vlt3_(.*)_tests$" "\\1" prefix "${target}")
  if(WIN32)
    # Under Wine a process start costs about a second, so each program is one test.
    add_test(NAME "${prefix}" COMMAND ${target})
    return()
  endif()
  # Tests are listed when ctest starts, not at build time, and listing a sanitizer build on a
  # busy two-core machine takes far longer than CMake's default 5 s: the limit only catches a
  # program that hangs.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600
    TEST_PREFIX "${prefix}."
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

# vlt3_add_bench(<target> SOURCES files... [DEPS targets...])
function(vlt3_add_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  vlt3_test_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vlt3_bench_main)
endfunction()

# vlt3_add_fuzzer(<target> SOURCES files... [DEPS targets...])
function(vlt3_add_fuzzer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  vlt3_test_defaults(${target})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  add_dependencies(vlt3_fuzzers ${target})
endfunction()
