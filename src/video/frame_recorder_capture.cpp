// The screen recorder's capture: the renderer's toggle, the per-frame pump that paces the
// captures and reads the drawn frames back, and the pointer's arrow drawn into them.
//
// Index
//   [Toggle]   ToggleRecording, the focused window's video pane
//   [Pump]     Pump, SecondsUntilCapture, CollectReadbacks
//   [Cursor]   DrawCursorArrow
//
// Cost: each capture waits for the GPU to copy the frame into a pixel-pack buffer (the
// readback queue's glFinish); the copy out of the buffer and the arrow happen a frame later,
// so one Pump pays for at most one issue and the collection of the earlier slots.
#include "video/frame_recorder.h"

#include <algorithm>
#include <cmath>

#include "ui/glwindow.h"
#include "video/glvideopane.h"

namespace {

// ----
// [Toggle]
// ----

GLVideoPane* FocusedVideoPaneOf(GLWindow* Window)
{
    if (!Window)
        return nullptr;
    for (auto& [Key, Child] : Window->GLChildWindowMap) {
        if (auto* Pane = dynamic_cast<GLVideoPane*>(Child.get()))
            return Pane;
    }
    return nullptr;
}

// ----
// [Cursor]
// ----

// The arrow, tip at the top-left: 'X' outline (black), '#' fill (white), '.' untouched.
constexpr int kArrowW = 11;
constexpr int kArrowH = 17;
constexpr const char* kArrowRows[kArrowH] = {
    "X..........", "XX.........", "X#X........", "X##X.......", "X###X......", "X####X.....",
    "X#####X....", "X######X...", "X#######X..", "X########X.", "X#####XXXXX", "X##X##X....",
    "X#X.X##X...", "XX..X##X...", "X....X##X..", ".....X##X..", "......XX...",
};

} // namespace

bool FrameRecorder::ToggleRecording(const ScreenRecorderToggleRequest& Request)
{
    return Toggle(Request.RequestedCaptureFPS, Request.SourceFrameRate, Request.WidthPx, Request.HeightPx,
                  FocusedVideoPaneOf(Request.FocusedWindow));
}

std::vector<std::string> FrameRecorder::ListAudioCaptureDeviceNames(std::string* OutError) const
{
    return EnumerateAudioCaptureDeviceNames(OutError);
}

// ----
// [Pump]
// ----

void FrameRecorder::Pump(const ScreenRecorderFrame& Drawn)
{
    double Fps = 0.0;
    std::chrono::steady_clock::time_point Started;
    bool bCursor = false;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (!bRecording || bWorkerFailed)
            return;
        Fps = EffectiveCaptureFPS;
        Started = RecordingStartTime;
        bCursor = bCaptureCursor;
    }
    CollectReadbacks(Drawn.FrameNumber, false);
    if (Fps <= 0.0 || Drawn.WidthPx <= 1 || Drawn.HeightPx <= 1)
        return;

    // The slot the frame's time falls in: a renderer slower than the capture rate leaves
    // gaps, so the recording keeps its real length.
    const double Slots = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count() * Fps;
    const std::uint64_t Slot = std::uint64_t(std::max(0.0, std::floor(Slots)));
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        CaptureAccumulator = Slots;
        if (Slot < NextVideoPts)
            return;
    }
    const int Free = ReadbackQueue.FindFreeSlot();
    if (Free < 0)
        return;
    if (!ReadbackQueue.IssueToSlot(std::size_t(Free), static_cast<unsigned long>(Drawn.FrameNumber), Slot,
                                   Drawn.WidthPx, Drawn.HeightPx, Drawn.bDoubleBuffer))
        return;
    RecorderCursorSample& Cursor = CursorSamples[std::size_t(Free)];
    Cursor.Enabled = bCursor && Drawn.bPointerInside;
    Cursor.X = Drawn.PointerX;
    Cursor.Y = Drawn.PointerY;
    Cursor.Scale = std::max(1, int(std::lround(std::isfinite(Drawn.UIScale) ? Drawn.UIScale : 1.0)));
    std::lock_guard<std::mutex> Lock(Mutex);
    NextVideoPts = Slot + 1;
}

