// The stale-entry report panel (suite stale_report) in a host window on the recording
// renderer, saving into temporary folders: the summary's number forms, the grouped report
// text, the numbered names beside a taken file, the save path rules, and the rulings that a
// save never writes over a file (every name taken with O_CREAT | O_EXCL; all 100000 taken
// is a failure) and never guesses a path for an empty default.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/mouse.h"
#include "deck_ui/diduro_stale_report_panel.h"
#include "recording_rend.h"
#include "shell/desktop_tarvik.h"
#include "system_sandbox.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using Entry = DIDuroStaleReportPanel::Entry;

class stale_report : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 1280;
        Screen.Height = 800;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        Root.pMouse = &Pointer;
        p = &Root;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        Host.Init();
        Report = Host.EmplaceChild<DIDuroStaleReportPanel>(1, 18111);
        Report->SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        Report->SignalClosed.connect([this] { ++Closed; });
    }
    void TearDown() override
    {
        Host.Destroy();
        p = nullptr;
    }
    fs::path At(const std::string& Relative) const { return fs::path(Dir / Relative); }
    void Touch(const fs::path& Path, const std::string& Text = "old")
    {
        fs::create_directories(Path.parent_path());
        std::ofstream(Path.string()) << Text;
    }
    // What the save action writes for the typed text; the status it gave.
    std::string SaveTyped(const std::string& Typed)
    {
        Report->pSavePathInput->SetText(Typed, false);
        Report->pSaveButton->SignalButtonClick.emit();
        return Status.empty() ? std::string() : Status.back();
    }
    std::string Saved(const fs::path& Path) const { return "Saved stale item report: " + Path.string(); }

    tarvik_test::TempDir Dir{"deck-stale-report"};
    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Mouse Pointer;
    Core Root;
    GLWindow Host{43};
    DIDuroStaleReportPanel* Report = nullptr;
    std::vector<std::string> Status;
    int Closed = 0;
};

} // namespace

TEST_F(stale_report, BuiltHiddenAndTheSummaryCountsInBothNumbers)
{
    EXPECT_FALSE(Report->bVisible);
    EXPECT_FALSE(Report->pOverlay->bVisible);
    EXPECT_EQ(Report->GetStatePersistenceFlags(), 0u);
    EXPECT_EQ(Report->pSummaryLabel->sText, "No stale items recorded.");
    EXPECT_EQ(Report->pOverlay->ChildWindowID, 18111u);
    EXPECT_EQ(Report->pCloseButton->ChildWindowID, 18125u);
    EXPECT_EQ(Report->pTable->GetHeaders(), (std::vector<std::string>{"Playlist", "FilePath"}));
    EXPECT_EQ(Report->pSavePathInput->MaxLength, 4096);

    // (entries, summary)
    const std::pair<std::size_t, std::string> Cases[] = {
        {1, "1 stale entry removed."}, {3, "3 stale entries removed."}, {0, "0 stale entries removed."}};
    for (const auto& [Count, Summary] : Cases) {
        std::vector<Entry> Entries(Count, Entry{"A", "/m/x.mp3"});
        Report->ShowReport(Entries, At("r.txt"));
        EXPECT_EQ(Report->pSummaryLabel->sText, Summary);
        EXPECT_EQ(Report->pTable->RowCount(), static_cast<int>(Count));
        EXPECT_EQ(Report->pSavePathInput->Text, At("r.txt").string());
        EXPECT_TRUE(Report->bVisible && Report->pOverlay->bVisible && Report->pDialog->bVisible);
        EXPECT_TRUE(Report->pSavePathInput->bHasFocus);
    }
}

