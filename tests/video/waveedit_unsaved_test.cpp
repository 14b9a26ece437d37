// Which documents of the wave editor hold edits that no file has: each edit marks its tab,
// opening, creating and saving under a name clear the mark, and a tab's close box or menu
// leaves a marked tab open for its host to ask about. Saving renames the tab to the file
// written, which decodes again to the edited length. No window: the core's screen is
// 1000 x 500.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "temp_dir.h"
#include "video/glwaveedit.h"
#include "video_files.h"
#include "waveedit_access.h"

namespace {

using WaveAccess = GLWaveEditAccess;
using Floats = std::vector<float>;

class waveedit_unsaved : public testing::Test
{
protected:
    void SetUp() override { E.Init(); }
    void TearDown() override { E.Destroy(); }
    // A new tab of ten 10 Hz mono frames, a clipboard of two and a selection of [0.2, 0.5].
    void OpenRamp()
    {
        E.NewUntitledDocument();
        WaveAccess::SetPcm(E, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 1);
        WaveAccess::SetClipboard(E, {7, 7}, 10, 1);
        WaveAccess::SetSelection(E, 0.2, 0.5);
    }

    waveedit_test::CoreScreen Screen{1000, 500};
    GLWaveEdit E{9};
    tarvik_test::TempDir Temp{"tarvik-waveedit-unsaved"};
};

} // namespace

