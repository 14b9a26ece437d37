// The clip panel's actions against real "Video Analysis" windows on 30 s files under headless
// EGL: every refusal and success message, names, ordinals and colours of saved clips, the
// selection after saving and deleting, renaming by Return, loading a clip of another file
// (opened paused, made the default video, range set, seeked to In), a missing or broken
// source leaving video, range and position alone, the seek clamps, and which video window
// the panel finds.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "video/glclipcontrolpanel.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideowindow.h"
#include "video_files.h"
#include "video_host.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using json = nlohmann::json;
using Panel = GLClipControlPanel;

constexpr int kActionsW = 640, kActionsH = 480;
constexpr std::int64_t kThirtySecUs = 30'000'000;

class clip_panel_actions : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-clip-actions");
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "a.mp4", 30.0, true));
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "b.mp4", 30.0, true));
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "short.mp4", 10.0, true));
        tarvik_test::WriteFile(*Files / "broken.mp4", "not a video at all");
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Clip = Host.Add<Panel>(5, 0.0, 0.0, 1.0, 1.0);
        ASSERT_NE(Clip->pTable, nullptr);
        Clip->SignalStatusChanged.connect([this](const std::string& Text) { Reports.push_back(Text); });
    }

    static std::string A() { return *Files / "a.mp4"; }
    static std::string B() { return *Files / "b.mp4"; }

    // A video window on Path whose time control knows the file's duration.
    GLVideoWindow* OpenVideo(std::uint64_t Id, const std::string& Path)
    {
        auto* Window = Host.App.EmplaceWindow<GLVideoWindow>(Id, Id, Path);
        EXPECT_NE(Window->pGLVideo, nullptr) << Path;
        if (GLTimeControl* Time = TimeOf(*Window))
            Time->SetPlaybackState(0.0, Window->GetDurationSeconds());
        return Window;
    }
    static GLTimeControl* TimeOf(GLVideoWindow& Window) { return dynamic_cast<GLTimeControl*>(Window.GetChild(0)); }

    void SaveAs(const std::string& TypedName)
    {
        Clip->pNameInput->SetText(TypedName, false);
        Clip->SaveCurrentRangeAsClip();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Out;
        for (const Panel::SavedClip& C : Clip->Clips)
            Out.push_back(C.Name);
        return Out;
    }
    void Select(int Row)
    {
        Clip->pTable->SelectedRow = Row;
        Clip->pTable->ActiveRow = Row;
    }
    // The list from a project, with Row selected.
    void LoadClips(json List, int Row)
    {
        Clip->ApplyProjectState({{"clips", std::move(List)}, {"selected_row", Row}});
    }
    // The message of one reported action: exactly one report since the last call.
    std::string TakeReport()
    {
        EXPECT_EQ(Reports.size(), 1u);
        std::string Last = Reports.empty() ? std::string() : Reports.back();
        EXPECT_EQ(Clip->GetStatusText(), Last);
        Reports.clear();
        return Last;
    }

    static tarvik_test::TempDir* Files;
    video_test::NoPipeWire Silent;
    video_test::VideoHost Host{kActionsW, kActionsH};
    Panel* Clip = nullptr;
    std::vector<std::string> Reports;
};

tarvik_test::TempDir* clip_panel_actions::Files = nullptr;

} // namespace

