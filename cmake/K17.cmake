# Compiler settings for the whole tree, and the functions that each folder's CMakeLists.txt calls.
# Every function builds the sources found below the calling folder, unless SOURCES names them.

option(K17_BENCHMARKS "Build the benchmarks" OFF)
option(K17_FUZZERS "Build the libFuzzer targets" OFF)
set(K17_SANITIZE "" CACHE STRING "The value of -fsanitize=, or empty")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

# Fused multiply-adds would make pixels differ between hosts.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-psabi
                    -ffp-contract=off -fno-math-errno -fno-plt)
if(K17_SANITIZE)
  add_compile_options(-fsanitize=${K17_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${K17_SANITIZE})
  # The internal checks of include/k17/check.h run where the sanitizers do, and cost nothing elsewhere.
  add_compile_definitions(K17_CHECKS=1)
endif()
# The leak checker of GCC 12 misreads the dynamic TLS blocks of this C library's dlopen'ed modules
# and can crash at exit scanning a bogus range. Not following __tls_get_addr, it scans less: it may
# report more, but hides no leak.
set(K17_TEST_PROPERTIES "")
if(K17_SANITIZE MATCHES "address")
  set(K17_TEST_PROPERTIES ENVIRONMENT ASAN_OPTIONS=intercept_tls_get_addr=0)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible overlaps inside std::string's operator+.
  add_compile_options(-Wno-restrict)
else()
  # Clang only builds the fuzzers; the warnings that count are GCC's.
  add_compile_options(-w)
  # Entries bound by name are called without the result or the arguments that nobody needs.
  add_compile_options(-fno-sanitize=function)
endif()

include_directories(${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/platform/include)

# Adds every folder that matches one of the patterns and has a CMakeLists.txt.
macro(k17_add_folders)
  foreach(pattern ${ARGN})
    file(GLOB lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${pattern}/CMakeLists.txt)
    foreach(list ${lists})
      get_filename_component(folder ${list} DIRECTORY)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endmacro()

macro(k17_parse_target_arguments)
  cmake_parse_arguments(arg "" "" "SOURCES;LINKS;LOADS" ${ARGN})
  if(NOT arg_SOURCES)
    file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS *.cpp *.c)
  endif()
endmacro()

# LOADS names libraries that a program opens at run time: they are built with it, but not linked.
macro(k17_finish_target target)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(arg_LOADS)
    add_dependencies(${target} ${arg_LOADS})
  endif()
endmacro()

# k17_add_library(name [SOURCES ...] [LINKS ...] [LOADS ...])
# A shared library that exports what the folder's exports.map lists, and binds to its own names.
function(k17_add_library name)
  k17_parse_target_arguments(${ARGN})
  set(exports ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${exports})
  # Clang leaves its sanitizer run time to the program, so only there may names stay undefined.
  if(NOT (K17_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
  k17_finish_target(${name})
endfunction()

# k17_add_static(name [SOURCES ...] [LINKS ...] [LOADS ...])
# Code that is linked into other targets. They see its include/ folder, or without one the folder.
function(k17_add_static name)
  k17_parse_target_arguments(${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  k17_finish_target(${name})
endfunction()

# k17_add_program(name [SOURCES ...] [LINKS ...] [LOADS ...])
function(k17_add_program name)
  k17_parse_target_arguments(${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  k17_finish_target(${name})
endfunction()

# k17_add_tests(library [SOURCES ...] [LINKS ...] [LOADS ...])
# The program <library>_tests; each test runs in its own process and is labelled with the library.
function(k17_add_tests library)
  k17_add_program(${library}_tests ${ARGN} LINKS GTest::gmock GTest::gtest GTest::gtest_main)
  # Optimising GoogleTest's macros costs more build time than it saves in running them.
  target_compile_options(${library}_tests PRIVATE -O0)
  gtest_discover_tests(${library}_tests TEST_PREFIX ${library}. NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${library} TIMEOUT 300 ${K17_TEST_PROPERTIES})
endfunction()

# k17_add_sample(name [LINKS ...] [LOADS ...])
# A program of `./run demo`. It also runs as a test, writing its frames into the build folder.
function(k17_add_sample name)
  k17_add_program(${name} ${ARGN} LINKS sample_support)
  add_test(NAME samples.${name} COMMAND ${name} ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(samples.${name} PROPERTIES LABELS samples TIMEOUT 300 ${K17_TEST_PROPERTIES})
endfunction()

# k17_add_bench(library [LINKS ...] [LOADS ...])
# The program <library>_bench, which `./run bench` runs.
function(k17_add_bench library)
  k17_add_program(${library}_bench ${ARGN} LINKS benchmark::benchmark_main)
  target_include_directories(${library}_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()
