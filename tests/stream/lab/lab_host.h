#pragma once
// The Streaming Lab window in process: the streaming sandbox (runtime and logs folders), the
// in-memory camera, no PipeWire daemon, the recording renderer and the shell's application
// object holding the window under id 27. Private operations through GLStreamWindowTestAccess.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/glstreampreview.h"
#include "core/core.h"
#include "fake_camera.h"
#include "recording_rend.h"
#include "rtc_sandbox.h"
#include "shell/desktop_tarvik.h"
#include "stream/glstreamwindow.h"
#include "stream/rtc_session.h"
#include "stream/rtc_settings.h"
#include "ui/glpanel.h"
#include "video_files.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

struct GLStreamWindowTestAccess
{
    static RTC::SessionConfig Build(const GLStreamWindow& W) { return W.BuildConfigFromControls(); }
    static bool IsHost(const GLStreamWindow& W) { return W.IsHostModeSelected(); }
    static void ModeDefaults(GLStreamWindow& W, bool bForce) { W.ApplyConnectionModeDefaults(bForce); }
    static void RefreshModes(GLStreamWindow& W, bool bPreserve) { W.RefreshCameraModeOptions(bPreserve); }
    static void RefreshSource(GLStreamWindow& W, bool bForce) { W.RefreshSourceInputForSelection(bForce); }
    static void Apply(GLStreamWindow& W, bool bStart) { W.ApplyCurrentConfig(bStart); }
    static void Update(GLStreamWindow& W) { W.UpdateStatusPresentation(); }
    static void DropSession(GLStreamWindow& W) { W.pSession.reset(); }
};

namespace lab_test {

using Access = GLStreamWindowTestAccess;

// Writes the streaming settings file with Text.
inline void WriteStreamingSettings(const std::string& Text)
{
    std::filesystem::create_directories(std::filesystem::path(RTC::StreamingSettingsFilePath()).parent_path());
    std::ofstream(RTC::StreamingSettingsFilePath()) << Text;
}

// Picks a dropdown entry as a user would (the window's handler runs).
inline void Choose(GLDropdown* Drop, int Index)
{
    Drop->SetSelectedIndex(Index, true);
}

class LabHost
{
public:
    LabHost()
    {
        Screen.Width = 1600;
        Screen.Height = 1000;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        p = &Root;
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
    }
    ~LabHost()
    {
        App.DestroyAllWindows();
        p = nullptr;
    }

    // The window as the desktop opens it (constructed with its id, then Init).
    GLStreamWindow* Open()
    {
        Window = App.EmplaceWindow<GLStreamWindow>(GLStreamWindow::kWindowId, GLStreamWindow::kWindowId);
        Window->X1 = -0.9, Window->Y1 = 0.9, Window->X2 = 0.9, Window->Y2 = -0.9;
        return Window;
    }

    rtc_test::Sandbox Box;
    video_test::NoPipeWire Silent;
    tarvik_test::FakeCamera Camera; // no device until a test adds one
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Root;
    DesktopTarvik App;
    GLStreamWindow* Window = nullptr;
};

struct LabMode
{
    std::uint32_t Format; // V4L2 fourcc
    std::uint32_t Width, Height, Fps;
};

// A camera with the given modes; the camera subsystem lists each format's sizes in order,
// with the best rate of each size, so two rates of one size need two formats.
inline tarvik_test::FakeCameraNode ModesCamera(const std::vector<LabMode>& Modes)
{
    tarvik_test::FakeCameraNode Node;
    Node.Card = "Lab Cam";
    for (const LabMode& M : Modes) {
        auto Format = std::find_if(Node.Formats.begin(), Node.Formats.end(),
                                   [&](const tarvik_test::FakeCameraFormat& F) { return F.PixelFormat == M.Format; });
        if (Format == Node.Formats.end()) {
            Node.Formats.emplace_back();
            Node.Formats.back().PixelFormat = M.Format;
            Format = Node.Formats.end() - 1;
        }
        tarvik_test::FakeCameraSize Size;
        Size.Width = M.Width, Size.Height = M.Height;
        Format->Sizes.push_back(Size);
        tarvik_test::FakeCameraInterval Interval;
        Interval.Discrete = {1, M.Fps};
        Node.Intervals[{M.Format, M.Width, M.Height}] = {Interval};
    }
    return Node;
}

// The standard webcam delivering one grey 320 x 240 YUYV picture, and its mode of that size.
inline tarvik_test::FakeCameraNode GreyWebcam()
{
    tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
    Node.Frames = {std::vector<unsigned char>(320 * 240 * 2, 128)};
    return Node;
}

inline V4L2Capture::ModeInfo FindLabMode(int Width, int Height)
{
    for (const V4L2Capture::DeviceInfo& Device : V4L2Capture::EnumerateDevices(nullptr))
        for (const V4L2Capture::ModeInfo& M : Device.Modes)
            if (M.Width == Width && M.Height == Height && M.PixelFormatName == "YUYV")
                return M;
    ADD_FAILURE() << "no YUYV mode " << Width << "x" << Height;
    return {};
}

} // namespace lab_test