TEST_F(clip_panel_actions, WithoutAVideoWindowTimelineActionsRefuseAndTheListStillWorks)
{
    LoadClips(json::array({{{"name", "One"}, {"start_sec", 1}, {"end_sec", 2}},
                           {{"name", "Two"}, {"start_sec", 3}, {"end_sec", 4}, {"source_path", B()}}}),
              1);
    ASSERT_EQ(Clip->Clips.size(), 2u);
    struct Case
    {
        void (*Action)(Panel&);
        const char* Message;
    };
    // Plain functions, not member pointers: GCC's UBSan misreads a member-pointer call here.
    const Case Cases[] = {
        {[](Panel& P) { P.SaveCurrentRangeAsClip(); }, "No active GLVideoWindow to save a clip from."},
        {[](Panel& P) { P.AddCurrentMarker(); }, "Video timeline is not available for marker placement."},
        {[](Panel& P) { P.ClearCurrentRange(); }, "Video timeline is not available."},
        {[](Panel& P) { P.LoadSelectedClip(); }, "Select a clip and ensure a video timeline is available."},
        {[](Panel& P) { P.JumpToSelectedClip(); }, "Select a clip and ensure a video window is available."},
        {[](Panel& P) { P.JumpOutSelectedClip(); }, "Select a clip and ensure a video window is available."},
    };
    for (const Case& C : Cases) {
        C.Action(*Clip);
        EXPECT_EQ(TakeReport(), C.Message);
        EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two"})) << C.Message;
        EXPECT_EQ(Clip->SelectedClipIndex(), 1) << C.Message;
    }
    EXPECT_EQ(Clip->ResolveTargetVideoWindow(), nullptr);

    Clip->pNameInput->SetText("  Second  ", false);
    Clip->RenameSelectedClip();
    EXPECT_EQ(TakeReport(), "Renamed clip to Second");
    Clip->pNameInput->SetText(" \t\r\n", false);
    Clip->RenameSelectedClip();
    EXPECT_EQ(TakeReport(), "Clip name cannot be empty.");
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Second"}));
    EXPECT_EQ(Clip->pTableModel->Rows[1][0], "Second");

    Clip->DeleteSelectedClip();
    EXPECT_EQ(TakeReport(), "Deleted Second");
    EXPECT_EQ(Names(), (std::vector<std::string>{"One"}));

    Select(-1);
    Clip->RenameSelectedClip();
    EXPECT_EQ(TakeReport(), "Select a saved clip to rename it.");
    Clip->DeleteSelectedClip();
    EXPECT_EQ(TakeReport(), "Select a clip to delete it.");
    Clip->ExportSelectedClip();
    EXPECT_EQ(TakeReport(), "Select a saved clip to export it.");
    EXPECT_EQ(Names(), (std::vector<std::string>{"One"}));
}

