# One static library per source folder: velko_module(NAME [DIR dir] [RECURSE] [DEPS ...]
# [PRIVATE_DEPS ...]). DEPS are part of the library's interface; PRIVATE_DEPS (a backend's SDL,
# libepoxy, Boost) stay inside it, so no caller sees their headers.
function(velko_module name)
  cmake_parse_arguments(M "RECURSE" "DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(M_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${M_DIR})
  endif()
  if(M_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// module without sources yet\n")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  velko_warnings(${name})
endfunction()

# Headless runs: real GL through SDL's offscreen driver, no sound card needed.
set(VELKO_TEST_ENV "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;VELKO_DATA_DIR=${PROJECT_BINARY_DIR}/data")
if(VELKO_SANITIZE)
  list(APPEND VELKO_TEST_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endif()

# One test binary per tests/<area> folder, every TEST registered with ctest.
function(velko_test_area area)
  cmake_parse_arguments(T "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target test_${area})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${T_DEPS} velko_test_support GTest::gtest GTest::gtest_main
    GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    VELKO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
    VELKO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  velko_warnings(${target})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  # The environment goes in through env(1): a list-valued ENVIRONMENT property loses all but
  # its first entry on the way through test discovery.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "env;${VELKO_TEST_ENV}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${T_LABEL})
endfunction()
