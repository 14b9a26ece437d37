// The desktop project's keeping of the Clip List's clips and the Media Bin's assets, in
// process under headless GL with the windows opened as the desktop's session opens them: the
// file follows each change, closing a window keeps its list and reopening shows it; lists an
// older window-state file kept (this set's or another's) join the project where it lacks them
// (the project wins where both exist); a list nobody touched is never written over another
// run's, and a person's emptying is marked and kept; a damaged file is kept aside, and one
// that cannot be read or moved aside is never written over.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop_project.h"
#include "locked_folder.h"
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
        StartDesktopProjectRun();
    }
    void TearDown() override
    {
        SetDesktopProjectFileOpener(nullptr);
        StartDesktopProjectRun();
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
    // Name's entry carries the mark of a person's emptying.
    bool Emptied(const std::string& Name) const
    {
        const json Root = Project();
        return Root.is_object() && Root.contains(Name) && Root[Name].value("emptied", false);
    }
    std::string StateDir() const
    {
        std::filesystem::create_directories(Probe.Runtime() + "/state");
        return Probe.Runtime() + "/state";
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

// The older window state of both windows, as runs before the project kept the lists.
std::vector<SavedWindow> OlderWindows(const json& Clips, const json& Assets)
{
    SavedWindow List, Bin;
    List.Name = ClipListWindow::kRegistryName;
    *List.Extra = {{ClipListWindow::kStateKey, {{"clips", Clips}, {"selected_row", 0}}}};
    Bin.Name = MediaBinWindow::kRegistryName;
    *Bin.Extra = {{MediaBinWindow::kStateKey, {{"assets", Assets}, {"selected_row", 0}}}};
    return {List, Bin};
}

using tarvik_test::LockedFolder;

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
            if (Entry.Name == Case.Name)
                EXPECT_FALSE(Entry.bOpen) << "a closed window's place is kept for when it opens, not opened";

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

// A person's emptying (the Clear action, deleting or removing every entry by hand) is written
// with its mark, and a restart with the older window-state file that still holds the lists
// (in another set's name) leaves it empty.
TEST_F(project_file, AListAPersonEmptiedStaysEmptyAcrossRestarts)
{
    const std::vector<std::string> Paths = Assets(3);
    SaveWindowStateFile(StateDir() + "/window-state-session-clip-list-media-bin.json",
                        OlderWindows(ClipList(3), json(Paths)));
    const std::string StartingSet = StateDir() + "/window-state-session-video.json";
    const auto Clip = [](GLWindow& W) { return dynamic_cast<ClipListWindow&>(W).GetPanel(); };
    const auto Bin = [](GLWindow& W) { return dynamic_cast<MediaBinWindow&>(W).GetPanel(); };
    const struct
    {
        const char* What;
        const char* Name;
        const char* ListKey;
        std::function<void(GLWindow&)> Empty;
        // Saved by the quit's save before the window closes; else by the window's closing.
        bool bQuit;
        size_t (*Shown)(GLWindow&);
    } Cases[] = {
        {"the Clear action, then closing", ClipListWindow::kRegistryName, "clips",
         [&](GLWindow& W) { Clip(W)->ClearProjectState(); }, false, ShownClips},
        {"the Clear action, then a quit", ClipListWindow::kRegistryName, "clips",
         [&](GLWindow& W) { Clip(W)->ClearProjectState(); }, true, ShownClips},
        {"every clip deleted by hand", ClipListWindow::kRegistryName, "clips",
         [&](GLWindow& W) {
             for (int Press = 0; Press < 3; ++Press)
                 Clip(W)->pDeleteButton->SignalButtonClick.emit();
         },
         true, ShownClips},
        {"the bin cleared, then a quit", MediaBinWindow::kRegistryName, "assets",
         [&](GLWindow& W) { Bin(W)->ClearProjectState(); }, true, ShownAssets},
        {"every asset removed by hand", MediaBinWindow::kRegistryName, "assets",
         [&](GLWindow& W) {
             for (int Press = 0; Press < 3; ++Press)
                 Access::Remove(*Bin(W));
         },
         false, ShownAssets},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::filesystem::remove(File());
        StartDesktopProjectRun();
        std::string Reason;
        ASSERT_TRUE(AdoptOlderWindowStateLists(StartingSet, {}, &Reason)) << Reason;
        GLWindow* Window = Probe.Open(Case.Name);
        ASSERT_NE(Window, nullptr);
        ASSERT_EQ(Case.Shown(*Window), 3u) << "another set's older file filled the project";
        Case.Empty(*Window);
        ASSERT_EQ(Case.Shown(*Window), 0u);
        if (Case.bQuit)
            ASSERT_TRUE(SaveDesktopProject(Probe.Desktop(), &Reason)) << Reason;
        Close(Window);
        EXPECT_EQ(Kept(Case.Name, Case.ListKey), 0) << tarvik_test::ReadFile(File());
        EXPECT_TRUE(Emptied(Case.Name)) << tarvik_test::ReadFile(File());

        // A restart: the older file still holds the list, and is not read for it again.
        StartDesktopProjectRun();
        ASSERT_TRUE(AdoptOlderWindowStateLists(StartingSet, {}, &Reason)) << Reason;
        EXPECT_EQ(Kept(Case.Name, Case.ListKey), 0);
        GLWindow* Again = Probe.Open(Case.Name);
        ASSERT_NE(Again, nullptr);
        EXPECT_EQ(Case.Shown(*Again), 0u);
        ASSERT_TRUE(SaveDesktopProject(Probe.Desktop(), &Reason)) << Reason;
        EXPECT_TRUE(Emptied(Case.Name)) << "an untouched emptied list keeps its mark";
        Close(Again);
    }
}

// The fault this guards against: a window opened on an empty list, untouched, whose quit wrote
// that empty list over the clips another run had kept in the meantime.
TEST_F(project_file, AListNobodyTouchedIsNeverWrittenOverAnotherRunsList)
{
    const std::vector<std::string> Paths = Assets(5);
    GLWindow* List = Probe.Open(ClipListWindow::kRegistryName);
    GLWindow* Bin = Probe.Open(MediaBinWindow::kRegistryName);
    ASSERT_TRUE(List && Bin);
    ASSERT_EQ(ShownClips(*List), 0u);
    // Meanwhile another run keeps 21 clips and 5 assets.
    const std::string Other = json{{ClipListWindow::kRegistryName, {{"clips", ClipList(21)}}},
                                   {MediaBinWindow::kRegistryName, {{"assets", Paths}}}}
                                  .dump();
    tarvik_test::WriteFile(File(), Other);
    std::string Reason;
    ASSERT_TRUE(SaveDesktopProject(Probe.Desktop(), &Reason)) << Reason;
    Close(List);
    Close(Bin);
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 21) << tarvik_test::ReadFile(File());
    EXPECT_EQ(Kept(MediaBinWindow::kRegistryName, "assets"), 5) << tarvik_test::ReadFile(File());

    // A start that shows them and touches neither leaves the file as it was.
    const std::string Before = tarvik_test::ReadFile(File());
    StartDesktopProjectRun();
    List = Probe.Open(ClipListWindow::kRegistryName);
    Bin = Probe.Open(MediaBinWindow::kRegistryName);
    ASSERT_TRUE(List && Bin);
    EXPECT_EQ(ShownClips(*List), 21u);
    EXPECT_EQ(ShownAssets(*Bin), 5u);
    ASSERT_TRUE(SaveDesktopProject(Probe.Desktop(), &Reason)) << Reason;
    Close(List);
    Close(Bin);
    EXPECT_EQ(tarvik_test::ReadFile(File()), Before);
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
         R"({"Media Bin":{"assets":[],"emptied":true}})", 0},
        {"an unmarked empty list, as earlier runs wrote an untouched one, takes the older list",
         ClipListWindow::kRegistryName, ClipListWindow::kStateKey, "clips", 21,
         R"({"Clip List":{"clips":[],"next_clip_ordinal":1,"pending_name":"","selected_row":-1}})", 21},
        {"an unmarked empty bin takes the older one", MediaBinWindow::kRegistryName, MediaBinWindow::kStateKey,
         "assets", 5, R"({"Media Bin":{"assets":[],"selected_row":-1}})", 5},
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
        if (std::string(Case.ListKey) == "clips") {
            List = ClipList(Case.InWindowState);
        } else {
            for (const std::string& Path : Assets(Case.InWindowState))
                List.push_back(Path);
        }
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

// Lists in other sets' files are read newest first, and only read: each file stays byte for
// byte, a damaged one too.
TEST_F(project_file, OtherSetsFilesAreReadNewestFirstAndLeftAsTheyAre)
{
    namespace fs = std::filesystem;
    const std::string Older = StateDir() + "/window-state-session-clip-list.json";
    const std::string Newer = StateDir() + "/window-state-session-clip-list-video.json";
    const std::string Damaged = StateDir() + "/window-state-session-about.json";
    const std::string Own = StateDir() + "/window-state-session-media-bin.json";
    ASSERT_TRUE(SaveWindowStateFile(Older, OlderWindows(ClipList(5), json::array())));
    ASSERT_TRUE(SaveWindowStateFile(Newer, OlderWindows(ClipList(3), json::array())));
    tarvik_test::WriteFile(Damaged, "{\"format\":");
    // This set's own file holds the windows, with empty lists: nothing of its to take.
    const std::vector<SavedWindow> OwnWindows = OlderWindows(json::array(), json::array());
    ASSERT_TRUE(SaveWindowStateFile(Own, OwnWindows));
    const auto Now = fs::file_time_type::clock::now();
    fs::last_write_time(Older, Now - std::chrono::hours(2));
    fs::last_write_time(Damaged, Now - std::chrono::hours(1));
    fs::last_write_time(Newer, Now - std::chrono::minutes(10));
    std::vector<std::string> Before;
    for (const std::string& Path : {Older, Newer, Damaged, Own})
        Before.push_back(tarvik_test::ReadFile(Path));

    std::string Reason;
    ASSERT_TRUE(AdoptOlderWindowStateLists(Own, OwnWindows, &Reason)) << Reason;
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 3) << "the newest file's clips";
    EXPECT_EQ(Kept(MediaBinWindow::kRegistryName, "assets"), -1) << "no file holds assets";
    size_t Index = 0;
    for (const std::string& Path : {Older, Newer, Damaged, Own})
        EXPECT_EQ(tarvik_test::ReadFile(Path), Before[Index++]) << Path;
    EXPECT_FALSE(fs::exists(Damaged + ".bad"));
}

