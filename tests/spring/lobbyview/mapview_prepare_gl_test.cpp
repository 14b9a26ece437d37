// The map viewer's preparation through a running job system of one worker: fixture maps as
// .sdz, .sd7 and .sdd load and say so, results that a newer request, a changed key or the
// view's end made stale change nothing, a stopped job system keeps its text, a broken archive
// is prepared once until its key changes or a scan completes, and the archive choice asks
// unitsync once per battle map, hash and scan however many frames ask.
#include <chrono>
#include <cstdio>
#include <string>

#include "mapview_fixture.h"

namespace {

using namespace mapview_test;
using lobbyview_test::RendCall;

class mapview_prepare : public MapViewTest
{
};

TEST_F(mapview_prepare, FixtureMapsLoadFromEveryPacking)
{
    const struct
    {
        Packing How;
        const char* Stem;
    } Cases[] = {{Packing::Sdz, "delta_sdz"}, {Packing::Sd7, "delta_sd7"}, {Packing::Sdd, "delta_sdd"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Stem);
        Window->ContentDb.Maps.clear();
        const std::string Path = WriteMap(C.Stem, C.How);
        AddMap(C.Stem, Path);
        const springlobby::BattleInfo Battle = BattleOn(C.Stem);
        CoreLog.Reset();
        Rend.Clear();

        EXPECT_FALSE(View->EnsureMapViewer(Battle));
        EXPECT_TRUE(View->MapViewerLoading);
        EXPECT_EQ(View->MapViewerError, "map viewer loading...");
        // Asked again before the worker answered: still loading, no second request.
        const std::uint64_t Requested = View->MapViewerRequestSerial;
        EXPECT_FALSE(View->EnsureMapViewer(Battle));
        EXPECT_EQ(View->MapViewerRequestSerial, Requested);
        EXPECT_EQ(View->MapViewerError, "map viewer loading...");
        ASSERT_TRUE(Show(Battle)) << View->MapViewerError;

        const std::string Key =
            BuildMapViewerKey(Battle, ChooseMapViewerArchive(Battle, Window->ContentDb, Window->Settings));
        EXPECT_EQ(View->MapViewerKey, Key);
        EXPECT_TRUE(View->MapViewerError.empty());
        EXPECT_FALSE(View->MapViewerLoading);
        EXPECT_EQ(View->MapViewer.GetMap().GetMapSquaresX(), 8);
        EXPECT_EQ(CoreLogCount("[Vantrel] map viewer: selected '" + Path + "' score=1000 hash-match=no for '" + C.Stem
                               + "'"),
                  1);
        EXPECT_EQ(CoreLogCount("[Vantrel] map viewer: loaded '" + Key + "'"), 1);
        // The camera was fitted to the map, and the finished job asked for a redraw.
        EXPECT_LT(View->MapViewerDistance, 1000.0);
        int Redraws = 0;
        for (const RendCall& Call : Rend.CallsNamed("invalidateRectNDC"))
            Redraws += Call.Reason == RenderDamageReason::Animation;
        EXPECT_EQ(Redraws, 1);
        // Once shown, later frames only draw.
        const std::uint64_t Serial = View->MapViewerRequestSerial;
        EXPECT_TRUE(RoomFrame(Battle));
        EXPECT_EQ(View->MapViewerRequestSerial, Serial);
    }
}

TEST_F(mapview_prepare, StaleResultsAreDropped)
{
    AddMap("Alpha", WriteMap("alpha", Packing::Sdz));
    AddMap("Beta", WriteMap("beta", Packing::Sdd));
    const springlobby::BattleInfo Alpha = BattleOn("Alpha"), Beta = BattleOn("Beta"), Gone = BattleOn("Gamma");

    // By serial: Beta asked for before Alpha's result came back.
    CoreLog.Reset();
    EXPECT_FALSE(View->EnsureMapViewer(Alpha));
    EXPECT_FALSE(View->EnsureMapViewer(Beta));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Show(Beta)) << View->MapViewerError;
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: loaded 'Beta|"), 1);
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: loaded 'Alpha|"), 0);

    // By key: the battle moved to a map with no archive while Alpha was prepared; the same
    // serial comes back for a key nobody waits for.
    CoreLog.Reset();
    EXPECT_FALSE(View->EnsureMapViewer(Alpha));
    EXPECT_FALSE(View->EnsureMapViewer(Gone));
    EXPECT_EQ(View->MapViewerError, "map viewer unavailable: local map not found");
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(View->MapViewer.IsLoaded());
    EXPECT_TRUE(View->MapViewerKey.empty());
    EXPECT_EQ(View->MapViewerError, "map viewer unavailable: local map not found");
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: loaded"), 0);
    EXPECT_EQ(CoreLogCount("[Vantrel] map viewer: no local archive for 'Gamma'"), 1);
    // The missing line once per key, however many frames ask.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(RoomFrame(Gone));
    EXPECT_EQ(CoreLogCount("[Vantrel] map viewer: no local archive for 'Gamma'"), 1);

