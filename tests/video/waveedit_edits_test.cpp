// The wave editor's edits on small buffers (copy, cut, paste, delete and their signals), the
// gain with its refusals, the documents as tabs, the palette, and the saved "wave_edit" state
// read back from outside data. No window: the core's screen is 1000 x 500.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "video/glwaveedit.h"
#include "waveedit_access.h"

namespace {

using WaveAccess = GLWaveEditAccess;
using Lines = std::vector<std::string>;
using Floats = std::vector<float>;

// Ten mono frames at 10 frames per second, each holding its own index: edits read as lists.
Floats Ramp() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

// Each test gets an initialised editor without a tab, and OpenRamp adds one with known samples.
// Times then convert to frames by the tab's rate, so the expected buffers can be written out as
// short lists.
class waveedit_edits : public testing::Test
{
protected:
    void SetUp() override { E.Init(); }
    // Runs before the members are destroyed, so the log and the core are still there for whatever
    // Destroy does.
    void TearDown() override { E.Destroy(); }
    // A new tab holding Frames.
    void OpenRamp(Floats Frames = Ramp(), int Rate = 10, int Channels = 1)
    {
        // The tab must exist before SetPcm, which stores into the active one; the other way round
        // the samples would land in the previous tab and the new one would stay empty.
        E.NewUntitledDocument();
        WaveAccess::SetPcm(E, std::move(Frames), Rate, Channels);
        // Drops the signals of opening the tab, so the next Take holds only what the test itself
        // causes.
        Signals.Take();
    }

    // The member order matters: the core is installed before the editor is built and removed after
    // it is gone, and the log can connect only to an editor that already exists.
    waveedit_test::CoreScreen Screen{1000, 500};
    GLWaveEdit E{9};
    waveedit_test::SignalLog Signals{E};
};

} // namespace

