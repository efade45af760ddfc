/*
 * Runs a loading job on the worker while the calling thread keeps messages and the wipe going. The
 * job is posted before the wipe starts, so a refusal leaves the screen untouched.
 */
#include "app/load_task.h"

#include <exception>
#include <utility>

#include "app/load_screen.h"

LoadResult runLoadTask(WorkerThread& worker, WorkerThread::Job job, bool showWipe,
                       LoadScreen& screen) {
    if (!worker.post(std::move(job))) {
        return LoadResult::Refused;
    }
    if (showWipe) {
        screen.startWipe(true);
    }
    for (;;) {
        if (worker.isIdle()) {
            // the job's error goes to the main thread's handler at once; the wipe need not close
            if (std::exception_ptr failure = worker.takeFailure()) {
                std::rethrow_exception(failure);
            }
            // Asked only once the worker is idle, so a wipe that closes early is still drawn until
            // the job ends.
            if (screen.isWipeFinished()) {
                break;
            }
        }
        switch (screen.pumpMessage()) {
            case LoadScreen::Message::Quit:
                return LoadResult::Quit;
            case LoadScreen::Message::Handled:
                // Goes round without drawing, so waiting messages are worked off before the next
                // frame wait.
                continue;
            case LoadScreen::Message::None:
                break;
        }
        screen.drawWipe();
        screen.waitFrame();
        screen.present();
    }
    if (showWipe) {
        screen.startWipe(false);
    }
    return LoadResult::Done;
}
