#include "platform/window/message_box.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

extern char** environ;

void showErrorBox(const char* title, const char* text, SDL_Window* owner) {
    // Always on stderr as well: under X11, SDL draws its own box with the X server's core fonts,
    // which seldom cover Japanese (the lines vanish in the C locale, turn to stray Latin letters
    // in a UTF-8 one); zenity is tried only where that box cannot be shown at all.
    std::fprintf(stderr, "%s: %s\n", title, text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, owner);
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    bool byPath = argv[0].find('/') != std::string::npos;
    int rc = byPath ? posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ)
                    : posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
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