double FrameRecorder::SecondsUntilCapture() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (!bRecording || bWorkerFailed || EffectiveCaptureFPS <= 0.0)
        return -1.0;
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - RecordingStartTime).count();
    return std::max(0.0, double(NextVideoPts) / EffectiveCaptureFPS - Elapsed);
}

void FrameRecorder::CollectReadbacks(std::uint64_t CurrentFrame, bool bForce)
{
    // Oldest capture first, so the jobs reach the queue in time order.
    std::vector<std::size_t> Busy;
    for (std::size_t I = 0; I < ReadbackQueue.Slots.size(); ++I)
        if (ReadbackQueue.Slots[I].bBusy)
            Busy.push_back(I);
    std::sort(Busy.begin(), Busy.end(), [this](std::size_t A, std::size_t B) {
        return ReadbackQueue.Slots[A].CaptureIndex < ReadbackQueue.Slots[B].CaptureIndex;
    });
    double Fps = 0.0;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Fps = EffectiveCaptureFPS;
    }
    for (std::size_t Index : Busy) {
        GPUReadbackQueue::CompletedReadback Done;
        const GPUReadbackQueue::ResolveStatus Status =
            ReadbackQueue.ResolveSlot(Index, static_cast<unsigned long>(CurrentFrame), bForce, Done);
        const RecorderCursorSample Cursor = CursorSamples[Index];
        if (Status != GPUReadbackQueue::ResolveStatus::NotReady)
            CursorSamples[Index] = {};
        // A failed map lost that capture: its slot is free again and the next one is used.
        if (Status != GPUReadbackQueue::ResolveStatus::Resolved)
            continue;
        if (Cursor.Enabled)
            DrawCursorArrow(Done.Pixels, Done.WidthPx, Done.HeightPx, Cursor);
        EncodeJob Job;
        Job.JobKind = EncodeJob::Video;
        Job.Pixels = std::move(Done.Pixels);
        // The size read back now: after a resize the encoder scales it into the recording.
        Job.WidthPx = Done.WidthPx;
        Job.HeightPx = Done.HeightPx;
        Job.VideoPts = std::int64_t(Done.CaptureIndex);
        Job.PtsUs = Fps > 0.0 ? std::int64_t(std::llround(double(Done.CaptureIndex) * 1e6 / Fps)) : 0;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            ++CapturedFrames;
        }
        // A refused job (stopping, failed) is simply not encoded.
        QueueEncodeJob(std::move(Job));
    }
}

// ----
// [Cursor]
// ----

void FrameRecorder::DrawCursorArrow(std::vector<std::uint8_t>& Pixels, int WidthPx, int HeightPx,
                                    const RecorderCursorSample& Cursor)
{
    if (WidthPx <= 0 || HeightPx <= 0 || Pixels.size() < std::size_t(WidthPx) * std::size_t(HeightPx) * 4)
        return;
    const int Scale = std::max(1, Cursor.Scale);
    for (int Row = 0; Row < kArrowH; ++Row) {
        for (int Col = 0; Col < kArrowW; ++Col) {
            const char Cell = kArrowRows[Row][Col];
            if (Cell == '.')
                continue;
            const std::uint8_t Value = Cell == '#' ? 255 : 0;
            for (int DY = 0; DY < Scale; ++DY) {
                const int Y = Cursor.Y + Row * Scale + DY;
                if (Y < 0 || Y >= HeightPx)
                    continue;
                for (int DX = 0; DX < Scale; ++DX) {
                    const int X = Cursor.X + Col * Scale + DX;
                    if (X < 0 || X >= WidthPx)
                        continue;
                    std::uint8_t* Pixel = &Pixels[(std::size_t(Y) * std::size_t(WidthPx) + std::size_t(X)) * 4];
                    Pixel[0] = Pixel[1] = Pixel[2] = Value;
                    Pixel[3] = 255;
                }
            }
        }
    }
}
