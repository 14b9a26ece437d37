#pragma once
// The wave editor's file decoder, for the editor, its tests and the fuzz target.

#include <string>
#include <vector>

namespace waveedit_internal {

inline constexpr int kDecodeSampleRate = 48000;
inline constexpr int kDecodeChannels = 2;
inline constexpr double kDefaultMaxDecodeSeconds = 3600.0;

// Decodes the best audio stream of the local file Path into OutFrames as 48000 Hz stereo
// interleaved float, OutDurationSec its length. A file decoding to more than MaxSeconds, or
// to more than memory holds, fails with "Audio file is too long to edit." instead. False
// with the reason in *ErrorMessage (when given) and OutFrames empty; a frame whose layout,
// rate or format differs from the one before rebuilds the resampler's input. The resampler's
// delayed tail is not flushed.
bool DecodeAudioFileToFloatStereo(const std::string& Path, std::vector<float>& OutFrames, double& OutDurationSec,
                                  std::string* ErrorMessage, double MaxSeconds = kDefaultMaxDecodeSeconds);

} // namespace waveedit_internal
