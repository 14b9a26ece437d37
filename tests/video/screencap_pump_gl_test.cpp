// The screen recorder's capture through the GL renderer: what each drawn frame leaves in the
// recording (how many pictures, when, which way up, with or without the pointer's arrow)
// and its cost at 1920 x 1080.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "screencap_rig.h"
#include "text/gltheme.h"

namespace {

using namespace screencap_test;

constexpr int kPumpW = 320;
constexpr int kPumpH = 240;

// The recording's timing against how fast the renderer draws: at or above the capture rate
// (nearly) every capture slot gets a picture; below it slots are missed, never the file's
// length.
TEST(screencap_pump, RecordingKeepsItsLengthAndCaptureRateAtAnyRenderRate)
{
    struct Case
    {
        const char* Name;
        double RenderHz;
        int MinPictures, MaxPictures;
        // At most this many steps between pictures longer than one capture period (a frame
        // the loaded machine drew late misses its slot; -1: any number).
        int LongSteps;
    };
    const Case Cases[] = {
        {"rendering at 60", 60.0, 58, 62, 2},
        {"slowed to 10", 10.0, 18, 22, -1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A loaded machine can draw several frames late in a row; how many pictures that
        // costs is its business, not the recorder's, so the count gets three recordings.
        std::vector<double> Times;
        std::string File;
        for (int Attempt = 0; Attempt < 3; ++Attempt) {
            CaptureRig Rig(kPumpW, kPumpH);
            ASSERT_TRUE(Rig.bReady) << Rig.InitError;
            Rig.Renderer.RecordingCaptureFPS = 30.0;
            ASSERT_TRUE(Rig.Renderer.ToggleRecording());
            Rig.BandsFor(2.0, C.RenderHz, kPumpW, kPumpH);
            ASSERT_TRUE(Rig.Renderer.ToggleRecording());

            File = Rig.OnlyRecording();
            const screenrec_test::RecordingFacts P = screenrec_test::ProbeRecording(File);
            EXPECT_EQ(P.Video.value("r_frame_rate", ""), "30/1");
            EXPECT_NEAR(FileSeconds(File), 2.0, 0.1);
            Times = VideoPacketTimes(File);
            int LongSteps = 0;
            for (std::size_t I = 1; I < Times.size(); ++I) {
                const double Periods = (Times[I] - Times[I - 1]) * 30.0;
                EXPECT_NEAR(Periods, std::round(Periods), 0.05) << "picture " << I;
                EXPECT_GE(std::round(Periods), 1.0) << "picture " << I;
                LongSteps += std::lround(Periods) > 1;
            }
            const bool bCountOk = int(Times.size()) >= C.MinPictures && int(Times.size()) <= C.MaxPictures &&
                                  (C.LongSteps < 0 || LongSteps <= C.LongSteps);
            if (bCountOk || Attempt == 2) {
                EXPECT_GE(int(Times.size()), C.MinPictures);
                EXPECT_LE(int(Times.size()), C.MaxPictures);
                if (C.LongSteps >= 0)
                    EXPECT_LE(LongSteps, C.LongSteps);
                break;
            }
        }
    }
}

// Decoded pictures show the four bands in their drawn order, top band first: RGB within 24
// steps a channel of the drawn colour (4:2:0 at crf 18 moves a solid colour a few steps).
TEST(screencap_pump, DecodedPicturesShowTheBandsTopFirst)
{
    CaptureRig Rig(kPumpW, kPumpH);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    Rig.BandsFor(1.0, 60.0, kPumpW, kPumpH);
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());

    const std::string File = Rig.OnlyRecording();
    // Six pictures spread over the recording (a loaded machine may have missed slots), an odd
    // number of pictures apart: at 60 frames to 30 pictures a second each picture moves the
    // bands by two, so pictures an even number apart would look alike.
    const int Pictures = int(VideoPacketTimes(File).size());
    ASSERT_GE(Pictures, 6);
    const int Stride = std::max(1, (Pictures - 1) / 5 - ((Pictures - 1) / 5 % 2 == 0 ? 1 : 0));
    int Distinct = 0, Previous = -1;
    for (int Step = 0; Step < 6; ++Step) {
        const int Index = Step * Stride;
        SCOPED_TRACE(Index);
        const std::vector<std::uint8_t> Rgb = rec_test::DecodePicture(File, Index, Rig.Env.Dir.Path());
        ASSERT_EQ(Rgb.size(), std::size_t(kPumpW) * kPumpH * 3);
        const std::vector<int> Bands = BandsOf(Rgb, kPumpW, kPumpH);
        EXPECT_TRUE(BandsInOrder(Bands)) << Bands[0] << " " << Bands[1] << " " << Bands[2] << " " << Bands[3];
        Distinct += Bands[0] != Previous;
        Previous = Bands[0];
    }
    // The bands change from frame to frame, and so do the pictures.
    EXPECT_GE(Distinct, 3);
}

// With capture on, the arrow's tip sits at the pointer (100, 100): white inside, its black
// edge down the left; with capture off those pixels keep the background.
TEST(screencap_pump, PointerArrowOnlyWithCaptureOn)
{
    const Colour Grey{128, 128, 128};
    const int S = std::max(1, int(std::lround(GLTheme::GetUIScale())));
    struct Case
    {
        bool bCapture;
        Colour Inside, Edge;
    };
    const Case Cases[] = {
        {true, rec_test::kWhite, rec_test::kBlack},
        {false, Grey, Grey},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.bCapture ? "capture on" : "capture off");
        CaptureRig Rig(kPumpW, kPumpH);
        ASSERT_TRUE(Rig.bReady) << Rig.InitError;
        ASSERT_TRUE(Rig.Renderer.SetRecordingCaptureCursor(C.bCapture));
        Rig.Pointer.SetPosition(100, 100, kPumpW, kPumpH);
        ASSERT_TRUE(Rig.Renderer.ToggleRecording());
        for (int I = 0; I < 12; ++I) {
            Rig.Frame(kPumpW, kPumpH, [&] { Rig.Renderer.drawRect(-1, 1, 1, -1, Fill(Grey)); });
            std::this_thread::sleep_for(std::chrono::milliseconds(34));
        }
        ASSERT_TRUE(Rig.Renderer.ToggleRecording());

        const std::vector<std::uint8_t> Rgb = rec_test::DecodePicture(Rig.OnlyRecording(), 3, Rig.Env.Dir.Path());
        ASSERT_EQ(Rgb.size(), std::size_t(kPumpW) * kPumpH * 3);
        // Rows 6 to 9 of the arrow are filled from column 1 to at least 5.
        for (int Y : {100 + 6 * S, 100 + 8 * S})
            for (int X : {100 + 2 * S, 100 + 3 * S})
                EXPECT_TRUE(rec_test::Near(Rgb, kPumpW, X, Y, C.Inside)) << X << "," << Y;
        // The edge is one pixel wide, which crf 18 may soften: darker than the grey is enough.
        const std::size_t Edge = (std::size_t(100 + 7 * S) * kPumpW + 100) * 3;
        if (C.bCapture) {
            EXPECT_LT(int(Rgb[Edge]), 70);
        } else {
            EXPECT_TRUE(rec_test::Near(Rgb, kPumpW, 100, 100 + 7 * S, C.Edge));
        }
        // Beside the arrow the background stays.
        EXPECT_TRUE(rec_test::Near(Rgb, kPumpW, 100 + 14 * S, 100 + 3 * S, Grey));
        EXPECT_TRUE(rec_test::Near(Rgb, kPumpW, 60, 60, Grey));
    }
}

