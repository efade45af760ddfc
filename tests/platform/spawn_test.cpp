/*
 * Starts a real program and checks that its argument arrives whole, then that failed starts come
 * back as false.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/window/message_box.h"

namespace {

TEST(Spawn, RunsWithItsOwnArgumentsAndNoShell) {
    std::string marker = ::testing::TempDir() + "velko_spawn_" + std::to_string(getpid());
    std::filesystem::remove(marker);
    // a shell would split this name or expand the $; an argument list passes it whole
    std::string odd = marker + " $(x)";
    ASSERT_TRUE(spawnDetached({"/usr/bin/touch", odd}));
    // The program runs on its own and may finish after the call returns, so this polls for up to
    // 200 * 10 ms, or two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(odd); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove(odd);
}

TEST(Spawn, AMissingProgramIsReportedNotFatal) {
    EXPECT_FALSE(spawnDetached({}));
    EXPECT_FALSE(spawnDetached({"/no/such/folder/Config"}));
    // A bare name that cannot be found fails like a bad path.
    EXPECT_FALSE(spawnDetached({"velko-no-such-program"}));
}

}  // namespace
