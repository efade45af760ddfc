/*
 * Checks that a Coroutine runs its body piece by piece: setTask stores a body, each resume runs it
 * up to its next yield, wait or end, and isDone tells whether anything is left. The bodies record
 * their progress in locals of the test that they capture by reference, and the test compares that
 * record after each resume. Further tests replace or cancel a suspended body, resume from another
 * thread or from inside another body, let an error escape, and use a large stack frame.
 */
#include "core/coroutine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/game_error.h"

namespace {

// Records which step of a body ran, so a test can see exactly what each resume did.
struct Steps {
    std::vector<int> seen;
    // Hands the step back so that a body can record its last step and return in a single
    // statement.
    int mark(int step) {
        seen.push_back(step);
        return step;
    }
};

TEST(Coroutine, IsDoneAndRunsNothingUntilATaskIsSet) {
    Coroutine co(1024);
    EXPECT_TRUE(co.isDone());
    // Resuming without a task has to be harmless, since nothing was set that could run.
    co.resume();
    EXPECT_TRUE(co.isDone());
}

TEST(Coroutine, SettingATaskRunsNothing) {
    Coroutine co(1024);
    Steps steps;
    co.setTask([&](Corocont&) { return steps.mark(1); });
    EXPECT_FALSE(co.isDone());
    EXPECT_TRUE(steps.seen.empty());
    co.resume();
    EXPECT_EQ(steps.seen, std::vector<int>{1});
    EXPECT_TRUE(co.isDone());
}

// The return needs a resume of its own: after the third yield the body is still unfinished, and
// isDone turns true only once the fourth resume has run step 3.
TEST(Coroutine, ThreeYieldsThenReturnTakeFourResumes) {
    Coroutine co(1024);
    Steps steps;
    co.setTask([&](Corocont& cc) {
        for (int i = 0; i < 3; ++i) {
            steps.mark(i);
            cc.yield();
        }
        return steps.mark(3);
    });
    for (int resume = 0; resume < 4; ++resume) {
        SCOPED_TRACE(resume);
        EXPECT_FALSE(co.isDone());
        co.resume();
        EXPECT_EQ(steps.seen.size(), static_cast<std::size_t>(resume + 1));
        EXPECT_EQ(steps.seen.back(), resume);
    }
    EXPECT_TRUE(co.isDone());
    co.resume();  // the fifth runs nothing
    EXPECT_EQ(steps.seen.size(), 4u);
    EXPECT_TRUE(co.isDone());
}

TEST(Coroutine, WaitGoesOnThatManyResumesLater) {
    struct Case {
        int frames;
        int resumesUntilAfter;  // resumes after the first until the code after the wait runs
    };
    // wait(0) does not suspend at all, so the code after it runs within the first resume. With
    // wait(2) the first resume stops at the wait, the second passes without progress and the third
    // goes on, which is two more.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Coroutine co(1024);
        bool before = false;
        bool after = false;
        co.setTask([&](Corocont& cc) {
            before = true;
            cc.wait(c.frames);
            after = true;
            // Keeps the body unfinished after the flag is set, so that isDone can still be checked
            // as false below.
            cc.yield();
            return 0;
        });
        co.resume();
        EXPECT_TRUE(before);
        int more = 0;
        while (!after) {
            co.resume();
            ++more;
        }
        EXPECT_EQ(more, c.resumesUntilAfter);
        EXPECT_FALSE(co.isDone());
    }
}

TEST(Coroutine, NewTaskStartsFromTheTopAndTheOldBodyNeverGoesOn) {
    Coroutine co(1024);
    Steps steps;
    co.setTask([&](Corocont& cc) {
        steps.mark(10);
        cc.yield();
        return steps.mark(11);
    });
    co.resume();
    // The old body is suspended at its yield at this point. Step 11 missing from the record shows
    // that it was dropped and not continued.
    co.setTask([&](Corocont& cc) {
        steps.mark(20);
        cc.yield();
        return steps.mark(21);
    });
    EXPECT_FALSE(co.isDone());
    // The new body needs two resumes; the other two show that nothing runs once it has ended.
    for (int i = 0; i < 4; ++i) {
        co.resume();
    }
    EXPECT_EQ(steps.seen, (std::vector<int>{10, 20, 21}));
    EXPECT_TRUE(co.isDone());
}

