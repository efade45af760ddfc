// Error boxes and starting outside programs.
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

// Writes the error to stderr and shows it in a box (owned by the window when given) where there
// is a display.
void showErrorBox(const char* title, const char* text, SDL_Window* owner = nullptr);

// Starts a program with its own argument list, no shell between; it is not waited for.
// A program given with a slash is run from that path, anything else is looked up in PATH.
bool spawnDetached(const std::vector<std::string>& argv);
