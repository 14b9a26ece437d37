#pragma once
// The map viewer's fixture: the lobby view with a headless GL context (LobbyViewGLTest), a
// running job system of one worker, small fixture maps written as .sdz or .sd7 archives or
// as an .sdd folder and entered into the window's content database, and the pump that runs
// the main-thread callbacks until the viewer answers. The stand-in unitsync library can be
// installed beside a configured engine; its calls are logged to a file of the fixture.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "core/job_system.h"
#include "lobbyview_fixture.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springmap_renderer.h"
#include "spring/springlobbywindow_view_mapviewer.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace mapview_test {

namespace fs = std::filesystem;

// The stand-in unitsync as <Folder>/engine/libunitsync.so; returns the engine executable beside
// it, for the settings.
inline std::string InstallStubUnitsync(const std::string& Folder)
{
    const fs::path Dir = fs::path(Folder) / "engine";
    fs::create_directories(Dir);
    const fs::path Source = fs::path(tarvik_test::BuildPath("stub_unitsync_dir")) / "full" / "libunitsync.so";
    fs::copy_file(Source, Dir / "libunitsync.so", fs::copy_options::overwrite_existing);
    return (Dir / "spring").string();
}
// Makes a folder a stand-in unitsync archive that reports Checksum for MapName.
inline void MakeStubArchive(const std::string& Folder, const std::string& MapName, std::uint32_t Checksum)
{
    fs::create_directories(Folder);
    tarvik_test::WriteFile((fs::path(Folder) / "sides").string(), "");
    tarvik_test::WriteFile((fs::path(Folder) / "checksum").string(), MapName + "\n" + std::to_string(Checksum) + "\n");
}
// The logged calls of the stand-in whose names begin with Prefix.
inline int MapViewStubCallCount(const std::string& LogPath, const std::string& Prefix)
{
    int Count = 0;
    std::istringstream In(tarvik_test::ReadFile(LogPath));
    for (std::string Line; std::getline(In, Line);)
        Count += Line.rfind(Prefix, 0) == 0;
    return Count;
}

enum class Packing
{
    Sdz,
    Sd7,
    Sdd,
};

class MapViewTest : public lobbyview_test::LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        if (HasFatalFailure())
            return;
        // The scan Init queued must not replace the maps a test enters.
        ASSERT_TRUE(WaitFor([this] {
            Window->PollLocalContentScan();
            return !Window->LocalScanQueued;
        }));
        Window->ContentDb = {};
        ++Window->LocalScanGeneration;
        ASSERT_TRUE(Jobs.Start());
        Root.pJobSystem = &Jobs;
    }
    void TearDown() override
    {
        Jobs.Stop();
        Root.pJobSystem = nullptr;
        LobbyViewGLTest::TearDown();
        // The terrain module's shared GL objects belong to this suite's context.
        ReleaseSpringMapRenderResources();
    }

    // Polls Done up to 20 s of real time; the deadline only ends a hang.
    static bool WaitFor(const std::function<bool()>& Done)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < Deadline) {
            if (Done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Done();
    }
    // Runs the main-thread callbacks until the worker has nothing left and none is queued.
    bool Drain()
    {
        return WaitFor([this] {
            Jobs.RunMainThreadCallbacks();
            const JobSnapshot S = Jobs.GetSnapshot();
            return S.PendingWorkerJobs == 0 && S.ActiveJobs.empty() && !Jobs.HasMainThreadCallbacks();
        });
    }
    // One room-page frame: EnsureMapViewer, then whatever the job system handed back.
    bool RoomFrame(const springlobby::BattleInfo& Battle)
    {
        const bool bShown = View->EnsureMapViewer(Battle);
        EXPECT_TRUE(Drain());
        return bShown;
    }
    // Frames until the viewer shows the battle's map or stops loading without it.
    bool Show(const springlobby::BattleInfo& Battle)
    {
        for (int i = 0; i < 50; ++i) {
            if (RoomFrame(Battle))
                return true;
            if (!View->MapViewerLoading && !View->MapViewerError.empty()
                && View->MapViewerError != "map viewer loading...")
                return View->EnsureMapViewer(Battle);
        }
        return false;
    }

    // The small fixture map (8 x 8 squares, heights 0 to 100, an SMT texture) as Packing,
    // named Stem, below the fixture's map folder; returns the archive's or folder's path.
    std::string WriteMap(const std::string& Stem, Packing How, bool bWater = false)
    {
        const std::vector<spring_test::MapArchiveEntry> Entries = spring_test::SmallMapArchiveEntries(Stem, bWater);
        switch (How) {
        case Packing::Sdz: {
            const std::string Path = Maps / (Stem + ".sdz");
            spring_test::WriteMapArchive(Path, spring_test::MapArchiveFormat::Zip, Entries);
            return Path;
        }
        case Packing::Sd7: {
            const std::string Path = Maps / (Stem + ".sd7");
            spring_test::WriteMapArchive(Path, spring_test::MapArchiveFormat::SevenZip, Entries);
            return Path;
        }
        case Packing::Sdd:
            break;
        }
        const std::string Folder = Maps / (Stem + ".sdd");
        for (const spring_test::MapArchiveEntry& Entry : Entries) {
            fs::create_directories((fs::path(Folder) / Entry.Name).parent_path());
            tarvik_test::WriteFile((fs::path(Folder) / Entry.Name).string(), Entry.Data);
        }
        return Folder;
    }
    // Enters a map into the content database as a finished scan would.
    springlobby::LocalMap& AddMap(const std::string& Name, const std::string& Path, const std::string& Checksum = {})
    {
        springlobby::LocalMap Map;
        Map.name = Name;
        Map.archiveName = fs::path(Path).filename().string();
        Map.path = Path;
        Map.checksum = Checksum;
        Window->ContentDb.Maps.push_back(Map);
        ++Window->LocalScanGeneration;
        return Window->ContentDb.Maps.back();
    }
    static springlobby::BattleInfo BattleOn(const std::string& MapName, const std::string& Hash = {})
    {
        springlobby::BattleInfo Battle;
        Battle.BattleID = 7;
        Battle.MapName = MapName;
        Battle.MapHash = Hash;
        return Battle;
    }
    int CoreLogCount(const std::string& Line) const
    {
        int Count = 0;
        for (const std::string& L : CoreLog.Lines())
            Count += L == Line;
        return Count;
    }
    int CoreLogCountPrefix(const std::string& Prefix) const
    {
        int Count = 0;
        for (const std::string& L : CoreLog.Lines())
            Count += L.rfind(Prefix, 0) == 0;
        return Count;
    }

    int StubCallCount(const std::string& Prefix) const { return MapViewStubCallCount(StubLog, Prefix); }

    JobSystem Jobs{1};
    tarvik_test::TempDir Maps{"tarvik-mapview-maps"};
    tarvik_test::TempDir Engine{"tarvik-mapview-engine"};
    std::string StubLog = Engine / "unitsync-calls.log";
    tarvik_test::ScopedEnv StubLogEnv{"STUB_UNITSYNC_LOG", StubLog};
    tarvik_test::ScopedEnv StubRoot{"STUB_UNITSYNC_ROOT", Maps.Path()};
};

} // namespace mapview_test
