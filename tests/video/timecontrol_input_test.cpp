// The time control's input with scripted pointer frames on the window tests' core (1000 x 500
// screen, the shell's application object and Mouse, no GL): the seek drag and its signals,
// hover with the hand cursor, the right-click display toggle, double clicks with modifiers
// and the editing keys, with the toasts each shows.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "timecontrol_access.h"
#include "window_env.h"

namespace {

using A = GLTimeControlAccess;
using Strings = std::vector<std::string>;
namespace sdl = sdl_compat;

// Seconds. The value is not reset between tests, so only differences count.
double gClock = 100.0;
// Time stands still unless a test moves gClock, so the gap between two clicks is exact.
double Clock()
{
    return gClock;
}

// The control at NDC (-0.5, 0.2) .. (0.5, -0.2); its track runs from -0.494 to 0.494.
class timecontrol_input : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GLChildWindow::SetClickClock(Clock);
        T.Init();
        // Y points up, so the top edge LY1 is the larger value.
        T.LX1 = -0.5, T.LY1 = 0.2, T.LX2 = 0.5, T.LY2 = -0.2;
        // With 100 s on a track 0.988 wide, one second is 0.00988 in x: time t lies at -0.494 +
        // 0.00988 t, and 50 s at x 0.
        T.SetPlaybackState(30, 100);
        // Both signals go into one list, so a test checks their order as well as their values.
        T.SignalSeekPreview.connect([this](double S) { Seen.push_back("preview " + Text(S)); });
        T.SignalSeekCommitted.connect([this](double S) { Seen.push_back("commit " + Text(S)); });
    }
    void TearDown() override
    {
        // The modifier state belongs to SDL, not to the fixture, and a Shift left set would change
        // the double clicks of a later test.
        sdl::SDL_SetModState(sdl::SDL_KMOD_NONE);
        GLChildWindow::SetClickClock(nullptr);
        T.Destroy();
        WindowTest::TearDown();
    }
    static std::string Text(double S)
    {
        // Two decimals hide rounding noise, so times can be compared as text.
        char Buffer[32];
        std::snprintf(Buffer, sizeof Buffer, "%.2f", S);
        return Buffer;
    }
    // One pointer frame at NDC (X, Y), then the control's pointer handling.
    void Frame(double X, double Y, bool bDown)
    {
        // Finds the pixel whose centre is nearest to the point. X 0.247 gives pixel 623, whose
        // centre is exactly 0.247. X 0 falls between two pixels and becomes 500, centre 0.001 or
        // about 50.1 s, which is why tests there allow 0.2 s.
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        T.MouseProcessing();
    }
    Strings Take()
    {
        Strings Out;
        // The swap empties Seen, so each check covers only the signals since the last Take.
        Out.swap(Seen);
        return Out;
    }
    Strings Toasts()
    {
        Strings Out;
        // Title, text and duration are joined so that one comparison covers all three.
        for (const auto& N : App.TakeNotifications())
            Out.push_back(N.Title + "|" + N.Text + "|" + std::to_string(N.DurationMs));
        return Out;
    }
    bool Key(sdl::SDL_Keycode K, bool bShift = false, bool bCtrl = false, bool bAlt = false)
    {
        // The result tells whether the control used the key.
        return T.HandleGlobalKey(int(K), bShift, bCtrl, bAlt);
    }

    GLTimeControl T{5};
    Strings Seen;
};

TEST_F(timecontrol_input, ConstructionAndPalette)
{
    GLTimeControl Plain;
    EXPECT_EQ(Plain.pBackColor, nullptr);
    EXPECT_EQ(Plain.ChildWindowID, 0u);
    EXPECT_EQ(Plain.BorderWidth, 5.0);
    EXPECT_EQ(Plain.Mode, GLTimeControl::DisplayModeAuto);
    GLTimeControl Negative(-2);
    // The id is widened through a signed type: -2 becomes 2^64 - 2, not 4294967294.
    EXPECT_EQ(Negative.ChildWindowID, std::uint64_t(long(-2))) << "sign-extended";
    EXPECT_EQ(T.ChildWindowID, 5u);
    ASSERT_NE(T.pCursorPreviewColor, nullptr);
    EXPECT_EQ(T.pCursorPreviewColor->G, 0.58f);
    EXPECT_EQ(T.pRangeInColor->Alpha, 0.98f);
    EXPECT_EQ(T.pPlayedColor->Alpha, 0.46f);
    // The expected focus colour is read from the theme, so a change of theme does not break the
    // test.
    const GLColor& Focus = GLTheme::FocusBorderColor();
    EXPECT_EQ(T.pBorderFocusColor->R, Focus.R);
    EXPECT_EQ(T.pBorderFocusColor->B, Focus.B);
    EXPECT_STREQ(T.GetStateType(), "time_control");
    EXPECT_EQ(T.GetStatePersistenceFlags(), 16u);
}

