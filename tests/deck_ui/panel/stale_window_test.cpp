// The stale-entry report window (suite stale_window) through the desktop's application
// object: made once with its settings and found again by a new deck, the proposed file names,
// Close and Save reaching the deck, and the ruling that the window's slots, which outlive the
// deck panel, do nothing once it is gone (run under ASan, a use after free would show).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "deck_trash_fixture.h"
#include "deck_ui/diduro_stale_report_panel.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;

class stale_window : public deck_trash_test::DeckTrashTest
{
protected:
    void TearDown() override
    {
        App.DestroyAllWindows();
        DeckTrashTest::TearDown();
    }
    fs::path DeckDir() const { return fs::path(Dir / "runtime/diduro"); }
    static std::string ReportName(int N)
    {
        char Name[64];
        std::snprintf(Name, sizeof Name, "stale-removal-report%05d.txt", N);
        return Name;
    }
    // A fresh deck panel in place of the one there, its status lines recorded.
    void RemakeDeck()
    {
        Panel->Destroy();
        Panel.reset();
        MakePanel();
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
    }
    void ShowOne()
    {
        Panel->ShowStaleRemovalReport({{"One", "/music/gone.mp3"}});
        ASSERT_NE(Panel->pStaleReportPanel, nullptr);
    }
};

} // namespace

TEST_F(stale_window, MadeOnceWithItsSettingsAndFoundAgainByANewDeck)
{
    EXPECT_EQ(App.GetWindow(18109), nullptr) << "made on first use only";
    GLWindow* Window = Panel->EnsureStaleRemovalReportWindow();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(App.GetWindow(18109), Window);
    EXPECT_EQ(Window->sTitleBarText, "Stale Removal Report");
    EXPECT_FALSE(Window->bHasStatusBar);
    EXPECT_EQ(Window->MinWidthPx, 820.0);
    EXPECT_EQ(Window->MinHeightPx, 560.0);
    EXPECT_TRUE(Window->bResizable && Window->bDraggable);
    EXPECT_EQ(std::vector<double>({Window->X1, Window->Y1, Window->X2, Window->Y2}),
              std::vector<double>({-0.62, 0.56, 0.62, -0.56}));
    auto* Report = dynamic_cast<DIDuroStaleReportPanel*>(Window->GetChild(1));
    ASSERT_NE(Report, nullptr);
    EXPECT_EQ(Report->ChildWindowID, 18111u);
    EXPECT_EQ(Panel->pStaleReportPanel, Report);
    EXPECT_EQ(Panel->EnsureStaleRemovalReportWindow(), Window);

    const std::size_t Windows = App.GetWindowIds().size();
    RemakeDeck();
    EXPECT_EQ(Panel->pStaleReportWindow, nullptr);
    EXPECT_EQ(Panel->EnsureStaleRemovalReportWindow(), Window);
    EXPECT_EQ(Panel->pStaleReportPanel, Report);
    EXPECT_EQ(App.GetWindowIds().size(), Windows);

    // A window of that id without a report panel is taken as it is, and shows nothing.
    RemakeDeck();
    App.EmplaceWindow<GLWindow>(18109);
    EXPECT_NE(Panel->EnsureStaleRemovalReportWindow(), nullptr);
    EXPECT_EQ(Panel->pStaleReportPanel, nullptr);
    Panel->ShowStaleRemovalReport({{"One", "/x.mp3"}});
}

TEST_F(stale_window, TheProposedNameIsTheFirstFreeNumber)
{
    // (numbers present, number proposed)
    const std::pair<std::vector<int>, int> Cases[] = {{{}, 0}, {{0, 1, 2}, 3}, {{0, 2}, 1}};
    for (const auto& [Present, Proposed] : Cases) {
        fs::remove_all(DeckDir());
        fs::create_directories(DeckDir());
        for (int N : Present)
            std::ofstream((DeckDir() / ReportName(N)).string()) << "x";
        EXPECT_EQ(Panel->DefaultStaleRemovalReportPath(), DeckDir() / ReportName(Proposed));
    }
}

TEST_F(stale_window, CloseHidesTheWindowAndSaveSpeaksThroughTheDeck)
{
    Panel->pPlaylistList->bHasFocus = false;
    Panel->pBrowserList->bHasFocus = false;
    ShowOne();
    GLWindow* Window = Panel->pStaleReportWindow;
    EXPECT_TRUE(Window->bVisible && Window->bActive);
    EXPECT_EQ(Panel->pStaleReportPanel->pSavePathInput->Text, (DeckDir() / ReportName(0)).string());

    Panel->pStaleReportPanel->pSaveButton->SignalButtonClick.emit();
    EXPECT_EQ(LastStatus(), "Saved stale item report: " + (DeckDir() / ReportName(0)).string());
    EXPECT_TRUE(fs::is_regular_file(DeckDir() / ReportName(0)));

    Panel->pStaleReportPanel->pCloseButton->SignalButtonClick.emit();
    EXPECT_FALSE(Window->bVisible);
    EXPECT_FALSE(Window->bActive);
    EXPECT_TRUE(Panel->pPlaylistList->bHasFocus || Panel->pBrowserList->bHasFocus);

    // Shown again: the same window.
    ShowOne();
    EXPECT_EQ(Panel->pStaleReportWindow, Window);
    EXPECT_TRUE(Window->bVisible);
}

TEST_F(stale_window, AfterTheDeckIsGoneCloseAndSaveReachNothing)
{
    ShowOne();
    GLWindow* Window = Panel->pStaleReportWindow;
    auto* Report = Panel->pStaleReportPanel;
    const std::size_t Said = Status.size();
    Panel->Destroy();
    Panel.reset();

    // The report still works for itself; the deck's slots are dead and touch nothing.
    Report->pSaveButton->SignalButtonClick.emit();
    EXPECT_TRUE(fs::is_regular_file(DeckDir() / ReportName(0)));
    Report->pCloseButton->SignalButtonClick.emit();
    EXPECT_FALSE(Report->bVisible);
    EXPECT_TRUE(Window->bVisible) << "the window was hidden by a slot of the destroyed deck";
    EXPECT_EQ(Status.size(), Said);

    // A deck made again takes the window over and hears from it.
    MakePanel();
    Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
    ShowOne();
    EXPECT_EQ(Panel->pStaleReportWindow, Window);
    Report->pSaveButton->SignalButtonClick.emit();
    EXPECT_EQ(LastStatus(), "Saved stale item report: " + (DeckDir() / ReportName(1)).string());
    Report->pCloseButton->SignalButtonClick.emit();
    EXPECT_FALSE(Window->bVisible);
}