// At 10 Hz a time is ten times its frame number and the end is exclusive: 0.2 to 0.5 covers frames
// 2, 3 and 4. A cut reports itself as a copy followed by a cut.
TEST_F(waveedit_edits, EditTable)
{
    enum Op
    {
        Copy,
        Cut,
        Delete,
        Paste,
    };
    struct Case
    {
        const char* Name;
        double SelA, SelB; // as held, unordered
        double Hover;
        Floats Clipboard; // before the edit, 10 Hz mono
        Op Edit;
        Floats Frames;     // after
        Floats ClipboardAfter;
        // In order, as the getters return them. After a cut or delete both equal the start of the
        // removed range, although the selection signal reports 0 0.
        double SelStart, SelEnd;
        // The full list in order, so an empty one demands that a refused edit stays silent.
        Lines Signals;
    };
    // Worked example for a replacing paste: 0.7 to 0.9 removes frames 7 and 8, three clipboard
    // frames go in, 10 - 2 + 3 leaves 11, and the new selection ends at 0.7 + 3 / 10 = 1.0. A
    // paste at 7.0 s lands at the document's end, 1.0 s. The signals of a cut past the end still
    // carry the held 5, not the clamped 1.
    const Case Cases[] = {
        {"copy", 0.2, 0.5, 0, {}, Copy, Ramp(), {2, 3, 4}, 0.2, 0.5, {"edit copy 0.2 0.5"}},
        {"copy of reversed ends", 0.5, 0.2, 0, {}, Copy, Ramp(), {2, 3, 4}, 0.2, 0.5, {"edit copy 0.2 0.5"}},
        {"cut", 0.2, 0.5, 0, {}, Cut, {0, 1, 5, 6, 7, 8, 9}, {2, 3, 4}, 0.2, 0.2,
         {"edit copy 0.2 0.5", "edit cut 0.2 0.5", "selection 0 0"}},
        {"cut past the end", 0.8, 5.0, 0, {}, Cut, {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9}, 0.8, 0.8,
         {"edit copy 0.8 5", "edit cut 0.8 5", "selection 0 0"}},
        {"delete keeps the clipboard", 0.2, 0.5, 0, {7}, Delete, {0, 1, 5, 6, 7, 8, 9}, {7}, 0.2, 0.2,
         {"edit delete 0.2 0.5", "selection 0 0"}},
        // 0.21 and 0.24 both round to frame 2: no frame to work on.
        {"copy of one rounded frame", 0.21, 0.24, 0, {}, Copy, Ramp(), {}, 0.21, 0.24, {}},
        {"cut of one rounded frame", 0.21, 0.24, 0, {}, Cut, Ramp(), {}, 0.21, 0.24, {}},
        {"delete of one rounded frame", 0.24, 0.21, 0, {7}, Delete, Ramp(), {7}, 0.21, 0.24, {}},
        {"delete without selection", 0.3, 0.3, 0, {}, Delete, Ramp(), {}, 0.3, 0.3, {}},
        {"paste replaces the selection", 0.7, 0.9, 0, {20, 30, 40}, Paste, {0, 1, 2, 3, 4, 5, 6, 20, 30, 40, 9},
         {20, 30, 40}, 0.7, 1.0, {"edit paste 0.7 1", "selection 0.7 1"}},
        {"paste inserts at the hover time", 0, 0, 0.3, {20, 30}, Paste, {0, 1, 2, 20, 30, 3, 4, 5, 6, 7, 8, 9},
         {20, 30}, 0.3, 0.5, {"edit paste 0.3 0.5", "selection 0.3 0.5"}},
        {"paste past the end appends", 0, 0, 7.0, {20}, Paste, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20}, {20}, 1.0, 1.1,
         {"edit paste 1 1.1", "selection 1 1.1"}},
        {"paste into a rounded selection inserts", 0.21, 0.24, 0, {20}, Paste, {0, 1, 20, 2, 3, 4, 5, 6, 7, 8, 9},
         {20}, 0.2, 0.3, {"edit paste 0.2 0.3", "selection 0.2 0.3"}},
        {"paste of an empty clipboard", 0.2, 0.5, 0, {}, Paste, Ramp(), {}, 0.2, 0.5, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        OpenRamp();
        // The editor is shared by all cases and its clipboard is not part of a tab, so clipboard,
        // selection and hover are set anew each time; otherwise the result of one case would feed
        // the next.
        WaveAccess::SetClipboard(E, C.Clipboard, 10, 1);
        WaveAccess::SetSelection(E, C.SelA, C.SelB);
        WaveAccess::SetHover(E, C.Hover);
        switch (C.Edit) {
        case Copy: E.RequestCopySelection(); break;
        case Cut: E.RequestCutSelection(); break;
        case Delete: E.RequestDeleteSelection(); break;
        case Paste: E.RequestPasteAtSelection(); break;
        }
        // Exact comparison works because these edits move samples without computing with them.
        EXPECT_EQ(WaveAccess::Pcm(E), C.Frames);
        EXPECT_EQ(WaveAccess::Clipboard(E), C.ClipboardAfter);
        // The times come from frame counts and divisions, so they may differ from the literals in
        // the last bits.
        EXPECT_NEAR(E.SelectionStartSec(), C.SelStart, 1e-12);
        EXPECT_NEAR(E.SelectionEndSec(), C.SelEnd, 1e-12);
        EXPECT_DOUBLE_EQ(E.DurationSec, C.Frames.size() / 10.0);
        EXPECT_EQ(Signals.Take(), C.Signals);
        // The tab holds what the live fields hold.
        EXPECT_EQ(WaveAccess::Documents(E)[WaveAccess::ActiveIndex(E)].PcmFrames, C.Frames);
        // Keeps tabs from piling up over the cases. Closing the only tab, as after the first case,
        // leaves a fresh empty one.
        E.CloseActiveDocument();
        Signals.Take();
    }
}