TEST_F(timecontrol_input, DragPreviewsEveryFrameAndCommitsOnRelease)
{
    // A frame with the button up only hovers: the time is tracked, but no signal is sent.
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(T.bHover);
    EXPECT_NEAR(A::HoverTime(T), 50.0, 0.2);
    EXPECT_TRUE(Take().empty());

    Frame(0.0, 0.0, true);
    const Strings Press = Take();
    ASSERT_EQ(Press.size(), 2u) << "press, then the drag step of the same frame";
    EXPECT_EQ(Press[0], Press[1]);
    EXPECT_TRUE(T.bDragging);
    EXPECT_TRUE(T.bLeftDown);
    EXPECT_TRUE(T.bHasFocus);
    EXPECT_NEAR(T.DisplayedTimeSec(), 50.0, 0.2);

    // This pixel's centre is (0.247 + 0.494) / 0.988 = 0.75 of the track, so the text can be
    // matched exactly. One held frame gives one preview.
    Frame(0.247, 0.0, true);
    EXPECT_EQ(Take(), Strings{"preview 75.00"});
    // The owner keeps reporting playback; the preview stays the pointer's.
    T.SetPlaybackState(31, 100);
    // The report of 31 s must not pull the preview back while the drag lasts.
    EXPECT_NEAR(T.PreviewTimeSec, 75.0, 0.2);
    // Outside the control the drag goes on, clamped to the ends.
    Frame(0.9, 0.7, true);
    // X 0.9 lies past the track's end at 0.494, so the time stops at the duration.
    EXPECT_EQ(Take(), Strings{"preview 100.00"});
    EXPECT_FALSE(T.bHover);
    EXPECT_TRUE(T.bLeftDown);
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorHand)) << "the hand while dragging outside";
    EXPECT_TRUE(App.IsChildWindowProcessed());
    Frame(-0.9, 0.7, true);
    EXPECT_EQ(Take(), Strings{"preview 0.00"});
    Frame(-0.9, 0.7, false);
    EXPECT_EQ(Take(), Strings{"commit 0.00"});
    EXPECT_FALSE(T.bDragging);
    EXPECT_FALSE(T.bLeftDown);
    Frame(-0.9, 0.7, false);
    EXPECT_TRUE(Take().empty()) << "one commit only";

    Frame(0.1, 0.0, true);
    Take();
    // No held frame comes between the press and this release, so the commit must take the release
    // position, not the last preview.
    Frame(0.8, 0.0, false);
    EXPECT_EQ(Take(), Strings{"commit 100.00"});
}