TEST_F(stale_report, TheTextGroupsByPlaylistAndALineFeedInAPathIsASpace)
{
    const std::vector<Entry> Entries = {{"A", "/m/one.mp3"}, {"A", "/m/two\nlines\r.mp3"}, {"B", "/m/three.mp3"}};
    Report->ShowReport(Entries, At("r.txt"));
    // The table shows the path as the playlist held it.
    ASSERT_NE(Report->pTable->GetCell(1, 1), nullptr);
    EXPECT_EQ(*Report->pTable->GetCell(1, 1), "/m/two\nlines\r.mp3");
    const std::string Text = Report->BuildReportText();
    const std::regex Shape("Removed stale playlist entries\n"
                           "Generated: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"
                           "\n"
                           "A\n"
                           "- /m/one.mp3\n"
                           "- /m/two lines .mp3\n"
                           "\n"
                           "B\n"
                           "- /m/three.mp3\n");
    EXPECT_TRUE(std::regex_match(Text, Shape)) << Text;

    ASSERT_EQ(SaveTyped(At("out/report.txt").string()), Saved(At("out/report.txt")));
    EXPECT_EQ(tarvik_test::ReadFile(At("out/report.txt")).substr(Text.find("\n\n")), Text.substr(Text.find("\n\n")));

    // No entries: the text ends after the empty third line.
    Report->ShowReport({}, At("r.txt"));
    EXPECT_TRUE(std::regex_match(Report->BuildReportText(), std::regex("Removed stale playlist entries\nGenerated: .*\n\n")));
}

TEST_F(stale_report, ATakenNameMovesToTheFirstFreeNumberBesideIt)
{
    Report->ShowReport({{"A", "/x.mp3"}}, At("default.txt"));
    // (existing file, the file written instead)
    const std::pair<std::string, std::string> Cases[] = {
        {"n1/report.txt", "n1/report00000.txt"},
        {"n2/stale-removal-report00000.txt", "n2/stale-removal-report00001.txt"},
        {"n3/take2.log", "n3/take00000.log"},
        {"n4/2024.txt", "n4/202400000.txt"},
    };
    for (const auto& [Existing, Written] : Cases) {
        SCOPED_TRACE(Existing);
        Touch(At(Existing));
        fs::path Got;
        std::string Error;
        ASSERT_TRUE(Report->SaveReportToPath(At(Existing), &Got, &Error)) << Error;
        EXPECT_EQ(Got, At(Written));
        EXPECT_EQ(tarvik_test::ReadFile(At(Existing)), "old");
        EXPECT_NE(tarvik_test::ReadFile(At(Written)).find("- /x.mp3"), std::string::npos);
    }

    // Saving twice while x.txt exists: x00000.txt, then x00001.txt, each put into the input.
    Touch(At("twice/x.txt"));
    EXPECT_EQ(SaveTyped(At("twice/x.txt").string()), Saved(At("twice/x00000.txt")));
    EXPECT_EQ(Report->pSavePathInput->Text, At("twice/x00000.txt").string());
    EXPECT_EQ(SaveTyped(At("twice/x.txt").string()), Saved(At("twice/x00001.txt")));
    EXPECT_EQ(Report->pSavePathInput->Text, At("twice/x00001.txt").string());
    EXPECT_EQ(tarvik_test::ReadFile(At("twice/x.txt")), "old");
}

TEST_F(stale_report, SavePathRules)
{
    Report->ShowReport({{"A", "/x.mp3"}}, At("deck/default.txt"));
    // (typed, written): a folder takes the default, no extension gets ".txt", a trailing dot
    // stays, parents are made.
    const std::pair<std::string, std::string> Cases[] = {
        {"folder/", "deck/default.txt"},
        {"folder/", "deck/default00000.txt"},
        {"new/deeper/notes", "new/deeper/notes.txt"},
        {"dot/name.", "dot/name."},
    };
    for (const auto& [Typed, Written] : Cases) {
        SCOPED_TRACE(Typed);
        EXPECT_EQ(SaveTyped(At(Typed).string()), Saved(At(Written)));
        EXPECT_TRUE(fs::is_regular_file(At(Written)));
    }
    // An empty input saves to the default.
    EXPECT_EQ(SaveTyped(""), Saved(At("deck/default00001.txt")));

    // Failures keep the typed text and say why.
    Touch(At("plain"));
    EXPECT_EQ(SaveTyped(At("plain/x.txt").string()),
              "Failed to save stale item report: failed to create output directory: Not a directory");
    EXPECT_EQ(Report->pSavePathInput->Text, At("plain/x.txt").string());
    std::string Error;
    EXPECT_FALSE(Report->SaveReportToPath("", nullptr, &Error));
    EXPECT_EQ(Error, "missing save path");
}

