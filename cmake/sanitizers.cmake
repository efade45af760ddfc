if(VELKO_SANITIZE)
  # halt on the first report so a sanitizer finding fails the run
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_definitions(VELKO_SANITIZE=1)
endif()

if(VELKO_FUZZ)
  # every library carries coverage for libFuzzer; only the fuzz targets link its main
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELKO_SANITIZE=1 VELKO_FUZZ=1)
endif()

if(VELKO_SANITIZE_THREAD)
  # the fiber layer tells the sanitizer about its stack switches (VELKO_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(VELKO_SANITIZE_THREAD=1)
endif()
