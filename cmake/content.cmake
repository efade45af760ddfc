# Content producers register what goes into stg00.dat:
#   velko_pack_files(TARGET <target> FILES <absolute paths in the build tree>...)
# The pack rule in data/CMakeLists.txt, defined after every producer, archives them all
# under their file names.
define_property(GLOBAL PROPERTY VELKO_PACK_FILES BRIEF_DOCS "files of stg00.dat" FULL_DOCS "files of stg00.dat")
define_property(GLOBAL PROPERTY VELKO_PACK_TARGETS BRIEF_DOCS "targets making them" FULL_DOCS "targets making them")

function(velko_pack_files)
  cmake_parse_arguments(P "" "TARGET" "FILES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VELKO_PACK_FILES ${P_FILES})
  if(P_TARGET)
    set_property(GLOBAL APPEND PROPERTY VELKO_PACK_TARGETS ${P_TARGET})
  endif()
endfunction()
