# GoogleTest: Debian's library on the host, built from Debian's sources for other processors.
include(GoogleTest)

function(k17_build_googletest)
  set(INSTALL_GTEST OFF)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(target gtest gtest_main gmock gmock_main)
    target_compile_options(${target} PRIVATE -Wno-error -O1)
  endforeach()
endfunction()

if(CMAKE_CROSSCOMPILING)
  k17_build_googletest()
else()
  find_package(GTest CONFIG REQUIRED)
endif()
