/*
 * Checks runLoadTask, which hands a job to a WorkerThread and keeps pacing frames on the calling
 * thread until both the job and the wipe are finished. FakeScreen takes the place of the display:
 * it counts frames, logs the draw, wait and present calls and gives each test a hook inside
 * waitFrame. Through that hook a test pins down the thread timing, either by waiting for the
 * worker in frame 1 or by opening a Gate at a chosen frame. Further cases cover quitting, a busy
 * worker, errors thrown in a job and coroutines started on the worker.
 */
#include "app/load_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <string>

#include "app/load_screen.h"
#include "core/coroutine.h"
#include "core/game_error.h"

namespace {

constexpr int kWipeHalf = 62;

// A wipe of 62 frames per half, a message queue and a frame log ("dwp" per paced frame).
class FakeScreen final : public LoadScreen {
public:
    std::deque<Message> messages;
    std::string calls;       // d draw, w wait, p present
    std::string wipeStarts;  // c cover, u uncover
    // Frames left in the current half; drawWipe counts it down and 0 means finished.
    int wipeLeft = 0;
    int frames = 0;
    int handled = 0;
    std::function<void(int)> onFrame;  // called while pacing frame n (1-based)

    Message pumpMessage() override {
        if (messages.empty()) {
            return Message::None;
        }
        Message m = messages.front();
        // Quit is only looked at, so later calls return it again, and it does not count as
        // handled.
        if (m == Message::Quit) {
            return m;  // stays queued
        }
        messages.pop_front();
        ++handled;
        return m;
    }
    void startWipe(bool covering) override {
        wipeStarts += covering ? 'c' : 'u';
        wipeLeft = kWipeHalf;
    }
    bool isWipeFinished() override { return wipeLeft == 0; }
    void drawWipe() override {
        // A finished wipe still counts as a drawn frame, which lets frames run past 62 while a job
        // is pending.
        if (wipeLeft > 0) {
            --wipeLeft;
        }
        ++frames;
        calls += 'd';
    }
    void waitFrame() override {
        calls += 'w';
        // drawWipe has already raised frames, so the hook sees 1 in the first frame.
        if (onFrame) {
            onFrame(frames);
        }
    }
    void present() override { calls += 'p'; }
};

std::string pacedFrames(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "dwp";
    }
    return s;
}

// A job that blocks until the fake screen reaches a given frame.
struct Gate {
    std::promise<void> open;
    // A shared_future can be copied, so the job keeps its own handle on the signal. open may be
    // set only once; a second set_value throws.
    std::shared_future<void> opened = open.get_future().share();
    // ran must outlive the job, which writes through the pointer on the worker thread.
    WorkerThread::Job job(bool* ran) {
        return [f = opened, ran] {
            f.wait();
            *ran = true;
        };
    }
};

TEST(LoadTask, JobDoneEarlyStillWaitsForTheWipeToClose) {
    WorkerThread worker;
    FakeScreen screen;
    bool ran = false;
    screen.onFrame = [&](int frame) {
        if (frame == 1) {
            // Forces the job to be finished in frame 1, so the other 61 frames are due to the wipe
            // alone.
            worker.waitIdle();
        }
    };
    EXPECT_EQ(runLoadTask(
                  worker, [&ran] { ran = true; }, true, screen),
              LoadResult::Done);
    EXPECT_TRUE(ran);
    EXPECT_EQ(screen.frames, kWipeHalf);
    EXPECT_EQ(screen.calls, pacedFrames(kWipeHalf));
    EXPECT_EQ(screen.wipeStarts, "cu");  // uncovering begins once loading is over
}

TEST(LoadTask, ClosedWipeKeepsDrawingUntilTheJobEnds) {
    WorkerThread worker;
    FakeScreen screen;
    Gate gate;
    bool ran = false;
    screen.onFrame = [&](int frame) {
        // This is 38 frames after the wipe has closed, so only the job is still being waited for.
        if (frame == 100) {
            gate.open.set_value();
        }
    };
    EXPECT_EQ(runLoadTask(worker, gate.job(&ran), true, screen), LoadResult::Done);
    EXPECT_TRUE(ran);
    // A lower bound only: the worker needs some time after the gate opens, and more frames may
    // pass before it is seen idle.
    EXPECT_GE(screen.frames, 100);
    EXPECT_EQ(screen.calls, pacedFrames(screen.frames));
    EXPECT_EQ(screen.wipeStarts, "cu");
}

TEST(LoadTask, WithoutTheWipeOnlyTheJobIsAwaited) {
    WorkerThread worker;
    FakeScreen screen;
    Gate gate;
    bool ran = false;
    screen.onFrame = [&](int frame) {
        if (frame == 5) {
            gate.open.set_value();
        }
    };
    EXPECT_EQ(runLoadTask(worker, gate.job(&ran), false, screen), LoadResult::Done);
    EXPECT_TRUE(ran);
    EXPECT_GE(screen.frames, 5);
    EXPECT_EQ(screen.wipeStarts, "");
}

TEST(LoadTask, WithoutTheWipeAHalfStillRunningIsFinished) {
    WorkerThread worker;
    FakeScreen screen;
    screen.wipeLeft = 30;  // the uncovering of an earlier change
    screen.onFrame = [&](int frame) {
        if (frame == 1) {
            worker.waitIdle();
        }
    };
    EXPECT_EQ(runLoadTask(
                  worker, [] {}, false, screen),
              LoadResult::Done);
    // The leftover 30 frames are drawn out although the job ended in frame 1 and no new wipe was
    // started.
    EXPECT_EQ(screen.frames, 30);
    EXPECT_EQ(screen.wipeStarts, "");
}