TEST_F(waveedit_edits, PasteNeedsTheDocumentsFormatAndKeepsTheClipboard)
{
    OpenRamp();
    WaveAccess::SetSelection(E, 0.0, 0.2);
    E.RequestCopySelection();
    // A 48 kHz stereo document does not take 10 Hz mono frames.
    OpenRamp({0.1f, 0.2f, 0.3f, 0.4f}, 48000, 2);
    // A copy on purpose: Pcm returns a reference to the live samples, and comparing that with
    // itself could not fail.
    const Floats Before = WaveAccess::Pcm(E);
    E.RequestPasteAtSelection();
    EXPECT_EQ(WaveAccess::Pcm(E), Before);
    EXPECT_TRUE(Signals.Take().empty());
    // Nor does a document without samples.
    E.SetExternalPeakWaveform("", {0.5f}, 3.0);
    Signals.Take();
    E.RequestPasteAtSelection();
    WaveAccess::SetSelection(E, 0.5, 1.0);
    // The selection of 0.5 to 1.0 is not empty, so the cut is refused for the lack of samples. The
    // single Take below covers both this cut and the paste before it.
    E.RequestCutSelection();
    EXPECT_TRUE(Signals.Take().empty());
    EXPECT_EQ(E.DurationSec, 3.0);
    // Back on the first tab the clipboard pastes twice, each time selecting the new audio.
    WaveAccess::Load(E, 0);
    // Equal ends mean no selection, so the paste position comes from the hover time: 1.0 s is
    // frame 10, the end of the ramp.
    WaveAccess::SetSelection(E, 0, 0);
    WaveAccess::SetHover(E, 1.0);
    E.RequestPasteAtSelection();
    // The first paste leaves its audio selected; without clearing that, the second would replace
    // it instead of inserting.
    E.ClearSelection(false);
    E.RequestPasteAtSelection();
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 0, 1}));
    EXPECT_EQ(WaveAccess::Clipboard(E), (Floats{0, 1}));
    // The second paste goes in at 1.0 s again, ahead of the first, so the selection is 1.0 to 1.2
    // and not 1.2 to 1.4.
    EXPECT_NEAR(E.SelectionStartSec(), 1.0, 1e-12);
    EXPECT_NEAR(E.SelectionEndSec(), 1.2, 1e-12);
}

TEST_F(waveedit_edits, EmptyUntitledDocumentTakesAPaste)
{
    OpenRamp({0.5f, -0.5f, 0.25f, -0.25f}, 48000, 2);
    // One second would be 48000 frames; the document has two, and the copy takes just those.
    WaveAccess::SetSelection(E, 0.0, 1.0);
    E.RequestCopySelection();
    E.NewUntitledDocument();
    Signals.Take();
    E.RequestPasteAtSelection();
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{0.5f, -0.5f, 0.25f, -0.25f}));
    EXPECT_DOUBLE_EQ(E.DurationSec, 2.0 / 48000.0);
}

