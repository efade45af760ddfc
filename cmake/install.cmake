# `cmake --install`: the game where Linux games usually go under the prefix. The game knows it is
# installed when its binary sits in <prefix>/bin (or games/) beside <prefix>/share/velko/stg00.dat
# (or games/ beside share/games/velko, as Debian's games have it) (src/app/game_paths.h); it then
# keeps its own files in the user's data folder.
include(GNUInstallDirs)
if(NOT ((CMAKE_INSTALL_BINDIR MATCHES "^(bin|games)$" AND CMAKE_INSTALL_DATADIR STREQUAL "share")
        OR (CMAKE_INSTALL_BINDIR STREQUAL "games" AND CMAKE_INSTALL_DATADIR STREQUAL "share/games")))
  message(WARNING "the installed game finds its data only from bin/ or games/ beside share/velko, "
    "or games/ beside share/games/velko: CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR}, "
    "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR}")
endif()

install(TARGETS velko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELKO_BUILD_DATA)
  set(velko_share ${CMAKE_INSTALL_DATADIR}/velko)
  install(FILES ${PROJECT_BINARY_DIR}/data/stg00.dat DESTINATION ${velko_share})
  install(FILES ${VELKO_MANUAL} DESTINATION ${velko_share}/マニュアル)
  # Desktops look for entries and icons only under share/, whatever the game's data folder is.
  # The window icon drawn by the texture generator, 64 x 64:
  install(FILES ${PROJECT_BINARY_DIR}/data/textures/icon.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/64x64/apps RENAME velko.png)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/velko.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velko)
endif()