TEST_F(waveedit_unsaved, EditsMarkTheTabAndOtherOperationsDoNot)
{
    struct Case
    {
        const char* Name;
        void (*Run)(GLWaveEdit&);
        bool bMarked;
    };
    const Case Cases[] = {
        {"copy", [](GLWaveEdit& W) { W.RequestCopySelection(); }, false},
        {"cut", [](GLWaveEdit& W) { W.RequestCutSelection(); }, true},
        {"delete", [](GLWaveEdit& W) { W.RequestDeleteSelection(); }, true},
        {"paste", [](GLWaveEdit& W) { W.RequestPasteAtSelection(); }, true},
        {"gain", [](GLWaveEdit& W) { W.ApplyGainPercent(50.0, nullptr); }, true},
        {"refused gain", [](GLWaveEdit& W) { W.ApplyGainPercent(-1.0, nullptr); }, false},
        {"selection of no frame", [](GLWaveEdit& W) {
             W.SetHostedSelection(0.21, 0.22);
             W.RequestDeleteSelection();
         }, false},
        {"play and stop", [](GLWaveEdit& W) {
             W.SeekPlaybackTo(0.4);
             W.StopPlayback();
         }, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        OpenRamp();
        ASSERT_FALSE(E.IsModified()) << "a new document holds nothing unsaved";
        C.Run(E);
        EXPECT_EQ(E.IsModified(), C.bMarked);
        EXPECT_EQ(E.IsDocumentModified(E.ActiveDocument()), C.bMarked);
        EXPECT_EQ(WaveAccess::Documents(E).back().bModified, C.bMarked) << "stored into its tab";
    }
}

TEST_F(waveedit_unsaved, TheMarkStaysWithItsTab)
{
    OpenRamp();
    OpenRamp();
    E.RequestDeleteSelection();
    OpenRamp();
    ASSERT_EQ(E.DocumentCount(), 3);
    EXPECT_FALSE(E.IsDocumentModified(0));
    EXPECT_TRUE(E.IsDocumentModified(1));
    EXPECT_FALSE(E.IsDocumentModified(2));
    E.ActivateDocument(1);
    EXPECT_TRUE(E.IsModified()) << "back on the edited tab";
    E.ActivateDocument(2);
    EXPECT_FALSE(E.IsModified());
    EXPECT_FALSE(E.IsDocumentModified(-1));
    EXPECT_FALSE(E.IsDocumentModified(3));
    EXPECT_EQ(E.DocumentPath(3), "");
}

TEST_F(waveedit_unsaved, CloseBoxAndTabMenuLeaveAnEditedTabToItsHost)
{
    // The tab bar of a widget over the whole screen.
    E.LX1 = -1.0, E.LY1 = 1.0, E.LX2 = 1.0, E.LY2 = -1.0;
    std::vector<int> Asked;
    E.AskBeforeClosingModified = [&Asked](int Index) { Asked.push_back(Index); };
    OpenRamp();
    OpenRamp();
    E.RequestDeleteSelection();
    OpenRamp();
    ASSERT_EQ(E.DocumentCount(), 3);
    WaveAccess::UpdatePlotRect(E, false);
    const WaveAccess::Plot Plot = WaveAccess::PlotRect(E);
    // A point in the tab bar of tab I, and the close box at its right end.
    const double BarY = (Plot.Y1 + 1.0) / 2.0;
    const auto TabX = [&](int I) { return -1.0 + (2.0 / 3.0) * (I + 0.5); };
    // Just inside the left edge of tab I's close box.
    const auto CloseX = [&](int I) {
        for (double X = TabX(I); X < 1.0; X += 0.001)
            if (WaveAccess::CloseBoxAt(E, X, BarY) == I)
                return X + 0.004;
        return 2.0;
    };

    struct Case
    {
        const char* Name;
        int Tab;
        bool bMenu;
        std::vector<int> Asked;
        int CountAfter;
    };
    const Case Cases[] = {
        {"close box of the edited tab", 1, false, {1}, 3},
        {"menu of the edited tab", 1, true, {1}, 3},
        {"close box of a clean tab", 0, false, {}, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Asked.clear();
        const int Tab = C.Tab;
        if (C.bMenu) {
            WaveAccess::OpenTabMenu(E, TabX(Tab), BarY, Tab);
            E.EventMouseClick(0, TabX(Tab) + 0.05, BarY - 0.03);
        } else {
            const double X = CloseX(Tab);
            ASSERT_EQ(WaveAccess::CloseBoxAt(E, X, BarY), Tab);
            E.EventMouseClick(0, X, BarY);
        }
        EXPECT_EQ(Asked, C.Asked);
        EXPECT_EQ(E.DocumentCount(), C.CountAfter);
        EXPECT_FALSE(WaveAccess::TabMenuOpen(E));
    }
    // Closed on purpose, the edit goes with it.
    E.CloseDocumentAt(0);
    EXPECT_EQ(E.DocumentCount(), 1);
    EXPECT_FALSE(E.IsModified());
}

TEST_F(waveedit_unsaved, SaveAsRenamesTheTabAndClearsTheMark)
{
    const std::string Source = Temp / "noise.wav";
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=2:sample_rate=48000", "-ac", "2",
                                       Source}));
    E.SetExternalPeakWaveform(Source, {}, 0.0);
    ASSERT_TRUE(WaveAccess::UsesPcm(E));
    EXPECT_FALSE(E.IsModified()) << "opened from its file";
    E.SetHostedSelection(0.5, 1.0);
    E.RequestDeleteSelection();
    ASSERT_TRUE(E.IsModified());
    const double Edited = E.DurationSec;

    std::vector<std::string> Announced;
    E.SignalActiveDocumentChanged.connect([&Announced](const std::string& Path) { Announced.push_back(Path); });
    std::string Error;
    // A file that cannot be written: nothing changes.
    EXPECT_FALSE(E.SaveActiveDocumentAs(Temp / "missing/noise_edited.ogg", 128, &Error));
    EXPECT_EQ(E.SourcePath(), Source);
    EXPECT_TRUE(E.IsModified());
    EXPECT_TRUE(Announced.empty());

    const std::string Saved = Temp / "noise_edited.ogg";
    ASSERT_TRUE(E.SaveActiveDocumentAs(Saved, 128, &Error)) << Error;
    EXPECT_EQ(E.SourcePath(), Saved);
    EXPECT_EQ(E.DocumentPath(E.ActiveDocument()), Saved);
    EXPECT_EQ(WaveAccess::Documents(E)[static_cast<std::size_t>(E.ActiveDocument())].SourceFilePath, Saved);
    EXPECT_FALSE(E.IsModified());
    EXPECT_EQ(Announced, std::vector<std::string>{Saved});

    // The file holds the edit.
    GLWaveEdit Again;
    Again.SetExternalPeakWaveform(Saved, {}, 0.0);
    EXPECT_NEAR(Again.DurationSec, Edited, 0.05);
}