TEST_F(timecontrol_input, PressOutsideOrMissedReleaseEmitsNothing)
{
    // The press lands outside, so moving in with the button still held must not start a drag.
    Frame(0.8, 0.0, true);
    Frame(0.0, 0.0, true);
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(T.bDragging);

    Frame(0.0, 0.0, true);
    // Shows that a drag really began; without it the silence checked below would prove nothing.
    EXPECT_EQ(Take().size(), 2u);
    // The release happens in a frame the control never saw.
    PointerFrame(500, 250, false);
    // The button was already up in the frame before, so the control sees no release edge and drops
    // the drag without a commit.
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(Take().empty()) << "no commit without a seen release";
    EXPECT_FALSE(T.bDragging);

    // An empty rectangle ends a drag silently too.
    Frame(0.0, 0.0, true);
    Take();
    // The width is now zero, leaving no track to turn a position into a time.
    T.LX2 = T.LX1;
    Frame(0.0, 0.0, true);
    EXPECT_FALSE(T.bDragging || T.bHover || T.bLeftDown);
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(timecontrol_input, HoverShowsTheHandAndFindsThePlayhead)
{
    T.SetPlaybackState(50, 100); // playhead at x 0
    // Raw pixels are used because the distance matters: the centre of pixel 504 is at x 0.009 and
    // that of 502 at 0.005.
    PointerFrame(504, 250, false);
    T.MouseProcessing();
    EXPECT_TRUE(T.bHover);
    EXPECT_FALSE(T.bCursorHover) << "0.009 from the playhead, beyond 6 px";
    EXPECT_EQ(App.GetCursorKind(), int(Tarvik::CursorHand));
    EXPECT_TRUE(App.IsChildWindowProcessed());
    PointerFrame(502, 250, false);
    T.MouseProcessing();
    EXPECT_TRUE(T.bCursorHover) << "0.005 from the playhead";
    EXPECT_FALSE(T.bLeftDown);

    // Hovering a marker remembers it; leaving clears hover but not a drag.
    T.AddMarkerAtTime(50.2);
    Frame(0.0, 0.0, false);
    // The pointer is at about 50.1 s, a tenth of a second from the marker at 50.2 s.
    EXPECT_EQ(A::HoveredMarker(T), 0);
    Frame(0.0, 0.0, true);
    T.EventMouseOut();
    EXPECT_FALSE(T.bHover || T.bCursorHover || T.bHasMouseOver);
    EXPECT_EQ(A::HoveredMarker(T), -1);
    // The drag outlives the mouse-out, so a pointer that leaves with the button held can go on
    // seeking.
    EXPECT_TRUE(T.bDragging);

    // Outside and idle: the cursor is left alone.
    Frame(0.0, 0.0, false);
    Frame(0.9, 0.9, false);
    EXPECT_FALSE(T.bHover);
    // With nothing claimed or processed, the pointer stays free for whatever else is under it.
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    EXPECT_FALSE(App.IsChildWindowProcessed());
}

TEST_F(timecontrol_input, RightClickTogglesTheDisplayMode)
{
    // Button 2 is the right one and 0 the left.
    T.EventMouseClick(2, 0.0, 0.0);
    EXPECT_EQ(T.Mode, GLTimeControl::DisplayModeRuler);
    T.EventMouseClick(2, 0.0, 0.0);
    EXPECT_EQ(T.Mode, GLTimeControl::DisplayModeAuto);
    // Auto depends on this provider: without one it falls back to the ruler, and with one it shows
    // the envelope. The toasts therefore name the effective mode and the requested one, which
    // differ in the second and fourth.
    T.HasAudioEnvelopeProvider = [] { return true; };
    T.EventMouseClick(2, 0.0, 0.0);
    T.EventMouseClick(2, 0.0, 0.0);
    EXPECT_EQ(Toasts(), (Strings{"Time Control|Display: Ruler (requested Ruler)|1800",
                                 "Time Control|Display: Ruler (requested Auto)|1800",
                                 "Time Control|Display: Ruler (requested Ruler)|1800",
                                 "Time Control|Display: Audio Envelope (requested Auto)|1800"}));
    // Left clicks neither toggle nor seek.
    T.EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(T.Mode, GLTimeControl::DisplayModeAuto);
    EXPECT_TRUE(Take().empty());
}

TEST_F(timecontrol_input, DoubleClickEditsAtTheHoveredTime)
{
    Frame(-0.2442, 0.0, false); // 25 s
    // The exact value is kept, since the In point must equal the hovered time itself, not a
    // rounded one.
    const double Hovered = A::HoverTime(T);
    EXPECT_NEAR(Hovered, 25.0, 0.3);

    // Two left clicks within 0.3 s are a double click; with Shift it sets In.
    sdl::SDL_SetModState(sdl::SDL_KMOD_LSHIFT);
    T.EventMouseClick(0, 0, 0);
    // 0.2 s is inside the double-click limit, so the second click completes the pair.
    gClock += 0.2;
    T.EventMouseClick(0, 0, 0);
    EXPECT_TRUE(T.bHasInPoint);
    EXPECT_EQ(T.InPointSec, Hovered);
    EXPECT_FALSE(T.bHasOutPoint);

    struct Case
    {
        sdl::SDL_Keymod Mods;
        const char* What;
    };
    // The order matters: the third case adds a marker and the fourth, at the same time, removes
    // it. Shift wins over Ctrl when both are held, and Caps Lock counts as no modifier.
    for (const Case& C : {Case{sdl::SDL_KMOD_RCTRL, "out"}, Case{sdl::SDL_KMOD_LSHIFT | sdl::SDL_KMOD_LCTRL, "in"},
                          Case{sdl::SDL_KMOD_NONE, "marker"}, Case{sdl::SDL_KMOD_CAPS, "marker removed"}}) {
        // Called with false, this shows no toast, so the list checked at the end holds only the
        // edits.
        T.ClearRangeSelection(false);
        sdl::SDL_SetModState(C.Mods);
        // The double click is sent directly, so the click clock plays no part here.
        T.EventMouseDoubleClick(0);
        const std::string What = C.What;
        EXPECT_EQ(T.bHasInPoint, What == "in") << What;
        EXPECT_EQ(T.bHasOutPoint, What == "out") << What;
        EXPECT_EQ(T.Markers.size(), What == "marker" ? 1u : 0u) << What;
    }
    // Other buttons do nothing.
    T.EventMouseDoubleClick(2);
    EXPECT_TRUE(T.Markers.empty());
    EXPECT_EQ(Toasts(), (Strings{"Timeline Range|In @ 00:25|1700", "Timeline Range|Out @ 00:25|1700",
                                 "Timeline Range|In @ 00:25|1700", "Timeline Marker|M1 @ 00:25|1700",
                                 "Timeline Marker|Removed M1|1500"}));
}

TEST_F(timecontrol_input, KeysNeedFocusAndNoCtrlOrAlt)
{
    // The same key is tried without focus, then with Ctrl and with Alt. Each time it is left
    // unused, so other handlers can have it.
    EXPECT_FALSE(Key(sdl::SDLK_I)) << "no focus";
    T.bHasFocus = true;
    EXPECT_FALSE(Key(sdl::SDLK_I, false, true));
    EXPECT_FALSE(Key(sdl::SDLK_I, false, false, true));
    EXPECT_FALSE(T.bHasInPoint);
    EXPECT_FALSE(Key(sdl::SDLK_X));
    EXPECT_TRUE(Toasts().empty());

    // Outside the control: the displayed time (playing, or previewed while dragging).
    EXPECT_TRUE(Key(sdl::SDLK_I, true));
    // No pointer frame has come yet, so nothing is hovered and the playback time of 30 s is used.
    // Shift does not block the key.
    EXPECT_EQ(T.InPointSec, 30);
    // The drag is set by hand to make the preview the displayed time without sending pointer
    // frames.
    T.bDragging = true;
    T.PreviewTimeSec = 60;
    EXPECT_TRUE(Key(sdl::SDLK_O));
    EXPECT_EQ(T.OutPointSec, 60);
    T.bDragging = false;
    // Over the control: the hovered time.
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(Key(sdl::SDLK_M));
    ASSERT_EQ(T.Markers.size(), 1u);
    EXPECT_NEAR(T.Markers[0].TimeSec, 50.0, 0.2);
    // A fresh pointer frame lets the control find the new marker under the pointer; Delete then
    // acts on it.
    Frame(0.0, 0.0, false);
    EXPECT_TRUE(Key(sdl::SDLK_DELETE)) << "the hovered marker";
    EXPECT_TRUE(T.Markers.empty());
    EXPECT_FALSE(Key(sdl::SDLK_BACKSPACE)) << "no marker left";

    // Away from the control, Backspace finds the marker near the displayed time.
    Frame(0.9, 0.9, false);
    // The marker is 1 s from the displayed 30 s, near enough to be found. It is named M2 although
    // M1 is gone: numbers are not reused after a removal.
    T.AddMarkerAtTime(31);
    EXPECT_TRUE(Key(sdl::SDLK_BACKSPACE));
    EXPECT_TRUE(T.Markers.empty());

    EXPECT_TRUE(Key(sdl::SDLK_L));
    EXPECT_TRUE(T.IsLoopRangeEnabled());
    EXPECT_TRUE(Key(sdl::SDLK_L, true));
    EXPECT_FALSE(T.IsLoopRangeEnabled());
    EXPECT_TRUE(Key(sdl::SDLK_C));
    EXPECT_FALSE(T.bHasInPoint || T.bHasOutPoint);
    // The whole list must match, so the keys that were refused may not have shown a toast either.
    EXPECT_EQ(Toasts(), (Strings{"Timeline Range|In @ 00:30|1700", "Timeline Range|Out @ 01:00|1700",
                                 "Timeline Marker|M1 @ 00:50|1700", "Timeline Marker|Removed M1|1500",
                                 "Timeline Marker|M2 @ 00:31|1700", "Timeline Marker|Removed M2|1500",
                                 "Timeline Range|Loop: On|1700", "Timeline Range|Loop: Off|1700",
                                 "Timeline Range|Cleared In/Out range|1700"}));
    Take();
}

} // namespace
