#pragma once
// The lobby window (under a temporary HOME, no stored credentials, no map mirror) with its
// view on the recording renderer, a 1280 x 720 drawable, a settable pointer and the stepped
// lobby clock. LobbyViewGLTest adds a suite-wide headless GL context and the real text
// renderer with the build's fonts, so that texts are drawn and can be matched.
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mouse.h"
#include "gl_fixture.h"
#include "lobbywindow_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"
#include "services/desktop_clipboard.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "text_env.h"
#include "text_match.h"

namespace lobbyview_test {

using Action = SpringLobbyView::Action;
using Hit = SpringLobbyView::Hit;
using tarvik_test::RendCall;
using lobbywin_test::gLobbyWinTicks;

inline bool SameColour(const GLColor& A, const GLColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.Alpha == B.Alpha;
}

// 8-bit red, green and blue of a field's selection: the theme's selection colour over the
// active field's fill (0.025, 0.055, 0.06).
struct SelectionRgb
{
    int R = 0, G = 0, B = 0;
};
inline SelectionRgb FieldSelectionRgb()
{
    const GLColor& Sel = GLTheme::TextSelectionColor();
    const auto Over = [&](float Top, float Under) {
        return static_cast<int>((Top * Sel.Alpha + Under * (1.0f - Sel.Alpha)) * 255.0f + 0.5f);
    };
    return {Over(Sel.R, 0.025f), Over(Sel.G, 0.055f), Over(Sel.B, 0.06f)};
}

class LobbyViewTest : public lobbywin_test::LobbyWindowTest
{
protected:
    void SetUp() override
    {
        LobbyWindowTest::SetUp();
        GLTheme::SetUIScale(1.0);
        Screen.Width = 1280;
        Screen.Height = 720;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pMouse = &Pointer;
        WriteSettings(ClosedPort(), "", "");
        Make();
        ASSERT_TRUE(Window->Init());
        View = Window->pView;
        ASSERT_NE(View, nullptr);
    }
    void TearDown() override
    {
        DesktopClipboard::SetWriteTextProvider(nullptr);
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        LobbyWindowTest::TearDown();
    }

    // Forgets the recorded calls and draws the view over the rectangle.
    void Draw(double X1 = -1.0, double YTop = 1.0, double X2 = 1.0, double YBottom = -1.0)
    {
        Rend.Clear();
        View->Render(X1, YTop, X2, YBottom, 0.0, 0.0);
    }
    // One pointer frame at an NDC point with the given buttons down (0 left, 1 middle,
    // 2 right, 3 and 4 a wheel step up and down), then the view's pointer processing.
    void Frame(double X, double Y, std::initializer_list<int> Down = {})
    {
        for (int i = 0; i < Mouse::kButtonCount; ++i) {
            Pointer.pPrevButton[i] = Pointer.pButton[i];
            Pointer.pButton[i] = false;
        }
        for (const int Button : Down)
            Pointer.pButton[Button] = true;
        Pointer.X3D = X;
        Pointer.Y3D = Y;
        App.BeginPointerFrame();
        View->MouseProcessing();
    }
    // One frame with Count notches of the wheel's Button (3 up, 4 down), arrived together.
    void Notches(double X, double Y, int Button, int Count)
    {
        Pointer.WheelUpNotches = Button == Mouse::kWheelUp ? Count : 0;
        Pointer.WheelDownNotches = Button == Mouse::kWheelDown ? Count : 0;
        Frame(X, Y, {Button});
        Pointer.WheelUpNotches = Pointer.WheelDownNotches = 0;
    }
    // A press and a release of one button.
    void Click(double X, double Y, int Button = 0)
    {
        Frame(X, Y, {Button});
        Frame(X, Y);
    }
    Hit& AddHit(Action What, double X1, double YTop, double X2, double YBottom, int Value = 0,
                const std::string& Text = {})
    {
        View->Hits.push_back({X1, YTop, X2, YBottom, What, Value, Text});
        return View->Hits.back();
    }
    std::vector<RendCall> CallsIn(const std::string& Name, const GLColor& Colour) const
    {
        std::vector<RendCall> Found;
        for (const RendCall& Call : Rend.CallsNamed(Name))
            if (SameColour(Call.Color, Colour))
                Found.push_back(Call);
        return Found;
    }
    std::vector<Hit> HitsOf(Action What) const
    {
        std::vector<Hit> Found;
        for (const Hit& H : View->Hits)
            if (H.What == What)
                Found.push_back(H);
        return Found;
    }
    // What reached the desktop clipboard while the returned list lives.
    std::vector<std::string>& CaptureClipboard()
    {
        DesktopClipboard::SetWriteTextProvider([this](const std::string& Text) {
            Clipboard.push_back(Text);
            return true;
        });
        return Clipboard;
    }

    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    Mouse Pointer;
    SpringLobbyView* View = nullptr;
    std::vector<std::string> Clipboard;
};

class LobbyViewGLTest : public LobbyViewTest
{
protected:
    static void SetUpTestSuite()
    {
        GL = new tarvik_test::HeadlessGL(3, 3, 960, 540);
        Assets = new text_test::AssetsRoot();
        Font = new TTF();
        bFontOk = GL->Ok() && Font->Init();
    }
    static void TearDownTestSuite()
    {
        Font->Destroy();
        delete Font;
        delete Assets;
        delete GL;
        Font = nullptr, Assets = nullptr, GL = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(GL->Ok()) << GL->ErrorText();
        ASSERT_TRUE(bFontOk) << "fonts did not load";
        LobbyViewTest::SetUp();
        Rend.pTTF = Font;
    }
    // The recorded text draws that show Text (glyph for glyph at the view's text size).
    std::vector<RendCall> TextCalls(const std::string& Text) const
    {
        std::vector<RendCall> Found;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (video_test::ShowsText(Call, Text, *Font, 20))
                Found.push_back(Call);
        return Found;
    }
    bool Drew(const std::string& Text) const { return !TextCalls(Text).empty(); }

    inline static tarvik_test::HeadlessGL* GL = nullptr;
    inline static text_test::AssetsRoot* Assets = nullptr;
    inline static TTF* Font = nullptr;
    inline static bool bFontOk = false;
};

} // namespace lobbyview_test
