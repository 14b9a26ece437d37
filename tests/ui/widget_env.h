#pragma once
// Shared set-up of the widget tests: a core with a 200 x 100 screen, the recording renderer,
// an application object that records focus requests, a host window with id 12, and a
// settable click clock.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/log.h"
#include "core/mouse.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"

namespace widget_test {

class FocusRecorder : public DesktopTarvik
{
public:
    void FocusChildWindow(std::uint64_t WindowId, GLChildWindow* Widget) override
    {
        Focus.emplace_back(WindowId, Widget);
    }
    std::vector<std::pair<std::uint64_t, GLChildWindow*>> Focus;
};

// Starts one pointer frame on the 200 x 100 screen: the pointer at NDC (x, y), the left
// button as given; the caller then runs the widget's pointer processing.
inline void ScriptPointerFrame(Mouse& M, DesktopTarvik& App, double x, double y, bool bLeft)
{
    M.BeginFrame();
    M.X3D = x;
    M.Y3D = y;
    M.X = static_cast<unsigned>((x + 1.0) * 100.0);
    M.Y = static_cast<unsigned>((1.0 - y) * 50.0);
    M.pButton[0] = bLeft;
    App.BeginPointerFrame();
}

inline double gNow = 0.0;
inline double FakeClock()
{
    return gNow;
}

class WidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 200;
        Screen.Height = 100;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        p = &Root;
        Host.X1 = -0.5, Host.Y1 = 0.5, Host.X2 = 0.5, Host.Y2 = -0.5;
        Host.Init();
        GLChildWindow::SetClickClock(FakeClock);
        gNow = 0.0;
    }
    void TearDown() override
    {
        GLChildWindow::SetClickClock(nullptr);
        p = nullptr;
    }

    // Log lines written since the test began.
    std::vector<std::string> LogLines() const
    {
        LogFilter Filter;
        Filter.AfterSequence = LogStart;
        std::vector<std::string> Lines;
        for (const LogEntry& Entry : Log::Get().Snapshot(Filter))
            Lines.push_back(Entry.Message);
        return Lines;
    }

    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    FocusRecorder App;
    Core Root;
    GLWindow Host{12};
    std::uint64_t LogStart = Log::Get().LatestSequence();
};

} // namespace widget_test
