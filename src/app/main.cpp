// Program entry: everything is chosen and built by the composition root.
#include "app/game_main.h"

int main(int argc, char** argv) { return runGame(argc, argv); }
