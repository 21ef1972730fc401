# Shared compile settings and small helpers for the project's targets.
add_library(strumvale_options INTERFACE)
target_compile_options(strumvale_options INTERFACE -Wall -Wextra -Wno-unused-parameter -Wshadow -Wnon-virtual-dtor)
if(STRUMVALE_WERROR)
  target_compile_options(strumvale_options INTERFACE -Werror)
endif()
if(STRUMVALE_SANITIZE)
  target_compile_options(strumvale_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(strumvale_options INTERFACE -fsanitize=address,undefined)
endif()
if(STRUMVALE_FUZZ)
  # Undefined behaviour is a finding like a crash: it stops the run.
  target_compile_options(strumvale_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(strumvale_options INTERFACE -fsanitize=address,undefined)
endif()

# strumvale_sanitizer_support(TARGET)
# For an executable of the sanitised build: keeps shared libraries loaded to
# the end so the leak suppressions of cmake/lsan.supp can match them.
set(STRUMVALE_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
function(strumvale_sanitizer_support target)
  if(STRUMVALE_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/keep_loaded_modules.cpp)
  endif()
endfunction()

# strumvale_library(NAME SOURCES ... DEPS ...)
# Builds src/<folder> as the static library strumvale_<NAME>; headers are
# included as "<folder>/<file>.h" from src/.
function(strumvale_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder with headers only (so far) is an interface library.
    add_library(strumvale_${name} INTERFACE)
    target_include_directories(strumvale_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(strumvale_${name} INTERFACE strumvale_options ${ARG_DEPS})
    return()
  endif()
  add_library(strumvale_${name} STATIC ${ARG_SOURCES})
  target_include_directories(strumvale_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(strumvale_${name} PUBLIC strumvale_options ${ARG_DEPS}
                                          PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# strumvale_test(NAME SOURCES ... DEPS ...)
# One GoogleTest executable; every test case becomes a CTest test.
function(strumvale_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE strumvale_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  strumvale_sanitizer_support(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT
      "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${STRUMVALE_LSAN_SUPPRESSIONS}")
endfunction()

# strumvale_benchmark(NAME SOURCES ... DEPS ...)
function(strumvale_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE strumvale_options ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STRUMVALE_BIN_DIR})
endfunction()

# strumvale_fuzzer(NAME SOURCES ... DEPS ...)
function(strumvale_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE strumvale_options ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STRUMVALE_BIN_DIR})
endfunction()