// A recording started at 1920 x 1080 goes on when the drawable shrinks to 1280 x 720: the
// smaller pictures are scaled into the recording, bands still in order.
TEST(screencap_pump, SmallerFrameAfterAResizeStillEncodes)
{
    CaptureRig Rig(1920, 1080);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    Rig.BandsFor(0.3, 30.0, 1920, 1080);
    Rig.Drawable.Width = 1280;
    Rig.Drawable.Height = 720;
    const std::uint64_t Before = Rig.Renderer.GetRecordingStatusSnapshot().CapturedFrames;
    Rig.BandsFor(0.5, 30.0, 1280, 720);
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    const screenrec_test::RecordingFacts P = screenrec_test::ProbeRecording(Rig.OnlyRecording());
    const ScreenRecorderStatus S = Rig.Renderer.GetRecordingStatusSnapshot();
    EXPECT_TRUE(S.LastError.empty()) << S.LastError;
    EXPECT_GT(S.CapturedFrames, Before + 5);
    EXPECT_EQ(rec_test::PacketCount(P.Video), int(S.CapturedFrames));
    EXPECT_EQ(P.Video.value("width", 0), 1920);
    EXPECT_EQ(P.Video.value("height", 0), 1080);
    const int Last = rec_test::PacketCount(P.Video) - 1;
    const std::vector<std::uint8_t> Rgb = rec_test::DecodePicture(Rig.OnlyRecording(), Last, Rig.Env.Dir.Path());
    ASSERT_EQ(Rgb.size(), std::size_t(1920) * 1080 * 3);
    EXPECT_TRUE(BandsInOrder(BandsOf(Rgb, 1920, 1080)));
}

// What a captured frame costs the renderer at 1920 x 1080: the frame's end with the pump
// (issue into a readback slot, collection of the previous one, the job's copy) against the
// same frame without a recording. Printed, not asserted.
TEST(screencap_pump, PumpCostAt1080p)
{
    CaptureRig Rig(1920, 1080);
    ASSERT_TRUE(Rig.bReady) << Rig.InitError;
    using Clock = std::chrono::steady_clock;
    // Frames 34 ms apart: at 30 per second each one takes a capture slot.
    const auto TimeFrames = [&](int Frames) {
        double Ms = 0.0;
        for (int I = 0; I < Frames; ++I) {
            const Clock::time_point Start = Clock::now();
            Rig.BandFrame(1920, 1080);
            glFinish();
            Ms += std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(34));
        }
        return Ms / Frames;
    };
    const double Plain = TimeFrames(20);
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    const double Recording = TimeFrames(20);
    const std::uint64_t Captured = Rig.Renderer.GetRecordingStatusSnapshot().CapturedFrames;
    ASSERT_TRUE(Rig.Renderer.ToggleRecording());
    const double PerCapture = Captured > 0 ? (Recording - Plain) * 20.0 / double(Captured) : 0.0;
    std::printf("Pump at 1920x1080: frame %.2f ms plain, %.2f ms recording; %.2f ms per captured frame "
                "(%llu captures in 20 frames)\n",
                Plain, Recording, PerCapture, static_cast<unsigned long long>(Captured));
    RecordProperty("PlainFrameMs", std::to_string(Plain));
    RecordProperty("RecordingFrameMs", std::to_string(Recording));
    RecordProperty("PumpMsPerCapture", std::to_string(PerCapture));
    EXPECT_GT(Captured, 0u);
}

} // namespace