// A damaged file twice in a row: each is kept under a name of its own, the earlier never
// replaced.
TEST_F(project_file, EachDamagedFileIsKeptUnderANameOfItsOwn)
{
    const std::string First = R"({"Clip List":{"clips":[)", Second = "[1, 2, 3]";
    tarvik_test::WriteFile(File(), First);
    EXPECT_TRUE(LoadDesktopProject().empty());
    std::string Reason;
    ASSERT_TRUE(SaveDesktopProjectEntry(ClipListWindow::kRegistryName, {{"clips", ClipList(2)}}, &Reason)) << Reason;
    EXPECT_EQ(Kept(ClipListWindow::kRegistryName, "clips"), 2) << "a fresh file beside the kept one";

    StartDesktopProjectRun();
    tarvik_test::WriteFile(File(), Second);
    EXPECT_TRUE(LoadDesktopProject().empty());
    EXPECT_EQ(tarvik_test::ReadFile(File() + ".bad"), First);
    EXPECT_EQ(tarvik_test::ReadFile(File() + ".1.bad"), Second);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// A project file this run cannot use, a damaged one that cannot be moved aside (its folder
// takes no new names) or one that cannot be read: the windows show why, their lists live in
// memory through changes, closing and reopening, and neither a change nor the quit writes
// over the file.
TEST_F(project_file, AFileThatCannotBeUsedIsNeverWrittenOver)
{
    const std::string Damaged = R"({"Clip List":{"clips":[{"name":"Half)";
    const std::string Unreadable = json{{ClipListWindow::kRegistryName, {{"clips", ClipList(4)}}}}.dump();
    const struct
    {
        const char* What;
        std::string Bytes;
        bool bLockFolder;
        const char* Said;
    } Cases[] = {
        {"unreadable", Unreadable, false, "cannot be read"},
        {"damaged, in a folder that takes no new names", Damaged, true, "cannot be moved aside"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        tarvik_test::WriteFile(File(), Case.Bytes);
        std::optional<LockedFolder> Lock;
        if (Case.bLockFolder) {
            Lock.emplace(Probe.Runtime());
            if (!Lock->Locked())
                GTEST_SKIP() << "this file system cannot lock a folder";
        } else if (::geteuid() == 0) {
            // Root reads a file of mode 000: the open fails as it does for its user.
            SetDesktopProjectFileOpener([](const char*) {
                errno = EACCES;
                return -1;
            });
        } else {
            ASSERT_EQ(::chmod(File().c_str(), 0), 0);
        }
        StartDesktopProjectRun();

        GLWindow* Window = Probe.Open(ClipListWindow::kRegistryName);
        ASSERT_NE(Window, nullptr);
        EXPECT_EQ(ShownClips(*Window), 0u);
        EXPECT_TRUE(tarvik_test::TextDrawn(Probe.Draw(), Case.Said)) << "the status bar says why";
        Probe.SavePng(std::string("project_file_unusable_") + (Case.bLockFolder ? "damaged" : "unreadable"));
        GLClipControlPanel& Panel = *dynamic_cast<ClipListWindow&>(*Window).GetPanel();
        Panel.ApplyProjectState({{"clips", ClipList(3)}, {"selected_row", 0}});
        Panel.pDeleteButton->SignalButtonClick.emit();
        Close(Window);
        GLWindow* Again = Probe.Open(ClipListWindow::kRegistryName);
        ASSERT_NE(Again, nullptr);
        EXPECT_EQ(ShownClips(*Again), 2u) << "kept in memory";
        std::string Reason;
        EXPECT_TRUE(SaveDesktopProject(Probe.Desktop(), &Reason)) << Reason;
        Close(Again);

        Lock.reset();
        SetDesktopProjectFileOpener(nullptr);
        ::chmod(File().c_str(), 0644);
        EXPECT_EQ(tarvik_test::ReadFile(File()), Case.Bytes) << "the file is as it was";
        EXPECT_FALSE(std::filesystem::exists(File() + ".bad"));
    }
}
