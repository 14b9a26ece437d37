#pragma once
// Shared set-up of the Commander panel tests: the widget test core on a 1600 x 1000
// screen, a project root over a small tree (root/alpha, root/beta.txt, root/.hidden) in a
// temporary directory with HOME inside it, and a panel hosted by the test window.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "../../ui/widget_env.h"
#include "commander/divazaduvudpanel.h"
#include "services/app_paths.h"
#include "temp_dir.h"

namespace commander_test {

class PanelTest : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Screen.Width = 1600;
        Screen.Height = 1000;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        std::filesystem::create_directories(Dir / "home");
        std::filesystem::create_directories(Dir / "root/alpha");
        std::ofstream(Dir / "root/beta.txt") << "beta";
        std::ofstream(Dir / "root/.hidden") << "h";
        UseRoot(Dir / "root");
    }
    void TearDown() override
    {
        if (Panel)
            Panel->Destroy();
        Panel.reset();
        WidgetTest::TearDown();
    }
    void UseRoot(const std::string& Root)
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root, Dir / "assets", Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    // Builds and initialises the panel over the whole host window.
    DIVazaduvudPanel& Make()
    {
        Panel = std::make_unique<DIVazaduvudPanel>(7);
        Panel->pParentGLWindow = &Host;
        EXPECT_TRUE(Panel->Init());
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Statuses.push_back(Text); });
        return *Panel;
    }
    // Make, then the first listing of both panes (normally the first frame's work).
    DIVazaduvudPanel& MakeListed()
    {
        Make();
        Panel->RefreshAllPanes();
        return *Panel;
    }
    // Paths of the list rows of a pane, in order.
    std::vector<std::string> RowPaths(DIVazaduvudPanel::PaneID ID) const
    {
        std::vector<std::string> Paths;
        for (const auto& Row : Panel->Pane(ID).pListView->GetRows())
            Paths.push_back(Row.PathText);
        return Paths;
    }
    // Path of the list's selected row; empty without one.
    std::string SelectedRowPath(DIVazaduvudPanel::PaneID ID) const
    {
        const DIVazaduvudListView* List = Panel->Pane(ID).pListView;
        const int Index = List->SelectedIndex;
        return Index >= 0 && size_t(Index) < List->GetRows().size() ? List->GetRows()[size_t(Index)].PathText
                                                                     : std::string();
    }
    // Whether anything reported damage for an animation since the renderer was cleared.
    bool AnimationDamaged() const
    {
        for (const tarvik_test::RendCall& C : Rend.Calls())
            if ((C.Name == "invalidateRectNDC" || C.Name == "invalidateFullFrame") &&
                C.Reason == RenderDamageReason::Animation)
                return true;
        return false;
    }
    std::string Canonical(const std::string& Path) const { return std::filesystem::canonical(Path).string(); }
    // The names in a folder, sorted; a directory's with "/" after it.
    static std::vector<std::string> ListedNames(const std::filesystem::path& Where)
    {
        std::vector<std::string> Found;
        for (const auto& E : std::filesystem::directory_iterator(Where))
            Found.push_back(E.path().filename().string() + (E.is_directory() ? "/" : ""));
        std::sort(Found.begin(), Found.end());
        return Found;
    }

    tarvik_test::TempDir Dir{"commander-panel"};
    tarvik_test::ScopedEnv Home{"HOME", Dir / "home"};
    std::unique_ptr<DIVazaduvudPanel> Panel;
    // Every status the panel emitted, in order.
    std::vector<std::string> Statuses;
};

} // namespace commander_test
