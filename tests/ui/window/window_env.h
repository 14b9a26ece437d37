#pragma once
// Shared set-up of the window tests: a core with a 1000 x 500 drawable, the recording
// renderer, the shell's application object (its window event dispatcher records every
// event), the shell's Mouse, and helpers to script pointer frames.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core_wiring.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "text/gltheme.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"

namespace window_test {

class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        tarvik_test::WireCore(Root, Screen, 1000, 500, &Rend, App, &Pointer);
        App.GetWindowEventDispatcher().SubscribeAll(this, [](void* Self, const WindowEvent& Event) {
            static_cast<WindowTest*>(Self)->Events.push_back(Event);
        });
    }
    void TearDown() override
    {
        App.DestroyAllWindows();
        p = nullptr;
        GLTheme::SetUIScale(1.0);
    }

    // Event type names in arrival order, then forgets them.
    std::vector<std::string> TakeEventNames()
    {
        std::vector<std::string> Names;
        for (const WindowEvent& Event : Events)
            Names.push_back(WindowEventTypeName(Event.Type));
        Events.clear();
        return Names;
    }

    // One pointer frame: the previous state moves back, then the pointer goes to pixel
    // (X, Y) from the top-left with the primary button held or not. Per-frame flags of the
    // application are cleared as the shell does before MouseProcessing.
    void PointerFrame(int X, int Y, bool bPrimaryDown)
    {
        Pointer.BeginFrame();
        Pointer.SetPosition(X, Y, Screen.Width, Screen.Height);
        Pointer.SetButton(0, bPrimaryDown);
        App.BeginPointerFrame();
    }

    // NDC of a pixel centre, as Mouse computes it.
    double NdcX(int X) const { return (X + 0.5) * 2.0 / Screen.Width - 1.0; }
    double NdcY(int Y) const { return 1.0 - (Y + 0.5) * 2.0 / Screen.Height; }

    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Mouse Pointer;
    Core Root;
    std::vector<WindowEvent> Events;
};

} // namespace window_test
