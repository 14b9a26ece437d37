// The desktop project's keeping of the Clip List's clips and the Media Bin's assets, in
// process under headless GL with the windows opened as the desktop's session opens them: the
// file follows each change, closing a window keeps its list and reopening shows it; lists an
// older window-state file kept join the project where it holds none (the project wins where
// both exist, a damaged file is kept aside); clearing is the one way to empty a list.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_project.h"
#include "media_bin_env.h"
#include "shell/desktop_session.h"
#include "shell/desktop_tarvik.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "video/clip_list_window.h"
#include "video/glclipcontrolpanel.h"
#include "video/media_bin_window.h"
#include "video_files.h"
#include "widgets/glbutton.h"
#include "widgets/gltable.h"
#include "window_probe.h"

namespace {

using json = nlohmann::json;
using Access = GLMediaBinPanelTestAccess;

json ClipList(size_t Count)
{
    json Clips = json::array();
    for (size_t Index = 0; Index < Count; ++Index)
        Clips.push_back({{"name", "Take " + std::to_string(Index + 1)},
                         {"source_path", "/media/take.mkv"},
                         {"start_sec", 2.0 * double(Index)},
                         {"end_sec", 2.0 * double(Index) + 1.5}});
    return Clips;
}

class project_file : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bMade) << "ffmpeg could not make the video";
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        ASSERT_EQ(DesktopProjectFilePath(), Probe.Runtime() + "/desktop-project.json");
    }

    std::string File() const { return DesktopProjectFilePath(); }
    json Project() const { return json::parse(tarvik_test::ReadFile(File()), nullptr, false); }
    // The length of Name's list in the file; -1 when the file keeps no such list.
    long Kept(const std::string& Name, const char* ListKey) const
    {
        const json Root = Project();
        if (!Root.is_object() || !Root.contains(Name) || !Root[Name].is_object() || !Root[Name].contains(ListKey))
            return -1;
        return long(Root[Name][ListKey].size());
    }
    // Count copies of one short video, named apart.
    std::vector<std::string> Assets(size_t Count) const
    {
        std::vector<std::string> Paths;
        for (size_t Index = 0; Index < Count; ++Index) {
            Paths.push_back(Probe.Home() + "/asset-" + std::to_string(Index + 1) + ".mp4");
            std::filesystem::copy_file(Video(), Paths.back(), std::filesystem::copy_options::overwrite_existing);
        }
        return Paths;
    }
    static std::string Video() { return Files->Path() + "/quadrants.mp4"; }
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-project-file");
        bMade = video_test::MakeQuadrants(Video(), 1.0, true);
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }
    static inline tarvik_test::TempDir* Files = nullptr;
    static inline bool bMade = false;
    void Close(GLWindow* Window) { ASSERT_TRUE(Window && Probe.Desktop().DestroyWindow(Window->WindowID)); }

    tarvik_test::WindowProbe Probe{1280, 800};
};

size_t ShownClips(GLWindow& Window)
{
    return dynamic_cast<ClipListWindow&>(Window).GetPanel()->Clips.size();
}

size_t ShownAssets(GLWindow& Window)
{
    return dynamic_cast<MediaBinWindow&>(Window).GetPanel()->GetAssets().size();
}

// A person's change of each window's list, and what its table then holds.
struct ListCase
{
    const char* Name;
    const char* ListKey;
    std::function<void(GLWindow&)> Fill;
    std::function<void(GLWindow&)> Change;
    size_t After;
    size_t (*Shown)(GLWindow&);
};

} // namespace

TEST_F(project_file, EachChangeIsWrittenAndClosingTheWindowKeepsTheList)
{
    std::vector<std::string> Paths;
    const ListCase Cases[] = {
        {ClipListWindow::kRegistryName, "clips",
         [](GLWindow& W) {
             // Clips as a project of another run brings them: the window has not kept them yet.
             dynamic_cast<ClipListWindow&>(W).GetPanel()->ApplyProjectState({{"clips", ClipList(21)}, {"selected_row", 4}});
         },
         [](GLWindow& W) { dynamic_cast<ClipListWindow&>(W).GetPanel()->pDeleteButton->SignalButtonClick.emit(); }, 20,
         ShownClips},
        {MediaBinWindow::kRegistryName, "assets",
         [this, &Paths](GLWindow& W) {
             Paths = Assets(5);
             GLMediaBinPanel& Bin = *dynamic_cast<MediaBinWindow&>(W).GetPanel();
             for (const std::string& Path : Paths) {
                 Access::Input(Bin)->SetText(Path, false);
                 Access::AddPath(Bin);
             }
         },
         [](GLWindow& W) { Access::Remove(*dynamic_cast<MediaBinWindow&>(W).GetPanel()); }, 4, ShownAssets},
    };
    for (const ListCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        GLWindow* Window = Probe.Open(Case.Name);
        ASSERT_NE(Window, nullptr);
        Case.Fill(*Window);
        Case.Change(*Window);
        EXPECT_EQ(Kept(Case.Name, Case.ListKey), long(Case.After)) << tarvik_test::ReadFile(File());

        const std::uint64_t ClosedId = Window->WindowID;
        Close(Window);
        EXPECT_FALSE(Probe.Session().IsOpen(Case.Name));
        EXPECT_EQ(Kept(Case.Name, Case.ListKey), long(Case.After)) << "closing keeps the list";
        for (const SavedWindow& Entry : Probe.Session().Capture())
            EXPECT_NE(Entry.Name, Case.Name) << "a closed window's place is not kept";

        GLWindow* Again = Probe.Open(Case.Name);
        ASSERT_NE(Again, nullptr);
        EXPECT_NE(Again->WindowID, ClosedId) << "a new window";
        EXPECT_EQ(Case.Shown(*Again), Case.After) << "reopened from the project";
        Close(Again);
    }
    // Both lists side by side in the one file.
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 20);
    EXPECT_EQ(Project()[MediaBinWindow::kRegistryName]["assets"].size(), 4u);
    EXPECT_EQ(Project()[MediaBinWindow::kRegistryName]["assets"][0], Paths[0]);
}

