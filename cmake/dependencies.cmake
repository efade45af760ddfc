# Every library comes from Debian's packages; scripts/setup.sh installs them. A missing one stops
# the configure step with the package to install, rather than a compile error later.

function(velko_missing what debian)
  message(FATAL_ERROR "${what} was not found: install the Debian package ${debian} "
                      "(scripts/setup.sh installs everything the build needs)")
endfunction()

# velko_need_pkg(PREFIX DEBIAN pkg MODULES mod...): pkg-config modules as PkgConfig::PREFIX
macro(velko_need_pkg prefix)
  cmake_parse_arguments(_need "" "DEBIAN" "MODULES" ${ARGN})
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${_need_MODULES})
  if(NOT ${prefix}_FOUND)
    velko_missing("pkg-config module(s) ${_need_MODULES}" "${_need_DEBIAN}")
  endif()
endmacro()

# velko_need_header(VAR header debian): a header-only dependency's include folder in VAR
function(velko_need_header var header debian)
  find_path(${var} ${header})
  if(NOT ${var})
    velko_missing("${header}" "${debian}")
  endif()
endfunction()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  velko_missing("pkg-config" "pkg-config")
endif()
find_package(Threads REQUIRED)
velko_need_pkg(SDL2 DEBIAN libsdl2-dev MODULES sdl2)
velko_need_pkg(SDL2_MIXER DEBIAN libsdl2-mixer-dev MODULES SDL2_mixer)
velko_need_pkg(SDL2_TTF DEBIAN libsdl2-ttf-dev MODULES SDL2_ttf)
velko_need_pkg(EPOXY DEBIAN libepoxy-dev MODULES epoxy)
velko_need_pkg(PNG DEBIAN libpng-dev MODULES libpng)
velko_need_pkg(ZLIB DEBIAN zlib1g-dev MODULES zlib)
velko_need_pkg(FREETYPE DEBIAN libfreetype-dev MODULES freetype2)
velko_need_pkg(VORBISENC DEBIAN libvorbis-dev MODULES vorbisenc vorbisfile)
velko_need_pkg(VELKO_VORBIS DEBIAN "libvorbis-dev and libogg-dev" MODULES vorbis ogg)
if(VELKO_BUILD_DATA)
  velko_need_pkg(CAIRO DEBIAN "libcairo2-dev and libpango1.0-dev" MODULES cairo pangocairo pangoft2)
else()
  pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo pangocairo pangoft2)
endif()

find_package(Boost QUIET COMPONENTS context)
if(NOT Boost_FOUND)
  velko_missing("Boost.Context" "libboost-context-dev")
endif()

find_package(FLEX QUIET)
if(NOT FLEX_FOUND)
  velko_missing("flex" "flex")
endif()
# flex's C++ scanner class header is not in the flex package itself
velko_need_header(FLEXLEXER_INCLUDE_DIR FlexLexer.h libfl-dev)
find_package(BISON 3.2 QUIET)
if(NOT BISON_FOUND)
  velko_missing("bison 3.2 or later" "bison")
endif()

# PhysicsFS ships no pkg-config file on every release
velko_need_header(PHYSFS_INCLUDE_DIR physfs.h libphysfs-dev)
find_library(PHYSFS_LIBRARY physfs)
if(NOT PHYSFS_LIBRARY)
  velko_missing("libphysfs" "libphysfs-dev")
endif()
add_library(velko_physfs INTERFACE)
target_include_directories(velko_physfs INTERFACE ${PHYSFS_INCLUDE_DIR})
target_link_libraries(velko_physfs INTERFACE ${PHYSFS_LIBRARY})

velko_need_header(GLM_INCLUDE_DIR glm/glm.hpp libglm-dev)
add_library(velko_glm INTERFACE)
target_include_directories(velko_glm INTERFACE ${GLM_INCLUDE_DIR})
target_compile_definitions(velko_glm INTERFACE GLM_FORCE_LEFT_HANDED GLM_FORCE_DEPTH_ZERO_TO_ONE)

velko_need_header(TOMLPP_INCLUDE_DIR toml++/toml.h libtomlplusplus-dev)

if(VELKO_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND OR NOT TARGET GTest::gmock)
    velko_missing("GoogleTest and GoogleMock" "libgtest-dev and libgmock-dev")
  endif()
  include(GoogleTest)
endif()
if(VELKO_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    velko_missing("Google Benchmark" "libbenchmark-dev")
  endif()
  # the script machine's yardstick
  velko_need_pkg(LUA54 DEBIAN liblua5.4-dev MODULES lua5.4)
endif()