TEST_F(clip_panel_actions, SavingNamesColoursAndSelectsTheNewClip)
{
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, A());
    GLTimeControl* Time = TimeOf(*Video);
    ASSERT_NE(Time, nullptr);

    Clip->SaveCurrentRangeAsClip();
    EXPECT_EQ(TakeReport(), "Set In and Out on the timeline before saving a clip.");
    EXPECT_TRUE(Clip->Clips.empty());

    Time->SetRangeSelection(12.0, 4.5, false);
    // Unnamed clips count on; a typed name is trimmed and still uses up its ordinal.
    const struct
    {
        const char* Typed;
        const char* Name;
        const char* Colour;
    } Saves[] = {
        {"", "Clip 1", "Amber"},      {"  Intro \t", "Intro", "Cyan"}, {"   ", "Clip 3", "Green"},
        {"", "Clip 4", "Yellow"},     {"", "Clip 5", "Pink"},          {"", "Clip 6", "Violet"},
        {"\r\nLast\n", "Last", "Amber"},
    };
    for (const auto& S : Saves) {
        SaveAs(S.Typed);
        EXPECT_EQ(TakeReport(), std::string("Saved ") + S.Name + " from a.mp4");
        const Panel::SavedClip& New = Clip->Clips.back();
        EXPECT_EQ(New.Name, S.Name);
        EXPECT_EQ(New.ColorName, S.Colour);
        EXPECT_EQ(New.SourcePath, A());
        EXPECT_EQ(New.SourceLabel, "a.mp4");
        EXPECT_DOUBLE_EQ(New.StartSec, 4.5);
        EXPECT_DOUBLE_EQ(New.EndSec, 12.0);
        // The new clip is selected and its name fills the input.
        EXPECT_EQ(Clip->pTable->SelectedRow, int(Clip->Clips.size()) - 1) << S.Name;
        EXPECT_EQ(Clip->pTable->ActiveRow, int(Clip->Clips.size()) - 1) << S.Name;
        EXPECT_EQ(Clip->pNameInput->Text, S.Name);
    }
    const Panel::SavedClip& Seventh = Clip->Clips.back();
    EXPECT_FLOAT_EQ(Seventh.ColorR, 0.98f);
    EXPECT_FLOAT_EQ(Seventh.ColorG, 0.56f);
    EXPECT_FLOAT_EQ(Seventh.ColorB, 0.22f);
    EXPECT_FLOAT_EQ(Seventh.ColorA, 1.0f);
    EXPECT_EQ(Clip->NextClipOrdinal, 8);

    // Saving again without touching the input repeats the name; the table has a row each.
    Clip->SaveCurrentRangeAsClip();
    EXPECT_EQ(TakeReport(), "Saved Last from a.mp4");
    ASSERT_EQ(Clip->pTableModel->Rows.size(), 8u);
    EXPECT_EQ(Clip->pTableModel->Rows[7], (std::vector<std::string>{"Last", "00:05", "00:12", "00:08", "Cyan", "a.mp4"}));

    // Deleting clips does not give their colours back: the palette follows the ordinal.
    for (int i = 0; i < 8; ++i)
        Clip->DeleteSelectedClip();
    Reports.clear();
    SaveAs("");
    EXPECT_EQ(TakeReport(), "Saved Clip 9 from a.mp4");
    EXPECT_EQ(Clip->Clips.back().ColorName, "Green");
}

TEST_F(clip_panel_actions, DeletingMovesTheSelectionToTheNextOrTheNewLastRow)
{
    LoadClips(json::array({{{"name", "A"}, {"start_sec", 0}, {"end_sec", 1}},
                           {{"name", "B"}, {"start_sec", 1}, {"end_sec", 2}},
                           {{"name", "C"}, {"start_sec", 2}, {"end_sec", 3}},
                           {{"name", "D"}, {"start_sec", 3}, {"end_sec", 4}}}),
              1);
    const struct
    {
        int Row;
        const char* Deleted;
        int SelectedAfter;
        const char* InputAfter;
        std::vector<std::string> Left;
    } Steps[] = {
        {1, "B", 1, "C", {"A", "C", "D"}}, // the one that followed
        {2, "D", 1, "C", {"A", "C"}},      // the last row: the new last
        {0, "A", 0, "C", {"C"}},
        {0, "C", -1, "", {}}, // the only row: nothing selected
    };
    for (const auto& S : Steps) {
        Select(S.Row);
        Clip->DeleteSelectedClip();
        EXPECT_EQ(TakeReport(), std::string("Deleted ") + S.Deleted);
        EXPECT_EQ(Names(), S.Left);
        EXPECT_EQ(Clip->pTable->SelectedRow, S.SelectedAfter) << S.Deleted;
        EXPECT_EQ(Clip->pTable->ActiveRow, S.SelectedAfter) << S.Deleted;
        EXPECT_EQ(Clip->pNameInput->Text, S.InputAfter) << S.Deleted;
        EXPECT_EQ(Clip->pTableModel->Rows.size(), S.Left.size());
    }
}

