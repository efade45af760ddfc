// Opens the headless GL device, as the image tests do, then leaks one block of its own. Under
// LeakSanitizer the run must fail and name this file's function, while the graphics driver's own
// leftovers stay suppressed.
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/render/gl33/gl_device.h"

namespace {

volatile int* leakedOnPurpose = nullptr;

void leakOneBlock() { leakedOnPurpose = new int[32]; }

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window =
        SDL_CreateWindow("leak probe", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    PresentParams params{};
    std::string error;
    {
        auto device = GlDevice::create(window, DeviceKind::hardware, params, error);
        if (!device) {
            std::fprintf(stderr, "GL device: %s\n", error.c_str());
            return 2;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (argc > 1 && std::string(argv[1]) == "--leak") {
        leakOneBlock();
        leakedOnPurpose = nullptr;
    }
    return 0;
}