    // After the view is gone: the result arrives and touches nothing.
    CoreLog.Reset();
    EXPECT_FALSE(View->EnsureMapViewer(Alpha));
    ASSERT_TRUE(WaitFor([this] { return Jobs.HasMainThreadCallbacks(); }));
    Window->Destroy();
    Window.reset();
    View = nullptr;
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: loaded"), 0);
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer unavailable"), 0);
}

TEST_F(mapview_prepare, WithoutALocalArchiveTheMapIsNotFound)
{
    AddMap("Alpha", WriteMap("alpha", Packing::Sdz));
    for (const char* Name : {"", "-- --", "Gamma", "Alpha 2"}) {
        SCOPED_TRACE(Name);
        CoreLog.Reset();
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(RoomFrame(BattleOn(Name)));
            EXPECT_EQ(View->MapViewerError, "map viewer unavailable: local map not found");
        }
        EXPECT_EQ(CoreLogCount(std::string("[Vantrel] map viewer: no local archive for '") + Name + "'"), 1);
        EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: selected"), 0);
    }
    EXPECT_EQ(View->MapViewerRequestSerial, 0u);
}

TEST_F(mapview_prepare, WithoutARunningJobSystemNothingIsPrepared)
{
    AddMap("Alpha", WriteMap("alpha", Packing::Sdz));
    const springlobby::BattleInfo Alpha = BattleOn("Alpha");
    Jobs.Stop();
    for (JobSystem* Pool : {&Jobs, static_cast<JobSystem*>(nullptr)}) {
        Root.pJobSystem = Pool;
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(View->EnsureMapViewer(Alpha));
            EXPECT_EQ(View->MapViewerError, "map viewer unavailable: background job system is not running");
            EXPECT_FALSE(View->MapViewerLoading);
        }
    }
    EXPECT_EQ(View->MapViewerRequestSerial, 0u);
    EXPECT_FALSE(View->MapViewer.IsLoaded());
    EXPECT_EQ(CoreLogCountPrefix("[Vantrel] map viewer: selected"), 0);
}

TEST_F(mapview_prepare, BrokenArchivesFailOnceUntilTheKeyChangesOrAScanCompletes)
{
    const std::string Garbage = Maps / "garbage.sdz";
    tarvik_test::WriteFile(Garbage, std::string(3000, '\x5a'));
    const std::string Truncated = Maps / "truncated.sd7";
    {
        const std::string Whole = spring_test::BuildMapArchive(spring_test::MapArchiveFormat::SevenZip,
                                                               spring_test::SmallMapArchiveEntries("cut", false));
        tarvik_test::WriteFile(Truncated, Whole.substr(0, Whole.size() / 2));
    }
    const std::string NoSmf = Maps / "nosmf.sdz";
    spring_test::WriteMapArchive(NoSmf, spring_test::MapArchiveFormat::Zip, {{"mapinfo.lua", "return {}"}});
    const std::string EmptyFolder = Maps / "empty.sdd";
    tarvik_test::WriteFile(EmptyFolder + "/maps/readme.txt", "no map here");
    const std::string BadSmf = Maps / "badsmf.sdd";
    tarvik_test::WriteFile(BadSmf + "/maps/badsmf.smf", "not a spring map file at all");

    const struct
    {
        const char* Name;
        std::string Path;
        const char* ErrorPrefix;
    } Cases[] = {
        {"Garbage", Garbage, "map viewer unavailable: "},
        {"Truncated", Truncated, "map viewer unavailable: "},
        {"NoSmf", NoSmf, "map viewer unavailable: Archive contains no Spring .smf map"},
        {"Empty", EmptyFolder, "map viewer unavailable: archive contains no SMF"},
        {"BadSmf", BadSmf, "map viewer unavailable: "},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window->ContentDb.Maps.clear();
        AddMap(C.Name, C.Path);
        springlobby::BattleInfo Battle = BattleOn(C.Name);
        CoreLog.Reset();
        const auto Prepared = [this] { return CoreLogCountPrefix("[Vantrel] map viewer: selected"); };
        const auto Failed = [this] { return CoreLogCountPrefix("[Vantrel] map viewer unavailable: "); };

        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(RoomFrame(Battle));
        EXPECT_EQ(View->MapViewerError.rfind(C.ErrorPrefix, 0), 0u) << View->MapViewerError;
        EXPECT_NE(View->MapViewerError, "map viewer unavailable: ");
        EXPECT_EQ(Prepared(), 1);
        EXPECT_EQ(Failed(), 1);
        EXPECT_FALSE(View->MapViewerLoading);
        const std::string Text = View->MapViewerError;

        // A new key (the water-level option) tries once more.
        Battle.ScriptTags["game/mapoptions/waterlevel"] = "2";
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(RoomFrame(Battle));
        EXPECT_EQ(Prepared(), 2);
        EXPECT_EQ(Failed(), 2);
        EXPECT_EQ(View->MapViewerError, Text);

        // So does a completed content scan, for the same key.
        ++Window->LocalScanGeneration;
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(RoomFrame(Battle));
        EXPECT_EQ(Prepared(), 3);
        EXPECT_EQ(Failed(), 3);
    }
}

