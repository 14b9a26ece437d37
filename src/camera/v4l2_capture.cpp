#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/sdl_compat.h"
#include "platform/sdl_compat_image.h"
#include "services/app_paths.h"
#include "services/numbered_file.h"

namespace {

// Reserves the next "cameraframeNNNNN.png" in the runtime's screenshots folder; the number is
// shared by every camera of the process. False when the folder cannot be made or written.
bool BuildCameraFrameCapturePath(NumberedFile& Out)
{
    const std::filesystem::path Directory = std::filesystem::path(AppPaths::RuntimeDir()) / "screenshots";
    std::error_code Error;
    std::filesystem::create_directories(Directory, Error);
    if (Error)
        return false;
    return ReserveNumberedFile(Directory.string(), "cameraframe", ".png", Out);
}

} // namespace

V4L2Capture::V4L2Capture() = default;

V4L2Capture::~V4L2Capture()
{
    // Ends the recording and joins the capture thread before any member goes away.
    Stop();
}

bool V4L2Capture::CopyLatestFrameRGBA(std::vector<unsigned char>& OutPixels, int& OutWidth, int& OutHeight,
                                      uint64_t& OutRevision) const
{
    std::lock_guard<std::mutex> Lock(FrameMutex);
    if (LatestFrameRGBA.empty() || LatestFrameWidth <= 0 || LatestFrameHeight <= 0)
        return false;
    OutPixels.assign(LatestFrameRGBA.begin(), LatestFrameRGBA.end());
    OutWidth = LatestFrameWidth;
    OutHeight = LatestFrameHeight;
    OutRevision = FrameRevision.load();
    return true;
}

int V4L2Capture::AddFrameListener(std::function<void()> Listener)
{
    std::lock_guard<std::mutex> Lock(ListenerMutex);
    const int Token = NextListenerToken++;
    FrameListeners[Token] = std::move(Listener);
    return Token;
}

void V4L2Capture::RemoveFrameListener(int Token)
{
    std::lock_guard<std::mutex> Lock(ListenerMutex);
    FrameListeners.erase(Token);
}

void V4L2Capture::NotifyNewFrame()
{
    FrameRevision.fetch_add(1);
    std::lock_guard<std::mutex> Lock(ListenerMutex);
    for (const auto& [Token, Listener] : FrameListeners)
        if (Listener)
            Listener();
}

void V4L2Capture::SetStatusText(const std::string& Text)
{
    std::lock_guard<std::mutex> Lock(StatusMutex);
    StatusText = Text;
}

std::string V4L2Capture::GetStatusText() const
{
    std::lock_guard<std::mutex> Lock(StatusMutex);
    return StatusText;
}

std::string V4L2Capture::GetStatusSummary() const
{
    if (!bRunning.load())
        return GetStatusText();
    return FormatCameraStatusSummary(true, std::string(), ActiveDevicePath, ActiveModeInfo.Label, MeasuredFPS.load(),
                                     IsRecording());
}

std::string FormatCameraStatusSummary(bool bRunning, const std::string& StatusText, const std::string& DevicePath,
                                      const std::string& ModeLabel, double MeasuredFPS, bool bRecording)
{
    if (!bRunning)
        return StatusText;
    std::string Device = "camera";
    if (!DevicePath.empty()) {
        const std::size_t Slash = DevicePath.find_last_of('/');
        Device = Slash == std::string::npos ? DevicePath : DevicePath.substr(Slash + 1);
    }
    std::string Line = Device + "  " + ModeLabel;
    if (std::isfinite(MeasuredFPS) && MeasuredFPS > 0.0) {
        char Rate[64];
        std::snprintf(Rate, sizeof(Rate), "%.1f", MeasuredFPS);
        Line += "  |  FPS ";
        Line += Rate;
    }
    if (bRecording)
        Line += "  |  REC";
    return Line;
}

bool V4L2Capture::SaveCurrentFramePNG(std::string& OutSavePath, std::string& OutDisplayPath, std::string& OutError) const
{
    OutSavePath.clear();
    OutDisplayPath.clear();
    OutError.clear();
    std::vector<unsigned char> Pixels;
    int Width = 0;
    int Height = 0;
    uint64_t Revision = 0;
    if (!CopyLatestFrameRGBA(Pixels, Width, Height, Revision) || Revision == 0) {
        OutError = "No camera frame available";
        return false;
    }
    if (Width < 1 || Height < 1 || Pixels.empty()) {
        OutError = "Invalid camera frame";
        return false;
    }
    NumberedFile File;
    if (!BuildCameraFrameCapturePath(File)) {
        OutError = "Could not create runtime/screenshots";
        return false;
    }
    const sdl_compat::SavePNGResult Result = sdl_compat::SavePNGFile(Pixels.data(), Width, Height, File.Path.c_str());
    if (Result != sdl_compat::SavePNGResult::Saved) {
        // The number stays used; the reserved (or half-written) file goes.
        std::error_code Ignored;
        std::filesystem::remove(File.Path, Ignored);
        OutError = (Result == sdl_compat::SavePNGResult::SurfaceFailed ? "Could not allocate camera frame surface: "
                                                                        : "PNG save failed: ") +
                   sdl_compat::LastError();
        return false;
    }
    OutSavePath = File.Path;
    OutDisplayPath = NumberedFileDisplayPath(File.Path, AppPaths::ProjectRoot());
    return true;
}

void V4L2CaptureTestAccess::PublishFrame(V4L2Capture& Camera, std::vector<unsigned char> Pixels, int Width,
                                         int Height)
{
    {
        std::lock_guard<std::mutex> Lock(Camera.FrameMutex);
        Camera.LatestFrameRGBA.swap(Pixels);
        Camera.LatestFrameWidth = Width;
        Camera.LatestFrameHeight = Height;
    }
    Camera.NotifyNewFrame();
}

void V4L2CaptureTestAccess::SetStatusText(V4L2Capture& Camera, const std::string& Text)
{
    Camera.SetStatusText(Text);
}
