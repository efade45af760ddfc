// Runs a program of the build (the game, a tool) as a child and waits for it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // The child's whole environment; empty: this process's own.
    std::vector<std::string> env;
    std::string folder;      // the child's working folder; empty: this one
    std::string stdoutPath;  // where its stdout goes; empty: this process's stdout
    std::string stderrPath;  // likewise stderr
};

// The exit status; -1000 when the child could not start, -2000 when it did not exit by itself.
int runChild(const ChildRun& run);

// This process's environment without the variables of the names given.
std::vector<std::string> environmentWithout(const std::vector<std::string>& names);

}  // namespace testsupport
