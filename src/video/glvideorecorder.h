#pragma once
// The source recorder's free functions (its members are GLVideo's, in glvideo.h).

#include <string>

class GLVideo;

namespace GLVideoRecorderInternal {

// Reserves the next free "videorecordNNNNN.mkv" in the recordings directory (created when
// missing) and returns its full path, NextIndex then past it; empty (FileNameOut too) when
// the directory cannot be made or no file created.
std::string BuildVideoRecordingPath(int& NextIndex, std::string& FileNameOut);

// Tests: while held, the worker takes no queued job; a stop still drains the queue.
void HoldRecordingWorker(GLVideo& Video, bool bHold);

} // namespace GLVideoRecorderInternal
