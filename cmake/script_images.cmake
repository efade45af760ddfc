# Bullet-script images of the data pack.
#
# velko_script_images([SOURCE_DIR <dir>]) compiles every root source (<dir>/*.rds) with scriptc
# into ${PROJECT_BINARY_DIR}/data/scripts/<name>.rdl and registers the images with
# velko_pack_files. Sources in subfolders are only imported by roots; every image is rebuilt when
# any source under <dir> or the compiler changes.
function(velko_script_images)
  cmake_parse_arguments(S "" "SOURCE_DIR" "" ${ARGN})
  if(NOT S_SOURCE_DIR)
    set(S_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB roots CONFIGURE_DEPENDS ${S_SOURCE_DIR}/*.rds)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${S_SOURCE_DIR}/*.rds)
  list(SORT roots)
  set(out_dir ${PROJECT_BINARY_DIR}/data/scripts)
  set(images)
  foreach(root ${roots})
    get_filename_component(name ${root} NAME_WE)
    set(image ${out_dir}/${name}.rdl)
    add_custom_command(
      OUTPUT ${image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND scriptc -o ${image} ${root}
      DEPENDS scriptc ${sources}
      COMMENT "Compiling script image ${name}.rdl"
      VERBATIM)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(script_images ALL DEPENDS ${images})
  velko_pack_files(TARGET script_images FILES ${images})
endfunction()