// The row the panel acts on is the row drawn selected: after a restore, after saving a clip
// (the new last row) and after deleting one (the next, or the new last row). A restored row
// that names no clip draws nothing and leaves nothing to delete.
TEST_F(clip_panel_actions, TheRowActedOnIsTheRowDrawn)
{
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, A());
    ASSERT_NE(TimeOf(*Video), nullptr);
    TimeOf(*Video)->SetRangeSelection(12.0, 4.5, false);
    const json List = json::array({{{"name", "A"}, {"start_sec", 0}, {"end_sec", 1}},
                                   {{"name", "B"}, {"start_sec", 1}, {"end_sec", 2}},
                                   {{"name", "C"}, {"start_sec", 2}, {"end_sec", 3}}});
    const auto Drawn = [&](const std::string& Name) {
        Host.Draw(Name + "_layout");
        const std::vector<int> Rows = video_test::DrawnSelectedRows(Host.Draw(Name), *Clip->pTable);
        // What the panel reads is what is drawn.
        EXPECT_EQ(Clip->pTable->ActiveRow, Rows.empty() ? -1 : Rows.front()) << Name;
        EXPECT_EQ(Clip->pTable->SelectedRow, Rows.empty() ? -1 : Rows.front()) << Name;
        return Rows;
    };

    LoadClips(List, 1);
    EXPECT_EQ(Drawn("clip_selection_restored"), std::vector<int>{1});
    SaveAs("Added");
    EXPECT_EQ(TakeReport(), "Saved Added from a.mp4");
    EXPECT_EQ(Drawn("clip_selection_saved"), std::vector<int>{3});
    Clip->DeleteSelectedClip();
    EXPECT_EQ(TakeReport(), "Deleted Added");
    EXPECT_EQ(Drawn("clip_selection_deleted_last"), std::vector<int>{2});
    Select(0);
    Clip->DeleteSelectedClip();
    EXPECT_EQ(TakeReport(), "Deleted A");
    EXPECT_EQ(Drawn("clip_selection_deleted_first"), std::vector<int>{0});

    for (const int Row : {-1, 3, 9}) {
        LoadClips(List, Row);
        EXPECT_TRUE(Drawn("clip_selection_bad_row").empty()) << Row;
        Reports.clear();
        Clip->DeleteSelectedClip();
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"})) << Row;
        Reports.clear();
    }
}

TEST_F(clip_panel_actions, SelectingARowFillsTheInputAndReturnRenames)
{
    LoadClips(json::array({{{"name", "First"}, {"start_sec", 0}, {"end_sec", 1}},
                           {{"name", "Second"}, {"start_sec", 1}, {"end_sec", 2}}}),
              -1);
    int TextChanges = 0;
    Clip->pNameInput->SignalTextChanged.connect([&](const std::string&) { ++TextChanges; });
    Select(1);
    Clip->pTable->SignalRowSelected.emit(1);
    EXPECT_EQ(Clip->pNameInput->Text, "Second");
    EXPECT_EQ(TextChanges, 0);
    // While the panel writes the input itself a selection does not sync again.
    Clip->bSyncingUi = true;
    Select(0);
    Clip->pTable->SignalRowSelected.emit(0);
    EXPECT_EQ(Clip->pNameInput->Text, "Second");
    Clip->bSyncingUi = false;

    Clip->pNameInput->SetText("Renamed by Return ", false);
    Clip->pNameInput->bHasFocus = true;
    EXPECT_TRUE(Clip->pNameInput->HandleGlobalKey(sdl_compat::SDLK_RETURN, false, false, false));
    EXPECT_EQ(TakeReport(), "Renamed clip to Renamed by Return");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed by Return", "Second"}));
    EXPECT_EQ(Clip->pTable->SelectedRow, 0) << "renaming keeps the selection";
}

