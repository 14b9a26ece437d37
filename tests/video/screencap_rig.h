#pragma once
// The screen recorder attached to the shell's GL renderer in a headless context: frames of
// four horizontal colour bands drawn through GLRend, captured by its per-frame pump and read
// back from the recording by ffprobe and ffmpeg.

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/mouse.h"
#include "gl_fixture.h"
#include "screenrec_rig.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"

namespace screencap_test {

using rec_test::Colour;

// The bands' colours; frame N draws band B in kBandPalette[(B + N) % 4].
inline constexpr std::array<Colour, 4> kBandPalette{rec_test::kRed, rec_test::kGreen, rec_test::kBlue,
                                                    rec_test::kWhite};

inline GLColor Fill(Colour C)
{
    return GLColor(float(C.R) / 255.0f, float(C.G) / 255.0f, float(C.B) / 255.0f, 1.0f);
}

// A private runtime, a GL context of Width x Height, the core's renderer, pointer and
// drawable size, and a recorder attached to the renderer.
struct CaptureRig
{
    screenrec_test::Env Env;
    tarvik_test::HeadlessGL GL;
    Mouse Pointer;
    CoreSDL Drawable;
    GLRend Renderer;
    FrameRecorder Recorder;
    std::string InitError;
    bool bReady = false;
    int Drawn = 0;

    CaptureRig(int WidthPx, int HeightPx) : GL(3, 3, WidthPx, HeightPx)
    {
        Env.Root.pMouse = &Pointer;
        Env.Root.pCoreSDL = &Drawable;
        Env.Root.pRend = &Renderer;
        Env.Root.Rate = 60.0f;
        Drawable.Width = WidthPx;
        Drawable.Height = HeightPx;
        bReady = GL.Ok() && Renderer.Init(&InitError);
        if (!GL.Ok())
            InitError = GL.ErrorText();
        GL.Bind();
        Renderer.pRecorder = &Recorder;
    }
    ~CaptureRig()
    {
        Renderer.Destroy();
        Renderer.pRecorder = nullptr;
        Env.Root.pRend = nullptr;
        Env.Root.pMouse = nullptr;
        Env.Root.pCoreSDL = nullptr;
    }

    // One screen frame of WidthPx x HeightPx filled by Draw, pumped into the recording.
    template <typename DrawFn>
    void Frame(int WidthPx, int HeightPx, DrawFn&& Draw)
    {
        if (!Renderer.BeginScreenFrame(WidthPx, HeightPx))
            return;
        if (Renderer.beginFrame()) {
            Draw();
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        ++Drawn;
    }

    // Four horizontal bands, top to bottom, rotated one colour a frame.
    void BandFrame(int WidthPx, int HeightPx)
    {
        const int N = Drawn;
        Frame(WidthPx, HeightPx, [&] {
            for (int Band = 0; Band < 4; ++Band) {
                const Colour C = kBandPalette[std::size_t((Band + N) % 4)];
                const float Top = 1.0f - 0.5f * float(Band);
                Renderer.drawRect(-1.0f, Top, 1.0f, Top - 0.5f, Fill(C));
            }
        });
    }

    // Band frames at RenderHz for Seconds from now.
    void BandsFor(double Seconds, double RenderHz, int WidthPx, int HeightPx)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point Start = Clock::now();
        const auto Period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / RenderHz));
        Clock::time_point Next = Start;
        while (Clock::now() - Start < std::chrono::duration<double>(Seconds)) {
            BandFrame(WidthPx, HeightPx);
            Next += Period;
            std::this_thread::sleep_until(Next);
        }
    }

    std::string OnlyRecording() const { return Env.File("capture00000.mkv"); }
};

// The packets' presentation times of the file's video, in seconds.
inline std::vector<double> VideoPacketTimes(const std::string& File)
{
    const std::string Text = rec_test::Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                               "packet=pts_time", "-of", "csv=p=0", File});
    std::vector<double> Times;
    std::size_t From = 0;
    while (From < Text.size()) {
        const std::size_t End = Text.find('\n', From);
        const std::string Line = Text.substr(From, End == std::string::npos ? std::string::npos : End - From);
        if (!Line.empty())
            Times.push_back(std::stod(Line));
        if (End == std::string::npos)
            break;
        From = End + 1;
    }
    std::sort(Times.begin(), Times.end());
    return Times;
}

inline double FileSeconds(const std::string& File)
{
    const std::string Text = rec_test::Output(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", File});
    return Text.empty() ? -1.0 : std::stod(Text);
}

// The palette index of the colour at (X, Y) of an RGB24 picture, or -1 when none is near.
inline int PaletteAt(const std::vector<std::uint8_t>& Rgb, int WidthPx, int X, int Y)
{
    for (std::size_t I = 0; I < kBandPalette.size(); ++I)
        if (rec_test::Near(Rgb, WidthPx, X, Y, kBandPalette[I]))
            return int(I);
    return -1;
}

// The palette index of each band's centre, top band first, of a picture WidthPx x HeightPx.
inline std::vector<int> BandsOf(const std::vector<std::uint8_t>& Rgb, int WidthPx, int HeightPx)
{
    std::vector<int> Bands;
    for (int Band = 0; Band < 4; ++Band)
        Bands.push_back(PaletteAt(Rgb, WidthPx, WidthPx / 2, HeightPx * (2 * Band + 1) / 8));
    return Bands;
}

// True when the bands are the palette in order from the top, starting anywhere.
inline bool BandsInOrder(const std::vector<int>& Bands)
{
    if (Bands.size() != 4 || Bands[0] < 0)
        return false;
    for (int Band = 1; Band < 4; ++Band)
        if (Bands[std::size_t(Band)] != (Bands[0] + Band) % 4)
            return false;
    return true;
}

} // namespace screencap_test
