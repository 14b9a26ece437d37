#pragma once
// GL objects that outlive any one renderer (a module's shared batch held in a static) are
// released through these hooks. A GL renderer runs them while its context is still current,
// before it lets the context go, so nothing calls GL at exit without a context; the owner
// makes its objects again in the next context. Hooks may be added from any thread; each runs
// on the thread that calls RunAll, so a thread's own objects (thread_local) are its to free.

namespace GLReleaseHooks {

using Hook = void (*)();

// Adding the same hook twice keeps one.
void Add(Hook Release);
// Runs every hook in the order added.
void RunAll();

} // namespace GLReleaseHooks
