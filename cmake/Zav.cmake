# Project-wide build rules: warnings, sanitizers, ccache and the helpers every
# subsystem uses to declare its library, its tests and its benchmarks.

find_program(ZAV_CCACHE ccache)
if(ZAV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZAV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZAV_CCACHE})
endif()

set(ZAV_WARNINGS -Wall -Wextra)

if(ZAV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZAV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)
if(ZAV_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  enable_testing()
  # Header-only helpers every test program shares (base/tests/support/, such as
  # ShellCommand.h); zav_tests links it into each test program.
  add_library(zav_test_support INTERFACE)
  target_include_directories(zav_test_support INTERFACE ${PROJECT_SOURCE_DIR})
endif()

# Python used by tests as an independent oracle: Debian's, which has numpy.
find_program(ZAV_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZAV_PYTHON)
  find_program(ZAV_PYTHON python3)
endif()

# zav_library(<target> [SHARED] DIRS <dir>... [DEPS <target>...] [PRIVATE_DEPS <target>...])
# Globs the sources of the listed folders (relative to the calling folder).
# Every target sees the source root on its include path, so includes read
# "base/system/ZAVLock.h".
function(zav_library name)
  cmake_parse_arguments(Z "SHARED" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS Z_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c"
      "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h")
    list(APPEND srcs ${found})
  endforeach()
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.(cpp|c)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Z_DEPS} ${Z_PRIVATE_DEPS} Threads::Threads)
    return()
  endif()
  if(Z_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZAV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${Z_DEPS} Threads::Threads PRIVATE ${Z_PRIVATE_DEPS})
endfunction()

# zav_tests(<subsystem> DEPS <target>... [SOURCES_DIR <dir>])
# One GoogleTest program per subsystem from tests/*.cpp; CTest names are
# "<subsystem>.<Suite>.<Case>" so that `ctest -R '^base\.'` picks a subsystem.
# Tests find their fixtures through ZAV_TEST_DIR (the tests folder), write into
# ZAV_TEST_OUT (a folder in the build tree) and call Debian's python through
# ZAV_PYTHON.
function(zav_tests subsystem)
  if(NOT ZAV_TESTS)
    return()
  endif()
  cmake_parse_arguments(Z "" "SOURCES_DIR" "DEPS" ${ARGN})
  if(NOT Z_SOURCES_DIR)
    set(Z_SOURCES_DIR tests)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${Z_SOURCES_DIR}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/${Z_SOURCES_DIR}/*.h")
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "${subsystem}")
  set(exe ${tname}_tests)
  add_executable(${exe} ${srcs})
  target_compile_options(${exe} PRIVATE ${ZAV_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${Z_DEPS} zav_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/test-out")
  file(MAKE_DIRECTORY "${outdir}")
  target_compile_definitions(${exe} PRIVATE
    ZAV_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${Z_SOURCES_DIR}"
    ZAV_TEST_OUT="${outdir}"
    ZAV_PYTHON="${ZAV_PYTHON}"
    ZAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${exe}
    TEST_PREFIX "${tname}."
    WORKING_DIRECTORY "${outdir}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${tname})
endfunction()

# The tests of `subsystem` that match the gtest filter, again with one more
# environment variable (NAME=VALUE), as <subsystem>.<tag>.<suite>.<test>:
# for instance the vector kernels held to the AVX2 set on a processor that
# has AVX-512 (ZAV_KERNEL_SET=avx2).
function(zav_tests_again subsystem tag filter env)
  string(REPLACE "/" "_" tname "${subsystem}")
  if(NOT TARGET ${tname}_tests)
    return()
  endif()
  gtest_discover_tests(${tname}_tests
    TEST_PREFIX "${tname}.${tag}."
    TEST_FILTER "${filter}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test-out"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${tname} ENVIRONMENT "${env}")
endfunction()
