// Notices over an empty list and names cut in their middle, as a new user meets them: Vantrel's
// Battles page before any battle arrived and with filters that hide every battle, each at the
// window's default size, maximized and at the narrowest width the window allows; and the
// Commander's left pane on a folder of build logs alike but for an inserted word, and of names
// alike but for their middle, at its default size and maximized. Beside the audit, each state
// reads what it is about: no column rule runs through a notice's words (pixels read back), and
// every name cut with one mark in the pane shows as much of itself as any other in its column,
// a second mark only on a name it tells apart.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "spring/springlobbywindow.h"
#include "text_rules.h"
#include "ui/glutf8.h"
#include "window_states.h"

namespace notices_cuts_states {

namespace fs = std::filesystem;
using tarvik_test::FrameText;
using tarvik_test::RGBA8;
using tarvik_test::TextRunBox;
using tarvik_test::WindowProbe;

// ---- Vantrel: the Battles page's notices ----

// Battles that the Joinable filter hides, every one: locked, passworded or full (as the
// server's list would leave them).
void HiddenBattles(SpringLobbyWindow& W)
{
    for (int i = 0; i < 6; ++i) {
        springlobby::BattleInfo B;
        B.Host = "host_" + std::to_string(i);
        B.MapName = "Comet Catcher Redux v3.1";
        B.GameName = "TechA 1.0";
        B.EngineVersion = "105.1.1";
        B.MaxPlayers = 8;
        B.PlayerCount = i % 3 == 2 ? 8 : 3;
        B.Locked = i % 3 == 0;
        B.Passworded = i % 3 == 1;
        W.State.Battles.push_back(B);
    }
    // The list the page shows follows the lobby's state (a content scan re-reads it).
    W.Battles.SetBattles(W.State.Battles);
    W.pView->BattleFilterJoinableOnly = true;
}

// A frame's pixel in screen pixels from the top-left; black outside the frame.
RGBA8 PixelAt(const std::vector<RGBA8>& Pixels, int W, int H, int X, int Y)
{
    if (X < 0 || Y < 0 || X >= W || Y >= H)
        return RGBA8{};
    return Pixels[static_cast<size_t>(H - 1 - Y) * static_cast<size_t>(W) + static_cast<size_t>(X)];
}

int Distance(const RGBA8& A, const RGBA8& B)
{
    return std::max({std::abs(int(A.R) - int(B.R)), std::abs(int(A.G) - int(B.G)), std::abs(int(A.B) - int(B.B))});
}

// The notice is drawn, and no column rule of the table runs through its words: at each rule's
// x (the columns' edges), the pixels down the notice's run are not the rule's colour as it
// shows at the table's foot.
void ExpectNoticeClearOfRules(WindowProbe& Probe, SpringLobbyWindow& W, const std::string& Notice)
{
    Probe.Settle(200);
    const FrameText Frame = Probe.Draw();
    std::vector<TextRunBox> Runs;
    for (const TextRunBox& Run : Frame.Runs)
        if (!Run.Text.empty() && Notice.find(Run.Text) != std::string::npos && Run.Text.find(' ') != std::string::npos)
            Runs.push_back(Run);
    ASSERT_FALSE(Runs.empty()) << "\"" << Notice << "\" is not drawn";
    const int SW = Probe.Width(), SH = Probe.Height();
    const std::vector<RGBA8> Pixels = Probe.Pixels();
    const SpringLobbyView& V = *W.pView;
    std::vector<double> Rules = {V.BattleTableX1, V.BattleTableX2};
    Rules.insert(Rules.end(), std::begin(V.BattleColumnSplitX), std::end(V.BattleColumnSplitX));
    const auto PxX = [&](double X) { return (X + 1.0) * 0.5 * SW; };
    const auto PxY = [&](double Y) { return (1.0 - Y) * 0.5 * SH; };
    const int FootY = int(std::floor(PxY(V.BattleTableYBottom))) - 4;
    for (const TextRunBox& Run : Runs)
        for (const double Rule : Rules) {
            const int X = int(std::floor(PxX(Rule)));
            if (X < int(Run.Left) - 1 || X > int(Run.Right) + 1)
                continue;
            const RGBA8 Ground = PixelAt(Pixels, SW, SH, X + 6, FootY);
            for (int C = X - 1; C <= X + 1; ++C) {
                const RGBA8 Line = PixelAt(Pixels, SW, SH, C, FootY);
                if (Distance(Line, Ground) < 10)
                    continue;
                int Through = 0, Rows = 0;
                for (int Y = int(std::ceil(Run.Top)); Y < int(Run.Bottom); ++Y, ++Rows)
                    Through += Distance(PixelAt(Pixels, SW, SH, C, Y), Line) < 8;
                EXPECT_LT(Through * 2, Rows) << "a column rule at x " << C << " runs through \"" << Run.Text << "\" ("
                                             << Through << " of " << Rows << " pixels down it)";
            }
        }
}

bool AddBattlesNotice(const std::string& State, bool bFiltered)
{
    const std::string Notice = bFiltered ? "No battles match the active filters." : "No battles received yet.";
    const auto Fill = [=](WindowProbe& Probe, GLWindow& Window, bool bNarrowest) {
        auto* W = dynamic_cast<SpringLobbyWindow*>(&Window);
        ASSERT_NE(W, nullptr);
        if (bFiltered)
            HiddenBattles(*W);
        W->SetActiveTab(3);
        if (bNarrowest)
            layout_test::Narrowest(Window);
        ExpectNoticeClearOfRules(Probe, *W, Notice);
    };
    layout_test::AddStateAndMaximized(
        "Vantrel", State, [=](WindowProbe& Probe, GLWindow& Window) { Fill(Probe, Window, false); });
    return layout_test::AddState("Vantrel", State + "-narrowest",
                                 [=](WindowProbe& Probe, GLWindow& Window) { Fill(Probe, Window, true); });
}

const bool kNoneReceived = AddBattlesNotice("battles-none-received", false);
const bool kNoneMatch = AddBattlesNotice("battles-none-match", true);

// ---- Commander: names cut in their middle ----

// Build logs alike but for an inserted word, a name growing in its middle and names alike but
// for their middle, with and without extensions.
const std::vector<std::string> kCutNames = {
    "bars-build.configure.log",
    "bars-build-address.configure.log",
    "bars-build-address-sanitizer.configure.log",
    "bars-build.configure",
    "bars-build-address.configure",
    "bars-build.log",
    "player_Alpha12_of_the_northern_front_xx.dem",
    "player_Alpha16_of_the_northern_front_xx.dem",
    "player_Bravo3_of_the_northern_front_xx.dem",
    "report_draft_final.pdf",
    "report_draft_draft_draft_draft_final.pdf",
    "run_2024777777_4591.csv",
    "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9_#1_100%_\xC3\xA5\xC3\xA4\xC3\xB6_of_the_long_name.txt",
};

// The runs of a frame inside Rect (pixels) that hold a mark.
std::vector<TextRunBox> CutRunsIn(const FrameText& Frame, const tarvik_test::PixelRectF& Rect)
{
    std::vector<TextRunBox> Out;
    for (const TextRunBox& Run : Frame.Runs)
        if (Run.Left >= Rect.Left - 1 && Run.Right <= Rect.Right + 1 && Run.Top >= Rect.Top - 1 &&
            Run.Bottom <= Rect.Bottom + 1 && Run.Text.find("...") != std::string::npos)
            Out.push_back(Run);
    return Out;
}

// How many "..." marks a cut text has.
size_t MarkCount(const std::string& Shown)
{
    size_t Count = 0;
    for (size_t At = Shown.find("..."); At != std::string::npos; At = Shown.find("...", At + 3))
        ++Count;
    return Count;
}

// The texts the pane's columns show of a file name: the name, and the name without its
// extension (the name column's).
std::vector<std::string> ShownTexts()
{
    std::vector<std::string> Out;
    for (const std::string& Name : kCutNames) {
        Out.push_back(Name);
        if (const size_t Dot = Name.rfind('.'); Dot != std::string::npos && Dot > 0)
            Out.push_back(Name.substr(0, Dot));
    }
    return Out;
}

// The pane's cut names: "..." only, each a cut of a name in the folder; the names cut with one
// mark in a column each show as many cells of themselves; a name with nothing of its own to
// keep ("bars-build.configure" beside "bars-build-address.configure") never gets a second
// mark (the audit judges that the others read apart).
void ExpectEvenCuts(WindowProbe& Probe, DIVazaduvudPanel& Panel)
{
    Probe.Settle(300);
    const FrameText Frame = Probe.Draw();
    DIVazaduvudListView* List = Panel.LeftPane.pListView;
    ASSERT_NE(List, nullptr);
    const auto PxX = [&](double X) { return float((X + 1.0) * 0.5 * Probe.Width()); };
    const auto PxY = [&](double Y) { return float((1.0 - Y) * 0.5 * Probe.Height()); };
    const tarvik_test::PixelRectF Rect{PxX(List->LX1), PxY(List->LY1), PxX(List->LX2), PxY(List->LY2)};
    const std::vector<TextRunBox> Cut = CutRunsIn(Frame, Rect);
    ASSERT_FALSE(Cut.empty()) << "no name is cut in the pane";
    const std::vector<std::string> Texts = ShownTexts();
    std::map<int, std::vector<const TextRunBox*>> OneMark;
    for (const TextRunBox& Run : Cut) {
        EXPECT_EQ(Run.Text.find("\xE2\x80\xA6"), std::string::npos) << "\"" << Run.Text << "\" has the one-cell mark";
        const size_t Marks = MarkCount(Run.Text);
        EXPECT_LE(Marks, 2u) << "\"" << Run.Text << "\"";
        if (Marks == 1) {
            OneMark[int(std::lround(Run.Left))].push_back(&Run);
            continue;
        }
        EXPECT_FALSE(tarvik_test::CouldBeCutFrom(Run.Text, "bars-build.configure"))
            << "\"" << Run.Text << "\" cuts a name with nothing of its own to keep with two marks";
        EXPECT_TRUE(std::any_of(Texts.begin(), Texts.end(),
                                [&](const std::string& Text) { return tarvik_test::CouldBeCutFrom(Run.Text, Text); }))
            << "\"" << Run.Text << "\" is no cut of a name in the folder";
    }
    for (const auto& [Left, Runs] : OneMark)
        for (const TextRunBox* Run : Runs)
            EXPECT_EQ(GLUtf8::DisplayWidth(Run->Text), GLUtf8::DisplayWidth(Runs.front()->Text))
                << "\"" << Run->Text << "\" and \"" << Runs.front()->Text
                << "\" are cut in one column but show unlike amounts of their names";
}

const bool kCutNamesState =
    layout_test::AddStateAndMaximized("Commander", "pane-middle-cut-names", [](WindowProbe& Probe, GLWindow& Window) {
        const fs::path Folder = fs::path(Probe.Home()) / "build-logs";
        fs::create_directories(Folder);
        for (const std::string& Name : kCutNames)
            std::ofstream(Folder / Name) << "log\n";
        DIVazaduvudPanel& Panel = *static_cast<CommanderWindow&>(Window).GetPanel();
        Panel.NavigateToPath(DIVazaduvudPanel::PaneLeft, Folder.string(), false,
                             DIVazaduvudPanel::DirectoryNavigation::Default);
        Panel.SetActivePane(DIVazaduvudPanel::PaneLeft, true);
        ExpectEvenCuts(Probe, Panel);
    });

} // namespace notices_cuts_states
