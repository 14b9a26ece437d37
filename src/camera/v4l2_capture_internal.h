#pragma once
// Shared by the camera modules, their tests, fuzz targets and benchmarks; not part of the
// camera's interface.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/v4l2_capture.h"

// A menu control's entries are queried for at most this many indices.
inline constexpr int CameraMenuIndexLimit = 1024;

// The four bytes of a fourcc, lowest first, up to the first zero byte; bytes outside 32 to
// 126 become "?".
std::string FourCCToString(uint32_t FourCC);

// The label of an opened camera's mode ("640x480 MJPG @29.97").
std::string CameraActiveModeLabel(const V4L2Capture::ModeInfo& Mode);

// Makes the filter of the MJPEG decoder's two per-frame messages FFmpeg's log callback for
// the whole process (once; later calls do nothing). The process's one av_log callback.
void InstallV4L2FFmpegLogFilter();

// Reaches the camera's converters without a device, for the frame fuzz target and the
// conversion benchmark: the active mode and row pitch are set as an open would set them.
struct V4L2CaptureTestAccess
{
    static bool PrepareConverter(V4L2Capture& Camera, const V4L2Capture::ModeInfo& Mode, uint32_t BytesPerLine,
                                 std::string& OutError);
    static bool ConvertFrame(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                             std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight);
    static bool ConvertYUYV(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                            std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight);
    static bool ConvertMJPEG(V4L2Capture& Camera, const void* Data, std::size_t BytesUsed,
                             std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight);
    // Frees the converters (the camera is closed).
    static void Close(V4L2Capture& Camera);
    // While held, the encoder worker takes no queued frame (a stop still drains them).
    static void HoldRecordingWorker(V4L2Capture& Camera, bool bHold);
    static bool StopRecording(V4L2Capture& Camera, V4L2Capture::RecordingStatus* OutStatus, std::string* OutError);
    // Hands a frame to the recorder as the capture thread does.
    static bool QueueEncodeFrame(V4L2Capture& Camera, const std::vector<unsigned char>& Pixels, int Width, int Height);
    // Publishes a frame as the capture thread does (the revision grows by one).
    static void PublishFrame(V4L2Capture& Camera, std::vector<unsigned char> Pixels, int Width, int Height);
    static void SetStatusText(V4L2Capture& Camera, const std::string& Text);
};

// The recorder's bit rate: width x height x max(fps, 1) x 0.16, clamped to 1.5 to 30 Mbit/s.
int64_t CameraRecordingBitRate(int EncodeWidth, int EncodeHeight, double CaptureFPS);
// A frame side rounded down to even, at least 2.
int CameraRecordingEncodeSize(int SourceSize);