TEST_F(clip_panel_actions, LoadOpensAnotherFilePausedSetsTheRangeAndSeeksToIn)
{
    // The window plays a 10 s file: the clip's range lies beyond it and must still be set.
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, *Files / "short.mp4");
    GLTimeControl* Time = TimeOf(*Video);
    LoadClips(json::array({{{"name", "Far"}, {"start_sec", 12.0}, {"end_sec", 20.25}, {"source_path", B()}}}), 0);

    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Loaded Far onto the video timeline.");
    ASSERT_NE(Video->pGLVideo, nullptr);
    EXPECT_EQ(Video->pGLVideo->pFilename, B());
    EXPECT_FALSE(Video->pGLVideo->bPlaying.load()) << "opened paused";
    EXPECT_EQ(AppPaths::DefaultVideoFile(), B());
    EXPECT_TRUE(Time->HasRangeSelection());
    EXPECT_DOUBLE_EQ(Time->RangeStartSec(), 12.0);
    EXPECT_DOUBLE_EQ(Time->RangeEndSec(), 20.25);
    EXPECT_EQ(Video->pGLVideo->SeekValue.load(), 12'000'000);

    // A clip without a source only sets the range and seeks in the current video.
    GLVideo* Same = Video->pGLVideo;
    LoadClips(json::array({{{"name", "Here"}, {"start_sec", 3.5}, {"end_sec", 7}}}), 0);
    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Loaded Here onto the video timeline.");
    EXPECT_EQ(Video->pGLVideo, Same);
    EXPECT_DOUBLE_EQ(Time->RangeStartSec(), 3.5);
    EXPECT_DOUBLE_EQ(Time->RangeEndSec(), 7.0);
    EXPECT_EQ(Video->pGLVideo->SeekValue.load(), 3'500'000);

    Select(-1);
    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Select a clip and ensure a video timeline is available.");
}

TEST_F(clip_panel_actions, AMissingOrBrokenSourceLeavesVideoRangeAndPosition)
{
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, A());
    GLTimeControl* Time = TimeOf(*Video);
    Time->SetRangeSelection(2.0, 6.0, false);
    Video->pGLVideo->SeekValue = 4'000'000;
    GLVideo* Before = Video->pGLVideo;
    const std::string Missing = *Files / "gone.mp4";
    const std::string Broken = *Files / "broken.mp4";
    const struct
    {
        std::string Source;
        std::string Message;
    } Sources[] = {
        {Missing, "Clip source file is missing: " + Missing},
        {Broken, "Failed to load clip source: broken.mp4"},
    };
    for (const auto& S : Sources) {
        LoadClips(json::array({{{"name", "X"}, {"start_sec", 10}, {"end_sec", 20}, {"source_path", S.Source}}}), 0);
        using Action = void (*)(Panel&);
        for (Action Act : {Action([](Panel& P) { P.LoadSelectedClip(); }), Action([](Panel& P) { P.JumpToSelectedClip(); }),
                           Action([](Panel& P) { P.JumpOutSelectedClip(); })}) {
            Act(*Clip);
            EXPECT_EQ(TakeReport(), S.Message);
            EXPECT_EQ(Video->pGLVideo, Before);
            EXPECT_EQ(Video->pGLVideo->pFilename, A());
            EXPECT_DOUBLE_EQ(Time->RangeStartSec(), 2.0);
            EXPECT_DOUBLE_EQ(Time->RangeEndSec(), 6.0);
            EXPECT_EQ(Video->pGLVideo->SeekValue.load(), 4'000'000);
        }
    }
}

TEST_F(clip_panel_actions, JumpsSeekWithinTheVideo)
{
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, A());
    ASSERT_EQ(Video->pGLVideo->formatContext->duration, kThirtySecUs);
    GLTimeControl* Time = TimeOf(*Video);
    Time->SetRangeSelection(1.0, 2.0, false);
    const struct
    {
        double Start, End;
        std::int64_t InUs, OutUs;
    } Cases[] = {
        {7.25, 9.5, 7'250'000, 9'500'000},
        {45.0, 50.0, kThirtySecUs - 1000, kThirtySecUs - 1000}, // past the end: 1 ms before it
        {-5.0, -1.0, 0, 0},
        {1e300, 1e301, kThirtySecUs - 1000, kThirtySecUs - 1000},
    };
    for (const auto& C : Cases) {
        LoadClips(json::array({{{"name", "J"}, {"start_sec", C.Start}, {"end_sec", C.End}, {"source_path", A()}}}), 0);
        Clip->JumpToSelectedClip();
        EXPECT_EQ(TakeReport(), "Jumped to J");
        EXPECT_EQ(Video->pGLVideo->SeekValue.load(), C.InUs) << C.Start;
        Clip->JumpOutSelectedClip();
        EXPECT_EQ(TakeReport(), "Jumped to Out for J");
        EXPECT_EQ(Video->pGLVideo->SeekValue.load(), C.OutUs) << C.End;
        EXPECT_DOUBLE_EQ(Time->RangeStartSec(), 1.0) << "jumps leave the range";
        EXPECT_DOUBLE_EQ(Time->RangeEndSec(), 2.0);
    }
}