TEST_F(project_file, ClearingTheListEmptiesItInTheProject)
{
    SavedWindow Old;
    Old.Name = ClipListWindow::kRegistryName;
    *Old.Extra = {{ClipListWindow::kStateKey, {{"clips", ClipList(3)}}}};
    std::string Reason;
    ASSERT_TRUE(AdoptWindowStateLists({Old}, &Reason)) << Reason;
    GLWindow* Window = Probe.Open(ClipListWindow::kRegistryName);
    ASSERT_NE(Window, nullptr);
    ASSERT_EQ(ShownClips(*Window), 3u);
    dynamic_cast<ClipListWindow&>(*Window).GetPanel()->ClearProjectState();
    Close(Window);
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 0);
    // The old window state is not read again: the empty list wins over it.
    ASSERT_TRUE(AdoptWindowStateLists({Old}, &Reason)) << Reason;
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 0);
    GLWindow* Again = Probe.Open(ClipListWindow::kRegistryName);
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(ShownClips(*Again), 0u);
}

TEST_F(project_file, OlderWindowStateListsJoinTheProjectWhereItHasNone)
{
    const std::string Tiling = R"("Video Tiling":{"preview_count":3,"focused_index":1,"tiles":[]})";
    const std::string Damaged = R"({"Clip List":{"clips":[)";
    const struct
    {
        const char* What;
        const char* Name;
        const char* StateKey;
        const char* ListKey;
        size_t InWindowState;
        // The file before; empty: none.
        std::string Before;
        // The list's length afterwards; -1: no list.
        long After;
    } Cases[] = {
        {"clips, no project", ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 21, "", 21},
        {"clips beside another window's entry", ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 21,
         "{" + Tiling + "}", 21},
        {"the project's clips win", ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 21,
         R"({"Clip List":{"clips":[{"name":"Kept","start_sec":1,"end_sec":2},{"start_sec":3,"end_sec":4}]}})", 2},
        {"an empty list is nothing to adopt", ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 0, "",
         -1},
        {"a damaged project is kept aside", ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 21,
         Damaged, 21},
        {"assets, no project", MediaBinWindow::kRegistryName, MediaBinWindow::kStateKey, "assets", 5, "", 5},
        {"a cleared bin wins", MediaBinWindow::kRegistryName, MediaBinWindow::kStateKey, "assets", 5,
         R"({"Media Bin":{"assets":[]}})", 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::filesystem::remove(File());
        std::filesystem::remove(File() + ".bad");
        if (!Case.Before.empty())
            tarvik_test::WriteFile(File(), Case.Before);
        SavedWindow Old;
        Old.Name = Case.Name;
        Old.bOpen = false;
        json List = json::array();
        if (std::string(Case.ListKey) == "clips")
            List = ClipList(Case.InWindowState);
        else
            for (const std::string& Path : Assets(Case.InWindowState))
                List.push_back(Path);
        *Old.Extra = {{Case.StateKey, {{Case.ListKey, List}}}};
        std::string Reason;
        ASSERT_TRUE(AdoptWindowStateLists({Old}, &Reason)) << Reason;
        EXPECT_EQ(Kept(Case.Name, Case.ListKey), Case.After) << tarvik_test::ReadFile(File());
        if (Case.Before == Damaged)
            EXPECT_EQ(tarvik_test::ReadFile(File() + ".bad"), Damaged);
        if (Case.Before.find("Video Tiling") != std::string::npos)
            EXPECT_EQ(Project()["Video Tiling"]["preview_count"], 3) << "other entries stay";

        // The window opens from its kept window state, which still holds the older list, and
        // shows the project's.
        Probe.Session().Restore({Old});
        GLWindow* Window = Probe.Open(Case.Name);
        ASSERT_NE(Window, nullptr);
        const size_t Shown = std::string(Case.ListKey) == "clips" ? ShownClips(*Window) : ShownAssets(*Window);
        EXPECT_EQ(long(Shown), Case.After < 0 ? 0 : Case.After);
        Close(Window);
    }
}
