# `cmake --install`: the game where Linux games usually go under the prefix. The game knows it is
# installed when its binary sits in <prefix>/bin (or games/) beside <prefix>/share/velko/stg00.dat
# (src/app/game_paths.h); it then keeps its own files in the user's data folder.
include(GNUInstallDirs)
if(NOT CMAKE_INSTALL_BINDIR MATCHES "^(bin|games)$" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "the installed game finds its data only from bin/ or games/ beside share/velko: "
    "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR}, CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR}")
endif()

install(TARGETS velko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELKO_BUILD_DATA)
  set(velko_share ${CMAKE_INSTALL_DATADIR}/velko)
  install(FILES ${PROJECT_BINARY_DIR}/data/stg00.dat DESTINATION ${velko_share})
  install(FILES ${VELKO_MANUAL} DESTINATION ${velko_share}/マニュアル)
  # the window icon drawn by the texture generator, 64 x 64
  install(FILES ${PROJECT_BINARY_DIR}/data/textures/icon.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME velko.png)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/velko.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velko)
endif()
