#include "app/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/game_error.h"

namespace {

void spinUntilIdle(const WorkerThread& worker) {
    while (!worker.isIdle()) {
        std::this_thread::yield();
    }
}

TEST(WorkerThread, StartsIdleAndRefusesAnEmptyJob) {
    WorkerThread worker;
    EXPECT_TRUE(worker.isIdle());
    EXPECT_FALSE(worker.post(WorkerThread::Job()));
    EXPECT_TRUE(worker.isIdle());
}

TEST(WorkerThread, RefusesAPostWhileBusy) {
    WorkerThread worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int ran = 0;
    ASSERT_TRUE(worker.post([&ran, released] {
        released.wait();
        ++ran;
    }));
    EXPECT_FALSE(worker.isIdle());
    EXPECT_FALSE(worker.post([&ran] { ran += 100; }));
    release.set_value();
    worker.waitIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(worker.post([&ran] { ++ran; }));
    worker.waitIdle();
    EXPECT_EQ(ran, 2);
}

// Every round's effect must be visible once idle is seen, and no post right after idle may sleep.
TEST(WorkerThread, ThousandsOfPostThenIdleRoundsLoseNothing) {
    WorkerThread worker;
    constexpr int kRounds = 20000;
    int counter = 0;  // plain on purpose: only the hand-over orders it
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(worker.post([&counter] { ++counter; })) << round;
        if (round % 2 == 0) {
            spinUntilIdle(worker);
        } else {
            worker.waitIdle();
        }
        ASSERT_EQ(counter, round + 1);
    }
}

// What a job holds is released before idle is published, so the main thread may free it then.
TEST(WorkerThread, AJobsCapturesAreGoneOnceIdle) {
    WorkerThread worker;
    auto held = std::make_shared<int>(1);
    ASSERT_TRUE(worker.post([held] { ++*held; }));
    worker.waitIdle();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 2);
}

TEST(WorkerThread, AnErrorInAJobArrivesOnTheMainThreadOnce) {
    WorkerThread worker;
    ASSERT_TRUE(worker.post([] { throw GameError("stage%d.datが壊れています", 3); }));
    worker.waitIdle();
    std::exception_ptr failure = worker.takeFailure();
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const GameError& e) {
        EXPECT_STREQ(e.text(), "stage3.datが壊れています");
    }
    EXPECT_FALSE(worker.takeFailure());

    ASSERT_TRUE(worker.post([] { throw std::runtime_error("other"); }));
    worker.waitIdle();
    EXPECT_THROW(std::rethrow_exception(worker.takeFailure()), std::runtime_error);

    // a failed job leaves the worker ready for the next
    bool ran = false;
    ASSERT_TRUE(worker.post([&ran] { ran = true; }));
    worker.waitIdle();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(worker.takeFailure());
}

// Shut-down during a job: the worker is gone only after the job, so what it used may go next.
TEST(WorkerThread, DestructionWaitsForARunningJob) {
    auto used = std::make_unique<int>(0);
    std::promise<void> started;
    {
        WorkerThread worker;
        ASSERT_TRUE(worker.post([&started, target = used.get()] {
            started.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            *target = 7;
        }));
        started.get_future().wait();
    }
    EXPECT_EQ(*used, 7);
    used.reset();
}

TEST(WorkerThread, DestructionRunsAJobPostedJustBefore) {
    std::atomic<bool> ran = false;
    {
        WorkerThread worker;
        ASSERT_TRUE(worker.post([&ran] { ran = true; }));
    }
    EXPECT_TRUE(ran);
}

TEST(WorkerThread, RunsJobsAtWhateverPriorityItGets) {
    WorkerThread worker;
    worker.setPriority(WorkerThread::kPriorityAboveNormal);
    std::thread::id ranOn;
    ASSERT_TRUE(worker.post([&ranOn] { ranOn = std::this_thread::get_id(); }));
    worker.waitIdle();
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