// The factor is the percent divided by 100 and results are clipped to -1 to 1. A refused gain must
// leave the samples as they were and emit nothing.
TEST_F(waveedit_edits, GainTable)
{
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for a negative percent would let it through.
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* Name;
        double SelA, SelB;
        double Percent;
        Floats Frames; // stereo at 10 Hz
        Floats After;
        const char* Error; // null: applied
        // The percent is written with six decimals, as std::to_string does, while the range uses
        // the log's %g.
        Lines Signals;
    };
    // Eight floats are four stereo frames, 0.4 s at 10 Hz, which is why a gain on the whole
    // document reports 0 0.4.
    const Floats Four = {0.8f, -0.8f, 0.2f, 0.4f, 0.0f, 0.5f, -0.6f, 0.1f};
    // In the first row 0 to 0.1 is frame 0 alone: 0.8 * 1.5 = 1.2 clips to 1 on both channels with
    // their signs kept, and the other three frames stay. A selection from 0.5 s starts after the
    // 0.4 s end and so holds nothing. One float in stereo is no complete frame.
    const Case Cases[] = {
        {"150 % clips 0.8 to 1", 0.0, 0.1, 150.0, Four, {1.0f, -1.0f, 0.2f, 0.4f, 0.0f, 0.5f, -0.6f, 0.1f}, nullptr,
         {"edit gain 150.000000% 0 0.1"}},
        {"without a selection the whole document", 0, 0, 50.0, Four,
         {0.4f, -0.4f, 0.1f, 0.2f, 0.0f, 0.25f, -0.3f, 0.05f}, nullptr, {"edit gain 50.000000% 0 0.4"}},
        {"0 % silences the range", 0.1, 0.3, 0.0, Four, {0.8f, -0.8f, 0, 0, 0, 0, -0.6f, 0.1f}, nullptr,
         {"edit gain 0.000000% 0.1 0.3"}},
        {"100 % keeps the audio", 0, 0, 100.0, Four, Four, nullptr, {"edit gain 100.000000% 0 0.4"}},
        // A factor beyond float's range must not turn silence into NaN.
        {"a huge percent clips and keeps silence", 0, 0, 1e300, Four, {1, -1, 1, 1, 0, 1, -1, 1}, nullptr,
         {"edit gain " + std::to_string(1e300) + "% 0 0.4"}},
        {"negative", 0, 0, -1.0, Four, Four, "Gain must be a non-negative percent.", {}},
        {"NaN", 0, 0, kNaN, Four, Four, "Gain must be a non-negative percent.", {}},
        {"infinite", 0, 0, kInf, Four, Four, "Gain must be a non-negative percent.", {}},
        {"one rounded frame", 0.21, 0.24, 150.0, Four, Four, "Selected audio range is empty.", {}},
        {"selection past the end", 0.5, 0.9, 150.0, Four, Four, "Selected audio range is empty.", {}},
        {"half a frame", 0, 0, 150.0, {0.5f}, {0.5f}, "No audio frames available for gain.", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        OpenRamp(C.Frames, 10, 2);
        WaveAccess::SetSelection(E, C.SelA, C.SelB);
        const double ViewStart = E.ViewStartSec, ViewEnd = E.ViewEndSec, Duration = E.DurationSec;
        // A marker text: if it is still there after a success, the message was not written.
        std::string Error = "untouched";
        EXPECT_EQ(E.ApplyGainPercent(C.Percent, &Error), C.Error == nullptr);
        EXPECT_EQ(Error, C.Error ? C.Error : "untouched");
        const Floats& Got = WaveAccess::Pcm(E);
        // Stops the test on a size mismatch, since the loop below indexes both vectors by the size
        // of the first.
        ASSERT_EQ(Got.size(), C.After.size());
        for (std::size_t I = 0; I < Got.size(); ++I)
            EXPECT_FLOAT_EQ(Got[I], C.After[I]) << "sample " << I;
        EXPECT_EQ(Signals.Take(), C.Signals);
        // Selection, view and duration stay.
        EXPECT_EQ(WaveAccess::SelectionStartValue(E), C.SelA);
        EXPECT_EQ(WaveAccess::SelectionEndValue(E), C.SelB);
        EXPECT_EQ(E.ViewStartSec, ViewStart);
        EXPECT_EQ(E.ViewEndSec, ViewEnd);
        EXPECT_EQ(E.DurationSec, Duration);
        EXPECT_EQ(WaveAccess::Documents(E)[WaveAccess::ActiveIndex(E)].PcmFrames, C.After);
        E.CloseActiveDocument();
        Signals.Take();
    }
    // No samples at all: neither a peaks-only document nor the host-driven view.
    for (bool bPeaks : {false, true}) {
        GLWaveEdit Other;
        // The first pass has no document at all, the second one with peaks only; both must get the
        // same refusal, with or without a place for the message.
        if (bPeaks)
            Other.SetExternalPeakWaveform("", {0.3f}, 2.0);
        std::string Error;
        EXPECT_FALSE(Other.ApplyGainPercent(150.0, &Error));
        EXPECT_EQ(Error, "No decoded PCM audio available for gain.");
        EXPECT_FALSE(Other.ApplyGainPercent(150.0, nullptr));
    }
}