TEST_F(stale_report, RulingsNeverOverwriteAndNeverGuessAPath)
{
    Report->ShowReport({{"A", "/x.mp3"}}, At("d/default.txt"));

    // A dangling link at the name: a test-then-open save would have written through it.
    fs::create_directories(At("link"));
    fs::create_symlink(At("link/victim.txt"), At("link/r.txt"));
    EXPECT_EQ(SaveTyped(At("link/r.txt").string()), Saved(At("link/r00000.txt")));
    EXPECT_FALSE(fs::exists(At("link/victim.txt")));
    // A numbered name that appears after the last save is skipped, not overwritten.
    Touch(At("link/r00001.txt"), "theirs");
    EXPECT_EQ(SaveTyped(At("link/r.txt").string()), Saved(At("link/r00002.txt")));
    EXPECT_EQ(tarvik_test::ReadFile(At("link/r00001.txt")), "theirs");

    // A folder typed with no default to fall back on: refused, nothing written.
    Report->ShowReport({{"A", "/x.mp3"}}, fs::path());
    EXPECT_EQ(SaveTyped(At("e/").string()), "Failed to save stale item report: missing save path");
    EXPECT_FALSE(fs::exists(At("e/.txt")));
    EXPECT_FALSE(fs::exists(".txt"));

    // All 100000 numbered names taken: no file changes, none is added.
    const fs::path Full = At("full");
    fs::create_directories(Full);
    Touch(Full / "x.txt");
    for (int N = 0; N <= 99999; ++N) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "x%05d.txt", N);
        std::ofstream((Full / Name).string());
    }
    fs::path Got;
    std::string Error;
    EXPECT_FALSE(Report->SaveReportToPath(Full / "x.txt", &Got, &Error));
    EXPECT_EQ(Error, "no free report file name");
    EXPECT_EQ(tarvik_test::ReadFile((Full / "x00000.txt").string()), "");
    EXPECT_EQ(tarvik_test::ReadFile((Full / "x.txt").string()), "old");
    std::size_t Files = 0;
    for (const auto& E : fs::directory_iterator(Full))
        Files += E.is_regular_file() ? 1 : 0;
    EXPECT_EQ(Files, 100001u);
}

TEST_F(stale_report, CloseEmitsOnceHideReportNever)
{
    Report->ShowReport({{"A", "/x.mp3"}}, At("r.txt"));
    Report->HideReport();
    EXPECT_EQ(Closed, 0);
    EXPECT_FALSE(Report->bVisible);
    Report->ShowReport({{"A", "/x.mp3"}}, At("r.txt"));
    Report->pCloseButton->SignalButtonClick.emit();
    EXPECT_EQ(Closed, 1);
    EXPECT_FALSE(Report->bVisible);
    EXPECT_FALSE(Report->pDialog->bVisible);
    EXPECT_TRUE(Status.empty());
}

TEST_F(stale_report, AWriteErrorAfterOpeningGivesThePrefixAlone)
{
    const fs::path Small = At("small");
    fs::create_directories(Small);
    std::unique_ptr<tarvik_test::ScopedTmpfs> Mount;
    try {
        Mount = std::make_unique<tarvik_test::ScopedTmpfs>(Small.string(), 4096);
    } catch (const std::exception&) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    // Far more text than the file system holds: the file opens, the writing fails.
    std::vector<Entry> Many(2000, Entry{"A", "/music/" + std::string(200, 'x') + ".mp3"});
    Report->ShowReport(Many, Small / "r.txt");
    EXPECT_EQ(SaveTyped((Small / "r.txt").string()), "Failed to save stale item report: ");
    Mount.reset();
}
