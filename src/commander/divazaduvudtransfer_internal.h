#pragma once
// What the transfer module's files share, and the two seams its tests replace: the
// monotonic clock of samples and snapshots, and the completion sound. Not for callers
// outside src/commander.

#include <memory>
#include <mutex>
#include <vector>

#include "commander/divazaduvudtransfer.h"

// The process-wide registry: weak references in registration order. Its mutex is taken
// before any job's mutex, never after.
extern std::vector<std::weak_ptr<DIVazaduvudTransferJob>> gTransferRegistry;
extern std::mutex gTransferRegistryMutex;

namespace divazaduvudtransfer_internal {

using ClockFunction = DIVazaduvudTransferJob::Clock::time_point (*)();
using SoundFunction = void (*)();

// The clock that jobs read; steady_clock unless replaced.
DIVazaduvudTransferJob::Clock::time_point Now();
// Replace the clock or the sound (null restores the real one); each returns what it replaces.
ClockFunction SetClock(ClockFunction Clock);
SoundFunction SetCompletionSound(SoundFunction Sound);

} // namespace divazaduvudtransfer_internal
