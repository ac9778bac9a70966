// The two ways a backend runs a job (Platform::StartJob, platform.h).
//
//   - On a thread of its own: the steps run one after another on a new thread, from the
//     start to the end of the work, beside the program's thread. Abandoned (the job
//     destroyed before it is done), the thread is told to stop after the step under way,
//     and is left to end by itself: the program never waits for a picture being decoded.
//     The thread holds its own share of the picture services, so they outlive the
//     backend that made them if the program ends first.
//   - Stepped: one step each time Job::Done is asked, on the asker's thread (the page,
//     which has no thread for it; the headless backend, whose tests want the steps in a
//     known order).
//
// Called by the backends' StartJob only.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"

namespace dunmarrow {

// `onThread` runs first on the new thread and `offThread` last, around every step:
// what the platform's decoder needs set up on a thread (COM on Windows). A build without
// threads (WebAssembly) runs the steps as a stepped job does.
std::unique_ptr<Job> StartThreadJob(JobStep step, std::shared_ptr<PictureLoader> pictures,
                                    std::function<void()> onThread = nullptr,
                                    std::function<void()> offThread = nullptr);

// The steps on the asker's thread.
std::unique_ptr<Job> StartSteppedJob(JobStep step, std::shared_ptr<PictureLoader> pictures);

}  // namespace dunmarrow
