#pragma once
// A deck panel over a real widget tree: the temporary runtime and data directories of
// DeckDirsTest, HOME in the temporary folder, a core with a 1280 x 800 drawable, the recording
// renderer, the desktop application object, a pointer, a settable tick clock, a host window
// covering the whole drawable, and the scripted media service.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/core.h"
#include "core/mouse.h"
#include "deck_panel_env.h"
#include "deck_ui/gldeckpanel.h"
#include "fake_media_service.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "ui/glwindow.h"

namespace deck_panel_test {

inline std::uint64_t gDeckNowMs = 1000;
inline std::uint64_t DeckTestTicks()
{
    return gDeckNowMs;
}

class DeckCoreTest : public DeckDirsTest
{
protected:
    void SetUp() override
    {
        DeckDirsTest::SetUp();
        std::filesystem::create_directories(Dir / "home");
        Screen.Width = 1280;
        Screen.Height = 800;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        Root.pMouse = &Pointer;
        p = &Root;
        gDeckNowMs = 1000;
        sdl_compat::SetTickSource(DeckTestTicks);
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        Host.Init();
    }
    void TearDown() override
    {
        if (Panel) {
            Panel->Destroy();
            Panel.reset();
        }
        Host.Destroy();
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }
    // Builds and initialises the panel in the host window, over Service (null: its own).
    DIDuroPanel& MakePanel(DesktopMediaService* Service)
    {
        // A panel built again (a restart over the same files) lets the last one go first.
        if (Panel)
            Panel->Destroy();
        Panel = std::make_unique<DIDuroPanel>(7, Service);
        Panel->pParentGLWindow = &Host;
        Panel->LX1 = -1.0, Panel->LY1 = 1.0, Panel->LX2 = 1.0, Panel->LY2 = -1.0;
        Panel->Init();
        return *Panel;
    }
    DIDuroPanel& MakePanel() { return MakePanel(&Media); }
    // One frame of the panel over the whole drawable.
    void RenderFrame() { Panel->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); }

    tarvik_test::ScopedEnv HomeEnv{"HOME", Dir / "home"};
    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Mouse Pointer;
    Core Root;
    GLWindow Host{42};
    tarvik_test::FakeMediaService Media;
    std::unique_ptr<DIDuroPanel> Panel;
};

} // namespace deck_panel_test