TEST_F(clip_panel_actions, MarkNowAndClearWorkOnTheTimeline)
{
    GLVideoWindow* Video = OpenVideo(GLVideoWindow::kMainWindowId, A());
    GLTimeControl* Time = TimeOf(*Video);
    Time->SetPlaybackState(65.4, 120.0);
    Time->SetRangeSelection(3.0, 8.0, false);

    Clip->AddCurrentMarker();
    EXPECT_EQ(TakeReport(), "Added marker at 01:05");
    EXPECT_EQ(Time->Markers.size(), 1u);
    // The same time again toggles the marker off; the message stays the same.
    Clip->AddCurrentMarker();
    EXPECT_EQ(TakeReport(), "Added marker at 01:05");
    EXPECT_TRUE(Time->Markers.empty());

    (void)Host.App.TakeNotifications();
    Clip->ClearCurrentRange();
    EXPECT_EQ(TakeReport(), "Cleared current In/Out range.");
    EXPECT_FALSE(Time->HasRangeSelection());
    EXPECT_TRUE(Host.App.TakeNotifications().empty()) << "no toast of the time control's own";
}

TEST_F(clip_panel_actions, ExportRefusesWhatCannotBeExported)
{
    const std::string Missing = *Files / "gone.mp4";
    const struct
    {
        json Entry;
        std::string Message;
    } Cases[] = {
        {{{"name", "Short"}, {"start_sec", 10.0}, {"end_sec", 10.049}, {"source_path", A()}},
         "Selected clip is too short to export."},
        {{{"name", "Gone"}, {"start_sec", 1}, {"end_sec", 5}, {"source_path", Missing}, {"source_label", "gone label"}},
         "Clip source file is missing: gone label"},
        {{{"name", "NoSource"}, {"start_sec", 1}, {"end_sec", 5}}, "Clip source file is missing: Unknown Source"},
    };
    for (const auto& C : Cases) {
        LoadClips(json::array({C.Entry}), 0);
        Clip->ExportSelectedClip();
        EXPECT_EQ(TakeReport(), C.Message);
        EXPECT_FALSE(Clip->GetExportStatus().bInProgress);
    }
}

