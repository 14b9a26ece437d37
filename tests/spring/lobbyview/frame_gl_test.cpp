// The lobby view through the desktop's GL renderer and its text renderer in a 960 x 540
// headless context: the frame with its tabs, a toggle and an input, then the modal over it;
// pixels read back at the panel, the active tab's fill and the modal's red top line; the
// frames saved as test-artifacts/lobby-frame.png and lobby-modal.png. The view's destructor
// deletes the icon textures it holds.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "build_paths.h"
#include "lobbyview_rend_fixture.h"
#include "png_file.h"
#include "shell/gl_rend.h"

namespace {

using namespace lobbyview_test;
using tarvik_test::RGBA8;

class frame_gl : public LobbyViewRendTest
{
protected:
    static bool Near(const RGBA8& P, int R, int G, int B, int Tolerance = 3)
    {
        return std::abs(P.R - R) <= Tolerance && std::abs(P.G - G) <= Tolerance && std::abs(P.B - B) <= Tolerance;
    }
};

TEST_F(frame_gl, FrameTabsControlsAndModalOnScreen)
{
    Window->ActiveLoginField = SpringLobbyWindow::LoginField::Host;
    const auto Controls = [this] {
        View->DrawToggleButton("Auto launch", true, -0.9, 0.5, -0.2, 0.42, Action::AutoLaunch, false);
        View->DrawInput("Host", "lobby.example.org", false, SpringLobbyWindow::LoginField::Host, -0.9, 0.3, 0.2);
    };
    const std::vector<RGBA8> Frame = DrawFrame(Controls);
    Save(Frame, "lobby-frame.png");

    // The panel between the view's edge and the pane: kPanel over kBack.
    const double PanelX = -1.0 + (0.014 + 0.005) * View->LayoutScaleX;
    EXPECT_TRUE(Near(At(Frame, PanelX, 0.0), 6, 9, 12)) << At(Frame, PanelX, 0.0);
    // The active tab's fill, right of its caption.
    const std::vector<Hit> Tabs = HitsOf(Action::Tab);
    ASSERT_EQ(Tabs.size(), 8u);
    const double TabX = Tabs[0].X2 - 6.0 * 2.0 / GL->Width(), TabY = (Tabs[0].YTop + Tabs[0].YBottom) / 2.0;
    EXPECT_TRUE(Near(At(Frame, TabX, TabY), 204, 26, 26)) << At(Frame, TabX, TabY);
    // An idle tab is darker.
    const double IdleX = Tabs[1].X2 - 6.0 * 2.0 / GL->Width();
    EXPECT_TRUE(Near(At(Frame, IdleX, TabY), 128, 5, 5)) << At(Frame, IdleX, TabY);
    // The toggle's "on" fill right of its label, and the active input's box.
    EXPECT_TRUE(Near(At(Frame, -0.22, 0.46), 26, 140, 64)) << At(Frame, -0.22, 0.46);
    EXPECT_TRUE(Near(At(Frame, 0.15, 0.28), 6, 14, 15)) << At(Frame, 0.15, 0.28);
    // Some text was drawn in the caption colour and in kText.
    int Yellow = 0, Green = 0;
    for (const RGBA8& P : Frame) {
        Yellow += P.R > 200 && P.G > 200 && P.B < 80;
        Green += P.G > 200 && P.R < 80 && P.B < 120;
    }
    EXPECT_GT(Yellow, 200);
    EXPECT_GT(Green, 50);

    Window->ModalVisible = true;
    Window->ModalConfirmation = true;
    Window->ModalTitle = "Delete rapid/pool/cache?";
    Window->ModalMessage = "This removes the downloaded packages.\nThey are fetched again when needed.";
    const std::vector<RGBA8> Modal = DrawFrame([] {});
    Save(Modal, "lobby-modal.png");
    // The dialog is 0.78 high, centred on the panel; its top line is 2 pixels of kRed.
    const double PanelTop = 1.0 - 0.014 * View->LayoutScaleY, PanelBottom = -1.0 + 0.014 * View->LayoutScaleY;
    const double Top = (PanelTop + PanelBottom + 0.78) / 2.0;
    bool bRed = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const RGBA8 P = At(Modal, 0.0, Top + dy * 2.0 / GL->Height());
        bRed = bRed || Near(P, 255, 51, 31, 6);
    }
    EXPECT_TRUE(bRed) << At(Modal, 0.0, Top);
    // The page around the dialog is dimmed: the panel pixel darker than before.
    const RGBA8 Dimmed = At(Modal, PanelX, 0.0);
    EXPECT_LT(Dimmed.B, At(Frame, PanelX, 0.0).B);
    // The dialog's fill inside it.
    EXPECT_TRUE(Near(At(Modal, 0.5, Top - 0.2), 10, 13, 17)) << At(Modal, 0.5, Top - 0.2);
    EXPECT_EQ(HitsOf(Action::ConfirmModalYes).size(), 1u);
}

TEST_F(frame_gl, DestructionDeletesTheIconTextures)
{
    GLuint Names[2] = {};
    glGenTextures(2, Names);
    for (const GLuint Name : Names) {
        glBindTexture(GL_TEXTURE_2D, Name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, "\xff\xff\xff\xff");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(glIsTexture(Names[0]) && glIsTexture(Names[1]));
    View->FactionIconCache["game:side"].TextureID = Names[0];
    View->RankIconCache[3].TextureID = Names[1];
    View->FactionIconCache["game:none"].TextureID = 0;
    Window.reset();
    EXPECT_FALSE(glIsTexture(Names[0]));
    EXPECT_FALSE(glIsTexture(Names[1]));
}

} // namespace
