#pragma once
// Helpers the video modules share; not part of GLVideo's interface.

#include <cstdint>

#include "gfx/image_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class GLVideo;

namespace GLVideoInternal {

// A decoded frame's time in microseconds from the file's start: best-effort timestamp, else
// pts, else 0, rescaled from the stream's time base, minus the container's start time,
// never below 0. 0 without a format context, a frame or a stream index.
std::int64_t FramePtsUs(const AVFormatContext* Format, int StreamIndex, const AVFrame* Frame);

// The stream's frame rate: its average rate, else its real base rate, else FFmpeg's guess;
// 0/0 (or 0/1) when none is known.
AVRational StreamFrameRate(AVFormatContext* Format, AVStream* Stream);

// A pixel format the scaler takes as its source (libswscale aborts on one it does not know).
bool ScalableFormat(int Format);

// The largest picture the players take. The frame buffers (the decoder's, the BGRA copy, the
// latest frame kept for a screenshot) are allocated by the size a stream declares, before a
// frame is decoded: 16384 on a side and the pixels of 8192x8192, which holds what cameras
// and 8K or 360-degree videos give (a 48 MP still of 8000x6000, an 8192x8192 stereo
// panorama); one BGRA frame of it is 256 MiB.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = 8192LL * 8192;
// Beyond 8K UHD a picture is weighed against the bytes of its file, by the image decoder's
// rule (PicturePixelsHeldBy): a few bytes claiming such a picture are refused.
// The most pixels a picture of a file of FileBytes bytes may have (0 or less: unknown).
std::int64_t MaxPicturePixels(std::int64_t FileBytes);
bool PictureTooLarge(int Width, int Height, std::int64_t FileBytes);
// The bytes of the file Format reads; -1 when unknown (a stream).
std::int64_t InputFileBytes(AVFormatContext* Format);
inline constexpr const char* kPictureTooLarge = "its picture is too large";

// A decoder for the stream's parameters, opened (a picture decoder refuses frames of more
// than MaxPixels); null, with nothing left allocated, when it cannot be found, configured or
// opened. bPictureThreads asks for frame and slice threads and the fast decoding flag (the
// player's picture decoder).
AVCodecContext* OpenStreamDecoder(const AVCodecParameters* Parameters, bool bPictureThreads,
                                  std::int64_t MaxPixels = kPicturePixelsOfAnyInput);

// Flushes the decoder's buffered frames; nothing for a null context or one that never opened
// (FFmpeg's flush assumes an opened codec).
void FlushDecoder(AVCodecContext* Codec);

// Frees every queued frame reference and empties the queue (VideoQueueMutex taken here).
void ClearVideoQueue(GLVideo* Video);

} // namespace GLVideoInternal
