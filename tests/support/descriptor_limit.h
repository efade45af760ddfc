// An open that fails, injected for real: while one lives, this process can open no further
// file (the kernel's descriptor limit, which binds root as well); an open fails with EMFILE.
// Removing or renaming a file needs no descriptor and still works.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &saved);
        // the lowest free descriptor: every one below it is in use
        const int lowest = open("/dev/null", O_RDONLY);
        if (lowest < 0) return;
        close(lowest);
        rlimit limit = saved;
        limit.rlim_cur = static_cast<rlim_t>(lowest);
        active = setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

    bool isActive() const { return active; }

private:
    rlimit saved{};
    bool active = false;
};

}  // namespace testsupport
