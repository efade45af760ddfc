/*
 * Starts a program through posix_spawn, with its folder and output files set up in the child, then
 * blocks until it ends and folds the outcome into one int. The environment filter returns a list
 * that can be passed on as a child's environment.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

namespace {

// The pointers lead into the strings given, so those must stay alive and unchanged while the
// result is in use. The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

int runChild(const ChildRun& run) {
    std::vector<std::string> argvStore = run.argv;
    std::vector<std::string> envStore = run.env;
    std::vector<char*> argv = pointers(argvStore);
    std::vector<char*> envp = pointers(envStore);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added: with the folder changed first, relative output paths
    // resolve inside it.
    if (!run.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
    if (!run.stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, run.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!run.stderrPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, run.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                               run.env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1000;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
}

std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        // The added equals sign makes the whole name count: dropping HOME removes HOME=a but keeps
        // HOMEDIR=b.
        for (const std::string& name : names) dropped |= entry.rfind(name + "=", 0) == 0;
        if (!dropped) env.push_back(entry);
    }
    return env;
}

}  // namespace testsupport
