#pragma once
// A desktop without GL for the shell's own parts: a core on a 1280 x 800 drawable with the
// window owner, and a window that keeps one extra key ("note") in its saved state.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "ui/glwindow.h"

namespace shell_test {

class NoteWindow : public GLWindow
{
public:
    void SerializeExtraState(nlohmann::json& State) const override
    {
        if (!Note.empty())
            State["note"] = Note;
    }
    void ApplyExtraState(const nlohmann::json& State) override
    {
        ++ApplyCount;
        if (State.contains("note") && State["note"].is_string())
            Note = State["note"].get<std::string>();
    }

    std::string Note;
    int ApplyCount = 0;
};

class DesktopFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pRend = &Renderer;
        Root.pTarvik = &App;
        p = &Root;
        // One view screen over the whole drawable.
        App.SetViewScreens({Tarvik::ViewScreenRect{0, 0, Screen.Width, Screen.Height}}, 0);
    }
    void TearDown() override
    {
        App.DestroyAllWindows();
        p = nullptr;
    }

    CoreSDL Screen{1280, 800};
    Mouse Pointer;
    tarvik_test::RecordingRend Renderer;
    DesktopTarvik App;
    Core Root;
};

} // namespace shell_test