TEST(Coroutine, AFinishedCoroutineTakesANewTask) {
    Coroutine co(1024);
    int runs = 0;
    for (int round = 0; round < 3; ++round) {
        // The body returns 1, 2 and 3 in turn, and the coroutine counts as done whatever the
        // value.
        co.setTask([&](Corocont&) { return ++runs; });
        co.resume();
        EXPECT_TRUE(co.isDone());
    }
    EXPECT_EQ(runs, 3);
}

TEST(Coroutine, MarkDoneCancelsASuspendedBody) {
    Coroutine co(1024);
    Steps steps;
    co.setTask([&](Corocont& cc) {
        steps.mark(1);
        cc.yield();
        return steps.mark(2);
    });
    co.resume();
    // Called while the body waits at its yield, so step 2 must not run however often resume
    // follows.
    co.markDone();
    EXPECT_TRUE(co.isDone());
    co.resume();
    co.resume();
    EXPECT_EQ(steps.seen, std::vector<int>{1});
}

// The compiler may keep a thread's identity across a yield; a body that moves between threads
// asks for it through a call it cannot fold.
[[gnu::noinline]] std::thread::id currentThread() {
    // The empty asm with a memory clobber counts as a side effect. Without it the compiler could
    // find the function pure and reuse an earlier result, even with inlining turned off.
    asm volatile("" ::: "memory");
    return std::this_thread::get_id();
}

TEST(Coroutine, FirstResumeOnAnotherThreadLaterOnesHere) {
    Coroutine co(1024);
    std::vector<std::thread::id> ranOn;
    co.setTask([&](Corocont& cc) {
        for (;;) {
            ranOn.push_back(currentThread());
            // The third round returns where the others yield, so three resumes finish the body:
            // one on the worker and two on the test's thread.
            if (ranOn.size() == 3) {
                return 0;
            }
            cc.yield();
        }
    });
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        co.resume();
    });
    thread.join();  // the hand-over: this thread resumes only after the other has finished
    co.resume();
    co.resume();
    ASSERT_EQ(ranOn.size(), 3u);
    EXPECT_EQ(ranOn[0], worker);
    EXPECT_EQ(ranOn[1], std::this_thread::get_id());
    EXPECT_EQ(ranOn[2], std::this_thread::get_id());
    EXPECT_TRUE(co.isDone());
}

TEST(Coroutine, ABodyResumesAnotherCoroutine) {
    Coroutine outer(1024);
    Coroutine inner(1024);
    Steps steps;
    inner.setTask([&](Corocont& cc) {
        steps.mark(1);
        cc.yield();
        return steps.mark(3);
    });
    outer.setTask([&](Corocont& cc) {
        inner.resume();  // inner yields back here, not to the test
        steps.mark(2);
        cc.yield();
        // Picks up inner after its yield and runs it to its end, so step 3 is recorded before
        // outer goes on to step 4.
        inner.resume();
        return steps.mark(4);
    });
    outer.resume();
    EXPECT_EQ(steps.seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(inner.isDone());
    outer.resume();
    EXPECT_EQ(steps.seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(inner.isDone());
    EXPECT_TRUE(outer.isDone());
}

TEST(Coroutine, AnErrorInTheBodyReachesTheResumerAndEndsTheBody) {
    Coroutine co(1024);
    co.setTask([](Corocont& cc) -> int {
        cc.yield();
        // Thrown after a yield, so the error arises in the second resume and has to cross from the
        // body's stack to the caller of that resume.
        throw GameError("%sの読み込みに失敗しました", "title.png");
    });
    co.resume();
    try {
        co.resume();
        FAIL() << "no error arrived";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.text(), "title.pngの読み込みに失敗しました");
    }
    // An escaped error ends the body just as a return does.
    EXPECT_TRUE(co.isDone());
    co.resume();  // nothing left to run or to rethrow
}

// A body asking for 1 KiB still gets a stack deep enough for real work.
TEST(Coroutine, SmallRequestStillGetsARealStack) {
    Coroutine co(1024);
    int sum = 0;
    co.setTask([&](Corocont& cc) {
        // The buffer is 128 times the size asked for, so it fits only if the coroutine provides
        // more than the request.
        unsigned char buffer[128 * 1024];
        std::memset(buffer, 1, sizeof buffer);
        cc.yield();
        // Reading the buffer after the yield shows that the body's locals outlive the suspension:
        // every byte is 1, so the sum equals the buffer's size.
        for (unsigned char b : buffer) {
            sum += b;
        }
        return sum;
    });
    co.resume();
    co.resume();
    EXPECT_EQ(sum, 128 * 1024);
}

}  // namespace
