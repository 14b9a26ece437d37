#pragma once
// What the transfer module's files share, and the two seams its tests replace: the
// monotonic clock of samples and snapshots, and the completion sound. Not for callers
// outside src/commander.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

// The worker's pacing on removable destinations: its monotonic clock in nanoseconds and its
// sleep. Null restores the real ones; each returns what it replaces.
using PacingClockFunction = std::int64_t (*)();
using PacingSleepFunction = void (*)(std::int64_t Nanoseconds);
PacingClockFunction SetPacingClock(PacingClockFunction Clock);
PacingSleepFunction SetPacingSleep(PacingSleepFunction Sleep);
// Every file copy fails as a read error at the chunk that would read that offset of the file
// (no medium here fails on demand); -1, the default, turns it off.
void SetSourceReadFailureOffset(std::int64_t Offset);

// The worker's view of an audio-CD track (for the fuzz target): its frame range from the
// drive's table of contents (false with the sentence), and its WAV data size, false when it
// does not fit the 32-bit size fields.
bool CddaTrackFrameRange(const std::string& Source, int& OutStartFrame, int& OutEndFrame, std::string& ErrorMessage);
bool CddaWavDataBytes(int StartFrame, int EndFrame, std::uint32_t& OutDataBytes);

} // namespace divazaduvudtransfer_internal