TEST_F(mapview_prepare, AWaterLevelChangePreparesAgain)
{
    AddMap("TempestV3", WriteMap("tempestv3", Packing::Sdz, true));
    springlobby::BattleInfo Battle = BattleOn("TempestV3");
    ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    const std::string Before = View->MapViewerKey;
    Battle.ScriptTags["game/modoptions/waterlevel"] = "2";
    EXPECT_FALSE(View->EnsureMapViewer(Battle));
    EXPECT_TRUE(View->MapViewerLoading);
    ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    EXPECT_NE(View->MapViewerKey, Before);
    EXPECT_NE(View->MapViewerKey.find("|waterlevel=2|"), std::string::npos);
}

TEST_F(mapview_prepare, UnitsyncIsAskedOncePerChoiceKeyAcrossFrames)
{
    Window->Settings.EngineExecutable = InstallStubUnitsync(Engine.Path());
    Window->Settings.ContentPaths.clear();
    // Two loadable versions of one map; the one scored lower carries the battle's checksum.
    const std::string Old = WriteMap("delta", Packing::Sdd), New = WriteMap("delta_1", Packing::Sdd);
    MakeStubArchive(Old, "Delta 1.0", 1111u);
    MakeStubArchive(New, "Delta 1.0", 424242u);
    AddMap("Delta 1.0", Old);
    AddMap("", New);
    springlobby::BattleInfo Battle = BattleOn("Delta 1.0", "424242");

    ASSERT_TRUE(Show(Battle)) << View->MapViewerError;
    EXPECT_EQ(CoreLogCount("[Vantrel] map viewer: selected '" + New + "' score=900 hash-match=yes for 'Delta 1.0'"), 1);
    const int Asked = StubCallCount("GetMapChecksumFromName ");
    const int Mounted = StubCallCount("AddAllArchives ");
    ASSERT_GT(Asked, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(RoomFrame(Battle));
    EXPECT_EQ(StubCallCount("GetMapChecksumFromName "), Asked);
    EXPECT_EQ(StubCallCount("AddAllArchives "), Mounted);

    // A new hash, and a completed scan, each choose once more and mount alike.
    Battle.MapHash = "1111";
    for (int i = 0; i < 10; ++i)
        RoomFrame(Battle);
    const int AfterHash = StubCallCount("AddAllArchives ");
    const int PerChoice = AfterHash - Mounted;
    EXPECT_GT(PerChoice, 0);
    ++Window->LocalScanGeneration;
    for (int i = 0; i < 10; ++i)
        RoomFrame(Battle);
    const int AfterScan = StubCallCount("AddAllArchives ");
    EXPECT_EQ(AfterScan - AfterHash, PerChoice);
    ASSERT_TRUE(Show(Battle));
    EXPECT_NE(View->MapViewerKey.find("|local=" + Old), std::string::npos);

    // What one shown frame costs with the choice made every frame (a scan generation per
    // frame defeats the cache) and with the cache: reported, never asserted.
    using Clock = std::chrono::steady_clock;
    constexpr int kFrames = 200;
    const auto Start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        ++Window->LocalScanGeneration;
        View->EnsureMapViewer(Battle);
    }
    const auto Middle = Clock::now();
    for (int i = 0; i < kFrames; ++i)
        View->EnsureMapViewer(Battle);
    const auto End = Clock::now();
    const double Uncached = std::chrono::duration<double, std::micro>(Middle - Start).count() / kFrames;
    const double Cached = std::chrono::duration<double, std::micro>(End - Middle).count() / kFrames;
    EXPECT_EQ(StubCallCount("AddAllArchives ") - AfterScan, kFrames * PerChoice) << "each uncached frame mounts anew";
    std::printf("[mapview] EnsureMapViewer, two candidates, real unitsync bridge: %.1f us a frame choosing "
                "every frame, %.2f us with the choice cache\n",
                Uncached, Cached);
    RecordProperty("uncached_us", std::to_string(Uncached));
    RecordProperty("cached_us", std::to_string(Cached));
}

} // namespace
