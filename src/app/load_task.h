// The loading step of a scene change: the job runs on the worker while the wipe plays.
#pragma once

#include "app/worker_thread.h"

class LoadScreen;

enum class LoadResult {
    Done,     // the job has ended and the wipe is closed; uncovering has begun if asked for
    Refused,  // the worker was busy (or the job empty): nothing ran
    Quit,     // a quit arrived; the job may still run, so leave the scene alone until idle
};

// Posts the job, covers the screen if asked, and pumps and draws until the job has ended and the
// wipe is closed. An exception the job threw is rethrown here, on the calling thread.
LoadResult runLoadTask(WorkerThread& worker, WorkerThread::Job job, bool showWipe,
                       LoadScreen& screen);
