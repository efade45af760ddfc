# Warnings for our own code; generated sources (flex, bison) use velko_relax_warnings.
option(VELKO_WERROR "Treat warnings in our code as errors" ON)
set(VELKO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
if(VELKO_WERROR)
  list(APPEND VELKO_WARNINGS -Werror)
endif()
# Determinism: no fused multiply-add, no fast-math anywhere.
set(VELKO_FP_FLAGS -ffp-contract=off -fno-fast-math)
add_compile_options(${VELKO_FP_FLAGS})

function(velko_warnings target)
  target_compile_options(${target} PRIVATE ${VELKO_WARNINGS})
endfunction()

function(velko_relax_warnings)
  # flex and bison output is not ours to clean up
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS
    "-Wno-error;-Wno-old-style-cast;-Wno-shadow;-Wno-unused;-Wno-conversion;-Wno-sign-conversion")
endfunction()

# The deterministic layers (core, script, script/compiler, field) call this for their library:
# there a silent narrowing or sign change alters play, so every conversion is spelt out.
function(velko_deterministic_warnings target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
