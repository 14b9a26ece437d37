#pragma once
// What the "Viewport" window's end-to-end tests share: the drawable size and the window's
// place, pixel comparison of screenshots drawn by two GL contexts, where the window's "Open…" button and status bar
// fall (from the same window opened in-process on the same drawable size), and opening a map
// through the file dialog with xdotool.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "viewport/glviewportwindow.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace viewport_e2e {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kX1 = -0.8, kY1 = 0.8, kX2 = 0.8, kY2 = -0.8;

// Pixels of Box whose channels differ by more than Tolerance (-1 for pictures of different
// sizes): for pictures drawn by two GL contexts, which may round colours apart.
inline int DifferentPixels(const tarvik_test::RgbImage& A, const tarvik_test::RgbImage& B,
                           const tarvik_test::PixelBox& Box, int Tolerance)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, A.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, A.Width); ++X) {
            const std::size_t I = (std::size_t(Y) * std::size_t(A.Width) + std::size_t(X)) * 3;
            for (int C = 0; C < 3; ++C)
                if (std::abs(int(A.Rgb[I + C]) - int(B.Rgb[I + C])) > Tolerance) {
                    ++N;
                    break;
                }
        }
    return N;
}

using PixelRect = tarvik_test::PixelBox;

inline PixelRect ToPixels(double X1, double YTop, double X2, double YBottom)
{
    return {int(std::floor((X1 + 1.0) * 0.5 * kWidth)), int(std::floor((1.0 - YTop) * 0.5 * kHeight)),
            int(std::ceil((X2 + 1.0) * 0.5 * kWidth)), int(std::ceil((1.0 - YBottom) * 0.5 * kHeight))};
}

// The probe's last frame as an RGB picture of the whole drawable, rows top to bottom; none
// when the frame is not of the layout's size.
inline std::optional<tarvik_test::RgbImage> ProbePicture(const tarvik_test::WindowProbe& Probe)
{
    const std::vector<tarvik_test::RGBA8> Pixels = Probe.Pixels();
    if (Pixels.size() != std::size_t(kWidth) * kHeight)
        return std::nullopt;
    tarvik_test::RgbImage Image;
    Image.Width = kWidth, Image.Height = kHeight;
    Image.Rgb.resize(std::size_t(kWidth) * kHeight * 3);
    for (int Y = 0; Y < kHeight; ++Y)
        for (int X = 0; X < kWidth; ++X) {
            const tarvik_test::RGBA8& P = Pixels[std::size_t(kHeight - 1 - Y) * kWidth + std::size_t(X)];
            unsigned char* Out = &Image.Rgb[(std::size_t(Y) * kWidth + std::size_t(X)) * 3];
            Out[0] = P.R, Out[1] = P.G, Out[2] = P.B;
        }
    return Image;
}

// The "Open…" button's centre and the status bar, in pixels from the top-left; with Texts,
// the window drawn in-process with each of them in its status bar, as RGB pictures of the
// whole drawable (rows top to bottom), one per text in BarPictures; with View, the 3D view's
// rectangle.
inline bool WindowLayout(int& OpenX, int& OpenY, PixelRect& StatusBar, const std::vector<std::string>& Texts = {},
                         std::vector<tarvik_test::RgbImage>* BarPictures = nullptr, PixelRect* View = nullptr)
{
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    GLWindow* Window = Probe.Open(GLViewportWindow::kRegistryName);
    if (!Probe.Ok() || !Window)
        return false;
    Window->SetGeometry(kX1, kY1, kX2, kY2);
    Probe.Draw();
    const GLChildWindow* Button = Window->GetChild(GLViewportWindow::kOpenButtonKey);
    double X1 = 0, YT = 0, X2 = 0, YB = 0;
    if (!Button || !Window->GetStatusBarRect(X1, YT, X2, YB))
        return false;
    OpenX = int(std::lround(((Button->LX1 + Button->LX2) * 0.5 + 1.0) * 0.5 * kWidth));
    OpenY = int(std::lround((1.0 - (Button->LY1 + Button->LY2) * 0.5) * 0.5 * kHeight));
    StatusBar = ToPixels(X1, YT, X2, YB);
    if (View) {
        const GLChildWindow* Widget = Window->GetChild(GLViewportWindow::kViewportKey);
        if (!Widget)
            return false;
        *View = ToPixels(Widget->LX1, Widget->LY1, Widget->LX2, Widget->LY2);
    }
    for (const std::string& Text : Texts) {
        Window->SetStatusBarText(Text);
        Probe.Draw();
        std::optional<tarvik_test::RgbImage> Image = ProbePicture(Probe);
        if (!Image || !BarPictures)
            return false;
        BarPictures->push_back(std::move(*Image));
    }
    return true;
}