TEST_F(waveedit_edits, TabsKeepTheirOwnContents)
{
    // Three tabs, each told apart by its samples; edits of the live fields are stored on a
    // switch.
    for (float V : {1.0f, 2.0f, 3.0f})
        OpenRamp({V, V, V, V, V}, 10, 1);
    EXPECT_EQ(WaveAccess::ActiveIndex(E), 2);
    // Switching goes through Load, so each later look at a tab shows what was stored for it, not
    // what happened to be live.
    WaveAccess::Load(E, 1);
    WaveAccess::SetSelection(E, 0.0, 0.2);
    // 0 to 0.2 at 10 Hz removes two of the five frames.
    E.RequestDeleteSelection(); // tab 1 now holds 3 frames
    WaveAccess::Load(E, 0);
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{1, 1, 1, 1, 1}));
    WaveAccess::Load(E, 1);
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{2, 2, 2}));
    // The names count up in order of creation, so the tab at index 1 is number 2.
    EXPECT_EQ(E.SourcePath(), "Untitled-2.ogg");
    Signals.Take();

    // Closing the active middle tab: the next one takes its place, the others keep theirs.
    E.CloseActiveDocument();
    EXPECT_EQ(Signals.Take(), (Lines{"selection 0 0", "document Untitled-3.ogg"}));
    ASSERT_EQ(WaveAccess::Documents(E).size(), 2u);
    // The index stays 1 while the tab behind it changes: the third tab moved down from index 2.
    EXPECT_EQ(WaveAccess::ActiveIndex(E), 1);
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{3, 3, 3, 3, 3}));
    EXPECT_EQ(WaveAccess::Documents(E)[0].PcmFrames, (Floats{1, 1, 1, 1, 1}));

    // Closing a tab before the active one: the active one stays active, unsaved edits with it.
    WaveAccess::SetSelection(E, 0.0, 0.1);
    // Removes one frame of five, leaving a change that has to survive the closing of another tab.
    E.RequestCutSelection();
    WaveAccess::Close(E, 0);
    ASSERT_EQ(WaveAccess::Documents(E).size(), 1u);
    // The active tab is the same one, but its index drops from 1 to 0 because a tab before it went
    // away.
    EXPECT_EQ(WaveAccess::ActiveIndex(E), 0);
    EXPECT_EQ(E.SourcePath(), "Untitled-3.ogg");
    EXPECT_EQ(WaveAccess::Pcm(E), (Floats{3, 3, 3, 3}));

    // Out of range: nothing.
    Signals.Take();
    // With one tab left, 1 is the first index past the end, and -1 is the value that stands for no
    // active tab.
    for (int Index : {-1, 1, 7}) {
        WaveAccess::Close(E, Index);
        WaveAccess::Load(E, Index);
    }
    EXPECT_TRUE(Signals.Take().empty());
    EXPECT_EQ(WaveAccess::Documents(E).size(), 1u);

    // Closing the only tab leaves a new empty one with the next number.
    E.CloseActiveDocument();
    ASSERT_EQ(WaveAccess::Documents(E).size(), 1u);
    EXPECT_EQ(E.SourcePath(), "Untitled-4.ogg");
    EXPECT_TRUE(WaveAccess::Pcm(E).empty());
    EXPECT_TRUE(WaveAccess::UsesPcm(E));
    EXPECT_EQ(E.DurationSec, 0.0);
    // A document of zero length still gets a view of the minimum span, so the view has a width.
    EXPECT_EQ(E.ViewEndSec, E.MinViewSpanSec);
    EXPECT_EQ(Signals.Take(), (Lines{"selection 0 0", "document Untitled-4.ogg"}));
}

