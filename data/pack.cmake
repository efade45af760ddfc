# The archive rule, included last by data/CMakeLists.txt once every producer has registered its
# files: stg00.dat holds them all at its root under their file names.
get_property(pack_files GLOBAL PROPERTY VELKO_PACK_FILES)
get_property(pack_targets GLOBAL PROPERTY VELKO_PACK_TARGETS)
list(REMOVE_DUPLICATES pack_files)
list(SORT pack_files)

set(VELKO_PACK ${PROJECT_BINARY_DIR}/data/stg00.dat)
set(pack_list ${PROJECT_BINARY_DIR}/data/stg00.list)
string(REPLACE ";" "\n" pack_lines "${pack_files}")
file(GENERATE OUTPUT ${pack_list} CONTENT "${pack_lines}\n")
# Read by the data tests to rebuild the archive and compare bytes.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/data/pack_tools.txt CONTENT
  "packer=$<TARGET_FILE:velko_pack>\nlist=${pack_list}\narchive=${VELKO_PACK}\n")

add_custom_command(
  OUTPUT ${VELKO_PACK} ${PROJECT_BINARY_DIR}/stg00.dat
  COMMAND velko_pack -o ${VELKO_PACK} -l ${pack_list}
  COMMAND ${CMAKE_COMMAND} -E copy ${VELKO_PACK} ${PROJECT_BINARY_DIR}/stg00.dat
  DEPENDS velko_pack ${pack_files} ${pack_list}
  COMMENT "Packing stg00.dat"
  VERBATIM)
add_custom_target(velko_data ALL DEPENDS ${VELKO_PACK})
if(pack_targets)
  add_dependencies(velko_data ${pack_targets})
endif()
# The game opens stg00.dat in its working folder, the build folder beside the binary.
if(TARGET velko)
  add_dependencies(velko velko_data)
endif()