TEST_F(clip_panel_actions, FindsAFocusedShownVideoWindowElseTheFirstElseTheMainOne)
{
    GLVideoWindow* Main = OpenVideo(GLVideoWindow::kMainWindowId, A());
    GLVideoWindow* Ten = OpenVideo(10, B());
    GLVideoWindow* Eleven = OpenVideo(11, A());
    // Front to back: 11, 10, 3 (the host's plain window 1 is no candidate).
    struct Flags
    {
        bool bVisible = true, bActive = true, bIconified = false, bFocus = false;
    };
    const struct
    {
        const char* What;
        Flags Main, Ten, Eleven;
        GLVideoWindow* Want;
    } Cases[] = {
        {"the front-most", {}, {}, {}, Eleven},
        {"the focused one", {}, {true, true, false, true}, {}, Ten},
        {"focused but hidden", {}, {}, {false, true, false, true}, Ten},
        {"inactive and iconified skipped", {}, {true, true, true, false}, {true, false, false, true}, Main},
        {"none shown: the main window", {false}, {false}, {true, true, true}, Main},
    };
    const auto Apply = [](GLVideoWindow* W, const Flags& F) {
        W->bVisible = F.bVisible, W->bActive = F.bActive, W->bIconified = F.bIconified, W->bHasFocus = F.bFocus;
    };
    for (const auto& C : Cases) {
        Apply(Main, C.Main), Apply(Ten, C.Ten), Apply(Eleven, C.Eleven);
        EXPECT_EQ(Clip->ResolveTargetVideoWindow(), C.Want) << C.What;
        EXPECT_EQ(Clip->ResolveTargetTimeline(), TimeOf(*C.Want)) << C.What;
    }
    // Looked up anew: once the main window is gone and the others hide, nothing is found.
    Host.App.DestroyWindow(GLVideoWindow::kMainWindowId);
    Apply(Ten, {false}), Apply(Eleven, {false});
    EXPECT_EQ(Clip->ResolveTargetVideoWindow(), nullptr);
    EXPECT_EQ(Clip->ResolveTargetTimeline(), nullptr);
    Clip->SaveCurrentRangeAsClip();
    EXPECT_EQ(TakeReport(), "No active GLVideoWindow to save a clip from.");
}

// With no video window open, Load opens the main one through OpenVideoWindow (the desktop's
// registry, as the Media Bin's Load does), empty as the registry opens it without a default
// file, and loads the clip's file into it paused, its range set and seeked to In. Open, the
// window is used as it is. A clip without a file of its own refuses, the window left open.
TEST_F(clip_panel_actions, LoadWithTheVideoWindowClosedOpensItAndLoadsTheClip)
{
    LoadClips(json::array({{{"name", "Take"}, {"start_sec", 12}, {"end_sec", 20.25}, {"source_path", B()}},
                           {{"name", "Nowhere"}, {"start_sec", 1}, {"end_sec", 2}}}),
              0);
    int Opened = 0, Activated = 0;
    Clip->OpenVideoWindow = [&] {
        ++Opened;
        Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId, GLVideoWindow::kMainWindowId,
                                              std::string());
    };
    Clip->SignalVideoWindowActivated.connect([&] { ++Activated; });
    ASSERT_EQ(Host.App.GetWindow(GLVideoWindow::kMainWindowId), nullptr);

    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Loaded Take onto the video timeline.");
    auto* Video = Host.App.GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
    ASSERT_NE(Video, nullptr);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(Activated, 1);
    ASSERT_NE(Video->pGLVideo, nullptr);
    EXPECT_EQ(Video->LoadedFilePath(), B());
    EXPECT_EQ(Video->sTitleBarText, "Video Analysis: b.mp4");
    EXPECT_FALSE(Video->pGLVideo->bPlaying.load()) << "opened paused";
    GLTimeControl* Time = TimeOf(*Video);
    ASSERT_NE(Time, nullptr);
    EXPECT_DOUBLE_EQ(Time->RangeStartSec(), 12.0);
    EXPECT_DOUBLE_EQ(Time->RangeEndSec(), 20.25);
    EXPECT_EQ(Video->pGLVideo->SeekValue.load(), 12'000'000);
    EXPECT_EQ(AppPaths::DefaultVideoFile(), B());

    // Open now: loaded again without opening another.
    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Loaded Take onto the video timeline.");
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(Activated, 1);
    EXPECT_EQ(Host.App.GetWindow(GLVideoWindow::kMainWindowId), Video);
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));

    // A clip with no file of its own has nothing to show in the empty window.
    Select(1);
    Clip->LoadSelectedClip();
    EXPECT_EQ(TakeReport(), "Select a clip and ensure a video timeline is available.");
    EXPECT_EQ(Opened, 2);
    Video = Host.App.GetWindowAs<GLVideoWindow>(GLVideoWindow::kMainWindowId);
    ASSERT_NE(Video, nullptr);
    EXPECT_EQ(Video->pGLVideo, nullptr);
}