TEST_F(waveedit_edits, BeforeTheFirstTabTheEditorIsHostDriven)
{
    EXPECT_TRUE(WaveAccess::Documents(E).empty());
    // With no tab the index is -1, so the Store and Close calls below must not use it to reach
    // into the list.
    EXPECT_EQ(WaveAccess::ActiveIndex(E), -1);
    WaveAccess::Store(E);
    E.CloseActiveDocument();
    // Closing without any tab creates none, unlike closing the last one, which leaves an empty
    // untitled document.
    EXPECT_TRUE(WaveAccess::Documents(E).empty());
    EXPECT_TRUE(Signals.Take().empty());
    EXPECT_EQ(E.SourcePath(), "");
}

TEST_F(waveedit_edits, PaletteComesFromTheTheme)
{
    // Alpha is passed apart from the colour because several entries take a theme colour but their
    // own opacity; the alpha inside Want is not compared. The null check returns from the lambda
    // only, so the remaining colours are still tested.
    auto Same = [](const GLColor* C, const GLColor& Want, float Alpha) {
        ASSERT_NE(C, nullptr);
        EXPECT_FLOAT_EQ(C->R, Want.R);
        EXPECT_FLOAT_EQ(C->G, Want.G);
        EXPECT_FLOAT_EQ(C->B, Want.B);
        EXPECT_FLOAT_EQ(C->Alpha, Alpha);
    };
    const GLColor Info = GLTheme::SemanticAccent(GLTheme::ToneInfo);
    const GLColor Warning = GLTheme::SemanticAccent(GLTheme::ToneWarning);
    const GLColor Danger = GLTheme::SemanticAccent(GLTheme::ToneDanger);
    const GLColor Fill = GLTheme::SemanticFill(GLTheme::ToneInfo);
    Same(E.pBackgroundColor, GLTheme::OverlaySurfaceColor(), GLTheme::OverlaySurfaceColor().Alpha);
    Same(E.pPlotBackColor, Fill, Fill.Alpha);
    Same(E.pWaveColor, Info, 0.98f);
    Same(E.pWaveFillColor, Info, 0.20f);
    Same(E.pGridColor, GLColor(0.46f, 0.56f, 0.70f, 0), 0.20f);
    Same(E.pAxisColor, GLTheme::MutedTextColor(), 0.55f);
    Same(E.pSelectionFillColor, Warning, 0.18f);
    Same(E.pSelectionBorderColor, Warning, 0.98f);
    Same(E.pPlayheadColor, Warning, Warning.Alpha);
    Same(E.pHoverColor, Danger, 0.98f);
    Same(E.pTabBackColor, GLColor(0.10f, 0.13f, 0.20f, 0), 1.0f);
    Same(E.pTabActiveColor, GLColor(0.24f, 0.38f, 0.62f, 0), 1.0f);
    Same(E.pTabBorderColor, GLColor(0.62f, 0.70f, 0.84f, 0), 1.0f);
    Same(E.pTextColor, GLTheme::PrimaryTextColor(), GLTheme::PrimaryTextColor().Alpha);
    Same(E.pBorderColor, GLTheme::OverlayBorderColor(), GLTheme::OverlayBorderColor().Alpha);
    Same(E.pBorderFocusColor, GLTheme::FocusBorderColor(), GLTheme::FocusBorderColor().Alpha);
    EXPECT_STREQ(E.GetStateType(), "wave_edit");
    GLWaveEdit Other;
    // The colours are null until Init and null again after Destroy, so code that uses them needs
    // an initialised editor.
    EXPECT_EQ(Other.pWaveColor, nullptr);
    Other.Init();
    Other.Init(); // a second Init replaces the palette
    EXPECT_NE(Other.pWaveColor, nullptr);
    Other.Destroy();
    EXPECT_EQ(Other.pWaveColor, nullptr);
    EXPECT_EQ(Other.pBorderFocusColor, nullptr);
}

