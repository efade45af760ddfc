// Running the sound tools from a test: an argument list (no shell), a scratch folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace sound_test {

namespace fs = std::filesystem;

// Starts a tool with an argument list (no shell); returns its process id, or -1.
inline pid_t start(const std::vector<std::string>& args, const std::string& errorFile = "") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit code of a started tool, or -1 when it did not end normally.
inline int exitCodeOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline bool finishedWell(pid_t pid) { return exitCodeOf(pid) == 0; }

// A scratch folder under the system's temporary folder, removed with everything in it.
class FreshFolder {
public:
    FreshFolder() {
        std::string pattern = (fs::temp_directory_path() / "velko_sound_XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) path = buf.data();
    }
    ~FreshFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;
    fs::path path;
};

inline const fs::path kBuild = VELKO_BUILD_DIR;

}  // namespace sound_test
