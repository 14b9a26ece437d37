// The terminal window: its settings, closing when the shell ends (the callback once, else
// inactive and hidden), and the OSC 52 setting kept in the window state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "term_shell_fixture.h"

namespace {

// Builds terminal windows directly from an id and a close callback, runs Init, and then works on
// the view that GetView returns. The shell tests end a shell through ExitShell and look for the
// window's reaction after a call to RenderBeforeChildWindows. The state test passes the setting
// through JSON and reads the result back from the view. Near compares colour floats within 1e-6,
// since values such as 0.2 and 0.55 have no exact binary form.
bool Near(float A, float B)
{
    return std::fabs(A - B) < 1e-6f;
}

TEST(window, Settings)
{
    GLTerminalWindow Window(7, nullptr);
    ASSERT_TRUE(Window.Init());
    EXPECT_EQ(Window.sTitleBarText, "Terminal");
    EXPECT_TRUE(Window.bOcclusionOpaque);
    EXPECT_TRUE(Window.bHasStatusBar);
    EXPECT_EQ(Window.BorderWidth, 8.0);
    EXPECT_EQ(Window.MinWidthPx, 520.0);
    EXPECT_EQ(Window.MinHeightPx, 340.0);
    EXPECT_EQ(Window.TitleBarHeight, 0.06);
    // The colours are held by pointer, so the test has to stop here on a null one before the
    // checks below read through it.
    ASSERT_TRUE(Window.pTitleBarColor && Window.pTitleBarTextColor && Window.pBorderColor);
    EXPECT_TRUE(Near(Window.pTitleBarColor->R, 0.75f) && Near(Window.pTitleBarColor->G, 0.75f) &&
                Near(Window.pTitleBarColor->B, 0.0f));
    EXPECT_TRUE(Near(Window.pTitleBarTextColor->R, 0.0f) && Near(Window.pTitleBarTextColor->G, 0.0f) &&
                Near(Window.pTitleBarTextColor->B, 0.0f));
    EXPECT_TRUE(Near(Window.pBorderColor->R, 0.2f) && Near(Window.pBorderColor->G, 0.55f) &&
                Near(Window.pBorderColor->B, 0.32f));
    EXPECT_EQ(Window.sStatusBarText, GLTerminalView::kStatusText);

    GLTerminalView* View = Window.GetView();
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->ChildWindowID, 40001u);
    EXPECT_EQ(View->pParentGLWindow, &Window);
    EXPECT_EQ(View->SX1, 0.0);
    EXPECT_EQ(View->SY1, 0.0);
    EXPECT_EQ(View->SX2, 1.0);
    EXPECT_EQ(View->SY2, 1.0);
    EXPECT_EQ(View->Rows, 24);
    EXPECT_EQ(View->Cols, 80);
    // One flat array holds the whole screen: 24 x 80 = 1920 cells.
    EXPECT_EQ(View->Grid.size(), 24u * 80u);

    // Focus is set by hand because nothing clicks the view here. The same key combination is then
    // sent twice: the first call puts the grab text into the parent window's status bar, the
    // second brings the normal text back, and both report the key as handled.
    View->bHasFocus = true;
    EXPECT_TRUE(View->HandleGlobalKey('g', true, true, false));
    EXPECT_EQ(Window.sStatusBarText, GLTerminalView::kStatusTextGrab);
    EXPECT_TRUE(View->HandleGlobalKey('g', true, true, false));
    EXPECT_EQ(Window.sStatusBarText, GLTerminalView::kStatusText);
    Window.Destroy();
}

void ExitShell(GLTerminalView& View)
{
    // A fatal assertion returns from this helper only, so the calling test still runs its own
    // checks after a failure here.
    ASSERT_TRUE(View.StartShell());
    View.WriteToPty("exit\r");
    // The shell ends in its own time after reading the line, so the exit is waited for, not
    // checked at once.
    ASSERT_TRUE(ShellTerm::WaitUntil([&]() { return View.HasShellExited(); }));
}

TEST(window, ExitCallsTheCloseCallbackOnce)
{
    std::vector<std::uint64_t> Closed;
    GLTerminalWindow Window(42, [&](std::uint64_t Id) { Closed.push_back(Id); });
    ASSERT_TRUE(Window.Init());
    Window.RenderBeforeChildWindows(0.0, 0.0);
    EXPECT_TRUE(Closed.empty());
    ExitShell(*Window.GetView());
    // Two renders after the exit: a window that reported it on each frame would leave 42 in the
    // list twice.
    Window.RenderBeforeChildWindows(0.0, 0.0);
    Window.RenderBeforeChildWindows(0.0, 0.0);
    EXPECT_EQ(Closed, (std::vector<std::uint64_t>{42}));
    EXPECT_TRUE(Window.bVisible) << "closing is the owner's decision";
    Window.Destroy();
}

TEST(window, WithoutACallbackTheWindowHides)
{
    GLTerminalWindow Window(43, nullptr);
    ASSERT_TRUE(Window.Init());
    ExitShell(*Window.GetView());
    Window.RenderBeforeChildWindows(0.0, 0.0);
    EXPECT_FALSE(Window.bActive);
    EXPECT_FALSE(Window.bVisible);
    Window.Destroy();
}

TEST(window, Osc52SettingSurvivesTheWindowState)
{
    GLTerminalWindow First(1, nullptr);
    ASSERT_TRUE(First.Init());
    nlohmann::json State = nlohmann::json::object();
    First.SerializeExtraState(State);
    // The whole object is compared, so a further key written by SerializeExtraState fails here
    // too.
    EXPECT_EQ(State, (nlohmann::json{{"allow_osc52_clipboard", false}})) << "off by default";

    First.ApplyExtraState(nlohmann::json{{"allow_osc52_clipboard", true}});
    State = nlohmann::json::object();
    First.SerializeExtraState(State);
    const std::string Saved = State.dump();

    GLTerminalWindow Second(2, nullptr);
    ASSERT_TRUE(Second.Init());
    Second.ApplyExtraState(nlohmann::json::parse(Saved));
    EXPECT_TRUE(Second.GetView()->IsClipboardWriteAllowed());
    // The setting reaches the interpreter: an OSC 52 write is now taken.
    Second.GetView()->ProcessBytes("\x1b]52;c;aGk=\x07", 12);
    std::string Text;
    EXPECT_TRUE(Second.GetView()->TakeClipboardWrite(Text));
    // The payload aGk= is base64 for these two letters. The 12 passed with the sequence is its
    // length in bytes, from ESC to BEL.
    EXPECT_EQ(Text, "hi");

    for (const nlohmann::json& Bad : {nlohmann::json{{"allow_osc52_clipboard", "yes"}},
                                      nlohmann::json{{"allow_osc52_clipboard", 1}}, nlohmann::json::object(),
                                      nlohmann::json::array(), nlohmann::json()}) {
        // Switched on again in each round, so that the false below comes from the bad value and is
        // not left over from the round before.
        Second.ApplyExtraState(nlohmann::json{{"allow_osc52_clipboard", true}});
        Second.ApplyExtraState(Bad);
        EXPECT_FALSE(Second.GetView()->IsClipboardWriteAllowed()) << Bad.dump();
    }
    First.Destroy();
    Second.Destroy();
}

} // namespace