TEST_F(waveedit_edits, ExtraStateRoundTripAndOutsideData)
{
    using json = nlohmann::json;
    // 100 frames at 10 Hz are 10 s, long enough to contain the view and the selection set below.
    OpenRamp(Floats(100, 0.0f), 10, 1);
    E.ViewStartSec = 2.0, E.ViewEndSec = 5.5;
    // Reversed on purpose: the saved state must keep the two ends as held, 7.25 before 3.5, not
    // sorted.
    WaveAccess::SetSelection(E, 7.25, 3.5);
    json Saved = json::object();
    E.SerializeExtraState(Saved);
    EXPECT_EQ(Saved, (json{{"view_start_sec", 2.0},
                           {"view_end_sec", 5.5},
                           {"selection_start_sec", 7.25},
                           {"selection_end_sec", 3.5}}));

    struct Case
    {
        const char* Name;
        json State;
        double ViewStart, ViewEnd, SelA, SelB;
    };
    // A key that is absent or not a number takes its default, 0 to 1 for the view and 0 for both
    // selection ends, without affecting the other keys. Any number passes, even a view start of
    // -3, because nothing is clamped at this point.
    const Case Cases[] = {
        {"round trip", Saved, 2.0, 5.5, 7.25, 3.5},
        {"string view start", json{{"view_start_sec", "4"}, {"view_end_sec", 6}}, 0.0, 6.0, 0.0, 0.0},
        {"null and absent keys", json{{"view_start_sec", nullptr}, {"selection_end_sec", 1.5}}, 0.0, 1.0, 0.0, 1.5},
        {"booleans, arrays, objects", json{{"view_start_sec", true}, {"view_end_sec", json::array({3})},
                                           {"selection_start_sec", json::object()}}, 0.0, 1.0, 0.0, 0.0},
        {"integers and unsigned", json{{"view_start_sec", -3}, {"view_end_sec", 12u}}, -3.0, 12.0, 0.0, 0.0},
        {"not an object", json::array({1, 2}), 0.0, 1.0, 0.0, 0.0},
        {"null", json(), 0.0, 1.0, 0.0, 0.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLWaveEdit R;
        EXPECT_FALSE(WaveAccess::ViewInitialized(R));
        R.ApplyExtraState(C.State);
        EXPECT_EQ(R.ViewStartSec, C.ViewStart);
        EXPECT_EQ(R.ViewEndSec, C.ViewEnd);
        EXPECT_EQ(WaveAccess::SelectionStartValue(R), C.SelA);
        EXPECT_EQ(WaveAccess::SelectionEndValue(R), C.SelB);
        // Holds even for the array and the null: applying a state counts as having set the view,
        // whatever the state contained.
        EXPECT_TRUE(WaveAccess::ViewInitialized(R));
    }

    // The first frame after a restore keeps the restored view (clamped to the data then
    // present); without a restore it shows the whole document.
    for (bool bRestored : {true, false}) {
        SCOPED_TRACE(bRestored);
        GLWaveEdit R;
        if (bRestored)
            R.ApplyExtraState(Saved);
        // This editor has no tab, so the samples exist in the live fields only: 60 frames at 10
        // Hz.
        WaveAccess::SetPcm(R, Floats(60, 0.0f), 10, 1); // 6 s
        // The step under test: it fits view and selection to the duration, or shows the whole
        // document when no view was set before.
        WaveAccess::Sync(R);
        EXPECT_DOUBLE_EQ(R.ViewStartSec, bRestored ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(R.ViewEndSec, bRestored ? 5.5 : 6.0);
        EXPECT_DOUBLE_EQ(R.SelectionStartSec(), bRestored ? 3.5 : 0.0);
        // The restored end of 7.25 lies past the 6 s of audio and is clamped to 6.0, while 3.5
        // fits and becomes the start.
        EXPECT_DOUBLE_EQ(R.SelectionEndSec(), bRestored ? 6.0 : 0.0);
    }
}
