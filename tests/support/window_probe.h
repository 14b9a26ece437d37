#pragma once
// WindowProbe: one application window as the desktop opens it, in this process. Headless GL
// (Mesa's surfaceless EGL) with the shell's renderer, a core with a screen of the asked size
// and the desktop's window owner, the build's fonts, runtime paths and HOME in a temporary
// folder, and the registry filled as tarvik_desktop fills it. While a probe lives, every run
// of text drawn is recorded (TTF's draw observer), so a test can audit a frame's layout and
// read its pixels back.
//
//   tarvik_test::WindowProbe Probe(1440, 900);
//   ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
//   GLWindow* Window = Probe.Open("Commander");
//   Probe.Settle();                        // frames until background work has landed
//   const auto Runs = Probe.Draw();        // one full frame; its text runs
//   Probe.SavePng("layout-Commander");     // build/test-artifacts/layout-Commander.png
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"

class GLWindow;
class DesktopTarvik;

namespace tarvik_test {

// One drawn run of text: pixels of the screen, origin top-left (see TTF::DrawnRun).
struct TextRunBox
{
    std::string Text;
    int PixelHeight = 0;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float Baseline = 0;
    bool bClipped = false;
    float ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
    // Place in the frame's drawing order, shared with FillBox.
    int Order = 0;
};

// An opaque filled rectangle of the frame, cut to its clip: what a later fill hides of text
// drawn before it.
struct FillBox
{
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Order = 0;
};

struct PixelRectF
{
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A frame's text runs and opaque fills, in drawing order.
struct FrameText
{
    std::vector<TextRunBox> Runs;
    std::vector<FillBox> Fills;
};

// What is wrong with a frame's text, one line each; empty when nothing is. A run fails when
// its ink overlaps another run's by more than Slack pixels both ways (a copy of the same text
// within 2 px, a drop shadow, is not an overlap), when it reaches past the clip in force or
// past Bounds by more than Slack while part of it shows, or when a later opaque fill wider and
// taller than 3 px covers part of it (cut short, or cut below its baseline). Runs wholly
// outside their clip or wholly under a later fill are not seen and not judged.
std::vector<std::string> AuditTextLayout(const FrameText& Frame, const PixelRectF& Bounds, float Slack = 1.0f);
// The problems one to an indented line, for an assertion's message.
std::string ProblemLines(const std::vector<std::string>& Problems);

class WindowProbe
{
public:
    WindowProbe(int Width, int Height);
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    bool Ok() const;
    std::string ErrorText() const;
    int Width() const;
    int Height() const;

    // The names tarvik_desktop registers, in its order.
    static std::vector<std::string> RegisteredNames();
    // The centre, in pixels from the top-left, of the first visible, editable text field of
    // the window as it opens on a Width x Height screen (where the desktop puts it too); false
    // when it shows none.
    static bool FirstTextFieldCentre(const std::string& Name, int Width, int Height, int& X, int& Y);

    // Opens a registered window as the desktop's session does (made, Init, placed, focused);
    // null for an unknown name.
    GLWindow* Open(const std::string& Name);
    DesktopTarvik& Desktop();
    // The probe's temporary home and runtime folder.
    std::string Home() const;
    std::string Runtime() const;

    // Runs desktop frames (background ticks, job callbacks, drawing) for about Milliseconds,
    // letting listings, samplers and decoders deliver.
    void Settle(int Milliseconds = 600);
    // One frame drawn in full; the text and fills it drew.
    FrameText Draw();
    // The last frame's pixels, rows bottom to top.
    std::vector<RGBA8> Pixels() const;
    // Saves the last frame as build/test-artifacts/<Name>.png; false on failure.
    bool SavePng(const std::string& Name) const;
    // A window's rectangle in pixels, origin top-left.
    PixelRectF WindowRect(const GLWindow& Window) const;

    struct State;

private:
    std::unique_ptr<State> S;
};

} // namespace tarvik_test
