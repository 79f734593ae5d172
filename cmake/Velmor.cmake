# Build conventions shared by every folder.
#
# velmor_add_library(<target> [AREA <label>] [DEPS <libs>...] [TEST_DEPS <libs>...]
#                    [TEST_LABELS <labels>...] [TEST_ENV <VAR=value>...])
#   Builds a static library from the .cpp files under src/ and its subfolders
#   (private includes are written relative to src/) with include/ as its public
#   include folder, and, when tests/*.cpp exist, a GoogleTest executable
#   <target>_tests whose cases are registered in CTest with the labels AREA and
#   TEST_LABELS.

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)

if(VELMOR_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELMOR_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VELMOR_SANITIZER STREQUAL "fuzzer")
  # clang only: everything is checked by ASan+UBSan; the libraries and the harnesses of fuzz/
  # are also instrumented for libFuzzer's coverage (VELMOR_FUZZ_COVERAGE), the test programs,
  # which no fuzzer runs, are not (that instrumentation costs compile time in every function).
  # The harnesses add libFuzzer's main when they link.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined
                      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/ubsan-ignorelist.txt)
  add_link_options(-fsanitize=address,undefined)
  set(VELMOR_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
elseif(NOT VELMOR_SANITIZER STREQUAL "")
  message(FATAL_ERROR "Unknown VELMOR_SANITIZER '${VELMOR_SANITIZER}'")
endif()

add_compile_options(-Wall -Wextra)

# LLVM's linker, where it is installed, links the test programs (large static libraries with
# their debug line tables) four times faster than the system's default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" VELMOR_HAS_LLD)
if(VELMOR_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A test run checks each test program in one of its builds only (scripts/test.sh): the drawing
# tests (label gl) under a virtual display in the plain build, the ordinary tests of the sanitized
# folders under the sanitizers. A program checked elsewhere is left out of this build's default
# target and out of CTest.
set(VELMOR_TESTS_ELSEWHERE "" CACHE STRING "Folders whose test programs, drawing tests apart, this build leaves out")
option(VELMOR_DRAWING_TESTS "Build and register the drawing tests (label gl)" ON)
# With CMAKE_UNITY_BUILD, whether the test programs are compiled in batches as well. The
# drawing tests and the tests of the widgets are written one file at a time and are not.
option(VELMOR_UNITY_TESTS "Compile the test programs in batches too in a unity build" ON)

# velmor_add_test_program(<name> SOURCES <files>... [DEPS <libs>...] [AREA <label>]
#                         [LABELS <labels>...] [ENV <VAR=value>...] [SERIAL_CASES <regex>])
#   A GoogleTest executable whose cases are registered in CTest with the labels
#   AREA and LABELS and the environment ENV. Cases whose names match SERIAL_CASES
#   run while no other test runs (they read the shared X screen, where another
#   test's window could lie over theirs).
function(velmor_add_test_program name)
  cmake_parse_arguments(ARG "" "AREA;SERIAL_CASES" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(NOT VELMOR_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(NOT TARGET Qt5::Core)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      VELMOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      VELMOR_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if("gl" IN_LIST ARG_LABELS)
    set(checked_here ${VELMOR_DRAWING_TESTS})
  elseif(folder IN_LIST VELMOR_TESTS_ELSEWHERE)
    set(checked_here OFF)
  else()
    set(checked_here ON)
  endif()
  if(NOT checked_here)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(env ${ARG_ENV})
  list(APPEND env "VELMOR_BINARY_DIR=${PROJECT_BINARY_DIR}")
  # What the programs under test log goes to a folder of the build, never to the user's own log.
  list(APPEND env "XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/test-state")
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${name}_CASES)
  # gtest_discover_tests flattens list-valued properties, so labels and the
  # environment are applied by a script of our own that runs after discovery.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
      "if(${name}_CASES)\n"
      "  set_tests_properties(\${${name}_CASES} PROPERTIES\n"
      "      LABELS [==[${ARG_AREA};${ARG_LABELS}]==]\n"
      "      ENVIRONMENT [==[${env}]==]\n"
      "      TIMEOUT 600)\n"
      "endif()\n")
  if(ARG_SERIAL_CASES)
    file(APPEND ${properties_file}
        "foreach(test_case IN LISTS ${name}_CASES)\n"
        "  if(test_case MATCHES [==[${ARG_SERIAL_CASES}]==])\n"
        "    set_tests_properties(\${test_case} PROPERTIES RUN_SERIAL TRUE)\n"
        "  endif()\n"
        "endforeach()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# velmor_add_tests(<library> [AREA <label>] [DEPS ...] [LABELS ...] [ENV ...])
#   <library>_tests from the folder's tests/*.cpp, when there are any.
function(velmor_add_tests target)
  cmake_parse_arguments(ARG "" "AREA" "DEPS;LABELS;ENV" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    velmor_add_test_program(${target}_tests SOURCES ${test_sources} DEPS ${target} ${ARG_DEPS}
                            AREA ${ARG_AREA} LABELS ${ARG_LABELS} ENV ${ARG_ENV})
  endif()
endfunction()

function(velmor_add_library target)
  cmake_parse_arguments(ARG "" "AREA" "DEPS;TEST_DEPS;TEST_LABELS;TEST_ENV" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                          PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_options(${target} PRIVATE ${VELMOR_FUZZ_COVERAGE})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  # Folders without Qt get no Qt code generation (and no warning about it).
  if(NOT TARGET Qt5::Core)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  if(NOT ARG_AREA)
    set(ARG_AREA ${target})
  endif()
  velmor_add_tests(${target} AREA ${ARG_AREA} DEPS ${ARG_TEST_DEPS}
                   LABELS ${ARG_TEST_LABELS} ENV ${ARG_TEST_ENV})
endfunction()
