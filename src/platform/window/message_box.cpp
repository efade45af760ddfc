#include "platform/window/message_box.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/window/error_box.h"
#include "platform/window/system_alloc_scope.h"

extern char** environ;

namespace {

// Offscreen and dummy video have no one to press OK: our box would wait for ever there.
bool boxCanBeSeen() {
    SystemAllocScope scope;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool seen = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                std::strcmp(driver, "dummy") != 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return seen;
}

}  // namespace

void showErrorBox(const char* title, const char* text, SDL_Window* owner) {
    // Always on stderr as well. The box is our own, drawn with a system Japanese font: SDL's box
    // on X11 draws with the X server's core fonts, which seldom cover Japanese, and the pack's
    // font is no help when the pack is what is missing. SDL's box is the fallback where there is
    // no such font or no display.
    std::fprintf(stderr, "%s: %s\n", title, text);
    if (!boxCanBeSeen() || !showFontErrorBox(title, text, owner, findErrorBoxFont())) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, owner);
    }
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // The spawn call finds the end of the list by this null. The other entries point into argv's
    // strings, which stay alive until the call returns.
    args.push_back(nullptr);
    pid_t pid = 0;
    bool byPath = argv[0].find('/') != std::string::npos;
    int rc = byPath ? posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ)
                    : posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    // posix_spawn returns the error number itself, so any nonzero value means failure.
    if (rc != 0) {
        return false;
    }
    // Reap the child when it ends, so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