inline bool WindowLayout(int& OpenX, int& OpenY)
{
    PixelRect Unused;
    return WindowLayout(OpenX, OpenY, Unused);
}

// The Viewport window saved where the layout above expects it, in the sandbox Dir's session.
inline bool PlaceViewportWindow(const tarvik_test::TempDir& Dir)
{
    SavedWindow Entry;
    Entry.Name = GLViewportWindow::kRegistryName;
    Entry.X1 = kX1, Entry.Y1 = kY1, Entry.X2 = kX2;
    Entry.Y2 = kY2;
    return SaveWindowStateFile(Dir / "runtime/state/window-state-session-viewport.json", {Entry});
}

// The desktop's arguments: the Viewport window alone, at the layout's size.
inline std::vector<std::string> ViewportDesktopArgs()
{
    return {"--window-size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--windows",
            GLViewportWindow::kRegistryName};
}

// Clicks "Open…" once the window has drawn for a while (on a screen of the given size), waits for the dialog to cover the
// view, types the map's path after the home folder in its location field, presses Return and
// waits until the dialog no longer covers the view. Empty on success, else what failed.
inline std::string OpenMapThroughDialog(const std::string& MapPath, const std::string& Home, int OpenX, int OpenY,
                                        const tarvik_test::DesktopWindow& Window, int ScreenWidth = kWidth,
                                        int ScreenHeight = kHeight)
{
    using namespace std::chrono_literals;
    std::this_thread::sleep_for(1s);
    const tarvik_test::RgbImage Before = Window.Shot("before-dialog");
    if (!Window.Xdotool("mousemove --window " + Window.Id() + " " + std::to_string(OpenX) + " " +
                        std::to_string(OpenY) + " click 1"))
        return "click on Open failed";
    // Wait until the dialog covers the view: a loaded machine may be slow to draw it.
    const tarvik_test::RgbImage Dialog = Window.ShotOnceChanged("dialog", Before, {}, 99999, 30s);
    if (tarvik_test::ChangedPixels(Before, Dialog) < 100000)
        return "the file dialog did not show";
    std::this_thread::sleep_for(300ms);
    // The dialog sits centred at its own size: its location field is the second row, 93 px
    // below the dialog's top edge. End puts the caret at the end of the folder's text.
    const int FieldY = ScreenHeight / 2 - int(GLViewportWindow::kDialogHeightPx) / 2 + 93;
    if (!Window.Xdotool("mousemove --window " + Window.Id() + " " + std::to_string(ScreenWidth / 2 + 290) + " " +
                        std::to_string(FieldY) + " click 1"))
        return "click in the location field failed";
    std::this_thread::sleep_for(300ms);
    if (!Window.Xdotool("key End") || !Window.Type(MapPath.substr(Home.size())))
        return "typing the path failed";
    std::this_thread::sleep_for(300ms);
    if (!Window.Xdotool("key Return"))
        return "Return failed";
    // Gone once most of what it covered is drawn anew, however slowly a loaded machine does.
    const tarvik_test::RgbImage After = Window.ShotOnceChanged("dialog-gone", Dialog, {}, 99999, 60s);
    if (tarvik_test::ChangedPixels(Dialog, After) < 100000)
        return "the file dialog did not close";
    return {};
}

// The window's picture once its status bar has stood still over three pictures in a row,
// about a second apart in all: the load's own status texts come and go first, as slowly as a
// loaded machine draws them. The last picture taken (empty when none could be, or the bar
// never stood still within Limit).
inline tarvik_test::RgbImage ShotOnceBarIsStill(const tarvik_test::DesktopWindow& Window, const PixelRect& Bar,
                                                const std::string& Name,
                                                std::chrono::milliseconds Limit = std::chrono::seconds(60))
{
    std::optional<tarvik_test::RgbImage> Last;
    int Still = 0;
    const std::optional<tarvik_test::RgbImage> Shown = Window.ShotUntil(
        Name,
        [&](const tarvik_test::RgbImage& Now) {
            Still = Last && tarvik_test::ChangedPixels(*Last, Now, Bar) == 0 ? Still + 1 : 0;
            Last = Now;
            return Still >= 2;
        },
        Limit, std::chrono::milliseconds(400));
    return Still >= 2 && Shown ? *Shown : tarvik_test::RgbImage{};
}

} // namespace viewport_e2e