TEST(LoadTask, WaitingMessagesAreHandledBeforeAFrameIsDrawn) {
    WorkerThread worker;
    FakeScreen screen;
    screen.messages = {LoadScreen::Message::Handled, LoadScreen::Message::Handled};
    screen.onFrame = [&](int frame) {
        if (frame == 1) {
            EXPECT_EQ(screen.handled, 2);
            worker.waitIdle();
        }
        if (frame == 10) {
            screen.messages.push_back(LoadScreen::Message::Handled);
        }
    };
    EXPECT_EQ(runLoadTask(
                  worker, [] {}, true, screen),
              LoadResult::Done);
    EXPECT_EQ(screen.handled, 3);
    EXPECT_EQ(screen.frames, kWipeHalf);  // handling a message draws no frame
}

TEST(LoadTask, QuitReturnsAtOnceAndLeavesTheQuitQueued) {
    struct Case {
        const char* name;
        int quitAtFrame;  // 0: already waiting before the first frame
    };
    const Case cases[] = {{"before any frame", 0}, {"mid-wipe", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerThread worker;
        FakeScreen screen;
        Gate gate;
        bool ran = false;
        if (c.quitAtFrame == 0) {
            screen.messages = {LoadScreen::Message::Quit};
        }
        screen.onFrame = [&](int frame) {
            // Frames count from 1, so this does not fire for the case with 0.
            if (frame == c.quitAtFrame) {
                screen.messages.push_back(LoadScreen::Message::Quit);
            }
        };
        EXPECT_EQ(runLoadTask(worker, gate.job(&ran), true, screen), LoadResult::Quit);
        EXPECT_EQ(screen.frames, c.quitAtFrame);
        EXPECT_EQ(screen.messages.size(), 1u);
        // The covering half has begun even when Quit was waiting from the start.
        EXPECT_EQ(screen.wipeStarts, "c");
        EXPECT_FALSE(worker.isIdle());  // the job goes on; the caller waits before shutting down
        // The job writes to ran, which dies at the end of this pass, so the job must be let go and
        // awaited here.
        gate.open.set_value();
        worker.waitIdle();
        EXPECT_TRUE(ran);
    }
}

TEST(LoadTask, BusyWorkerRefusesAndNothingStarts) {
    WorkerThread worker;
    FakeScreen screen;
    Gate gate;
    bool first = false;
    bool second = false;
    // Holds the worker, so the job given to runLoadTask has to be turned away.
    ASSERT_TRUE(worker.post(gate.job(&first)));
    EXPECT_EQ(runLoadTask(
                  worker, [&second] { second = true; }, true, screen),
              LoadResult::Refused);
    EXPECT_EQ(screen.wipeStarts, "");
    EXPECT_EQ(screen.frames, 0);
    gate.open.set_value();
    worker.waitIdle();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(LoadTask, AJobsErrorIsRethrownOnTheCallingThread) {
    WorkerThread worker;
    FakeScreen screen;
    screen.onFrame = [&](int frame) {
        if (frame == 1) {
            worker.waitIdle();
        }
    };
    auto failing = [] { throw GameError("%sの読み込みに失敗しました", "stage1.rdl"); };
    try {
        runLoadTask(worker, failing, true, screen);
        FAIL() << "no error arrived";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.text(), "stage1.rdlの読み込みに失敗しました");
    }
    EXPECT_LE(screen.frames, 1);  // thrown as soon as the worker is seen idle, not after the wipe
    EXPECT_EQ(screen.wipeStarts, "c");
    EXPECT_TRUE(worker.isIdle());
    bool ran = false;
    // The error cut the covering half short; without this reset the next run would first draw out
    // the rest of it.
    screen.wipeLeft = 0;
    screen.frames = 0;
    // A second job shows that the worker is still usable and that the first error is not delivered
    // twice.
    EXPECT_EQ(runLoadTask(
                  worker, [&ran] { ran = true; }, false, screen),
              LoadResult::Done);
    EXPECT_TRUE(ran);
}

// A background's camera: first step inside the set-up job, every later one on the main thread.
TEST(LoadTask, ACoroutineStartedInAJobGoesOnOnTheMainThread) {
    WorkerThread worker;
    FakeScreen screen;
    Coroutine camera(1024);
    int steps = 0;
    camera.setTask([&steps](Corocont& cc) {
        for (;;) {
            ++steps;
            cc.yield();
        }
        // Not reached; it gives the lambda its int return type.
        return 0;
    });
    EXPECT_EQ(runLoadTask(
                  worker, [&camera] { camera.resume(); }, false, screen),
              LoadResult::Done);
    EXPECT_EQ(steps, 1);
    for (int frame = 0; frame < 3; ++frame) {
        camera.resume();
    }
    EXPECT_EQ(steps, 4);
}

TEST(LoadTask, ACoroutinesErrorInAJobReachesTheCallingThread) {
    WorkerThread worker;
    FakeScreen screen;
    Coroutine body(1024);
    // The return type is spelled out because a body that only throws would be deduced as void.
    body.setTask([](Corocont&) -> int { throw GameError("%sがありません", "bg01_cmap.png"); });
    EXPECT_THROW(runLoadTask(
                     worker, [&body] { body.resume(); }, false, screen),
                 GameError);
    EXPECT_TRUE(body.isDone());
}

}  // namespace
