// The battle room's map viewer: the local archive that shows the battle's map, its terrain
// prepared on the job system and uploaded on the main thread, drawn with the battle's water
// and start areas through an orbit camera in a viewport of its own.
//
// [SECTION] Rules (scores, hash, choice, key, water, projection)
// [SECTION] Preparation (EnsureMapViewer, the job and its main-thread completion)
// [SECTION] Camera and drawing (ResetMapViewerCamera, RenderMapViewer, SetPerspective)
#include "spring/springlobbywindow_view_mapviewer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/core.h"
#include "core/job_system.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "gfx/immediate_batch.h"
#include "gfx/render_backend_guard.h"
#include "gfx/scene_camera.h"
#include "spring/battle_rejoin.h"
#include "spring/contentsyncmanager.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "spring/springmap_archive.h"
#include "spring/springmap_renderer.h"

namespace fs = std::filesystem;

namespace {

// Map points into the Maps list handed to ChooseMapViewerArchive, so a candidate must not outlive
// that call; the winner is copied out at its end.
struct MapViewerCandidate
{
    const springlobby::LocalMap* Map = nullptr;
    int Score = 0;
    bool HashMatches = false;
};

// Only the last extension goes: "maps/delta_1.2.sd7" gives "delta_1.2", so dots inside a version
// survive.
std::string MapViewerStem(const std::string& FileName)
{
    return fs::path(FileName).stem().string();
}

// The first regular ".smf" file below an unpacked (.sdd) map folder; empty when none is or the
// walk meets an error.
std::string MapViewerFindSmfInFolder(const fs::path& Folder)
{
    // The error_code forms keep the walk from throwing. A folder that cannot be opened ends the
    // loop before its first pass, while KindError stays separate so that one entry of unreadable
    // type is skipped without ending the search.
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
        std::error_code KindError;
        if (It->is_regular_file(KindError) && springlobby::LowerText(It->path().extension().string()) == ".smf")
            return It->path().string();
    }
    return {};
}

} // namespace

// [SECTION] Rules (scores, hash, choice, key, water, projection)

int MapViewerNameScore(const springlobby::LocalMap& Map, const std::string& BattleMapName)
{
    // The score ranks how directly a name was matched: 1000 for the map's name or the archive's
    // stem, 950 for the full archive name, then 900 and 850 for the same tests with the trailing
    // version stripped. Zero means no match and keeps the map off the candidate list.
    const std::string Requested = springlobby::NormalizeLobbyIdentity(BattleMapName);
    if (Requested.empty())
        return 0;
    const std::string Name = springlobby::NormalizeLobbyIdentity(Map.name);
    const std::string Archive = springlobby::NormalizeLobbyIdentity(Map.archiveName);
    const std::string Stem = springlobby::NormalizeLobbyIdentity(MapViewerStem(Map.archiveName));
    if (Name == Requested || Stem == Requested)
        return 1000;
    if (Archive == Requested)
        return 950;
    // Reached only when the exact tests failed. If stripping changes nothing, those tests have
    // already answered and the result is 0.
    const std::string Stripped =
        springlobby::NormalizeLobbyIdentity(springlobby::StripTrailingDotZeroVersion(BattleMapName));
    // An empty key never matches: a name of only ".0" must not find every unnamed map.
    if (Stripped == Requested || Stripped.empty())
        return 0;
    if (Name == Stripped || Stem == Stripped)
        return 900;
    if (Archive == Stripped)
        return 850;
    return 0;
}

// Base 0 accepts decimal, "0x" hex and leading-zero octal, so "0x10" reads as 16 and "010" as 8.
// "-1" takes the signed path and becomes 4294967295, equal to the unsigned spelling of the same 32
// bits. Empty text or trailing characters give nullopt.
std::optional<std::uint32_t> ParseMapViewerHash(std::string_view Text)
{
    const std::string Hash = springlobby::TrimCopy(Text);
    if (Hash.empty())
        return std::nullopt;
    const char* Begin = Hash.c_str();
    const char* const End = Begin + Hash.size();
    char* Stop = nullptr;
    // strtoull would take "-1" as its two's complement; signs belong to the signed reading.
    if (Hash[0] != '-' && Hash[0] != '+') {
        // strtoull reports overflow through errno and never clears it, so a stale value from an
        // earlier call would make a good number look out of range.
        errno = 0;
        const unsigned long long Value = std::strtoull(Begin, &Stop, 0);
        if (errno == 0 && Stop == End && Value <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(Value);
    }
    errno = 0;
    const long long Signed = std::strtoll(Begin, &Stop, 0);
    if (errno == 0 && Stop == End && Stop != Begin)
        return static_cast<std::uint32_t>(static_cast<unsigned long long>(Signed) & 0xFFFFFFFFull);
    return std::nullopt;
}

// Names make the shortlist, the battle's hash separates several candidates, and a fixed order
// picks the winner. With a single candidate the hash is not consulted, so bHashMatches stays false
// for it, and the log in EnsureMapViewer then says "no" without a mismatch having been found.
MapViewerChoice ChooseMapViewerArchive(const springlobby::BattleInfo& Battle,
                                       const springlobby::LocalContentDatabase& Content,
                                       const springlobby::Settings& Settings)
{
    std::vector<MapViewerCandidate> Candidates;
    for (const springlobby::LocalMap& Map : Content.Maps)
        if (const int Score = MapViewerNameScore(Map, Battle.MapName); Score > 0)
            Candidates.push_back({&Map, Score, false});

    // Names alone cannot tell two versions of one map apart; the battle's hash can.
    const std::string WantedHash = springlobby::TrimCopy(Battle.MapHash);
    if (!WantedHash.empty() && Candidates.size() >= 2) {
        const std::optional<std::uint32_t> Requested = ParseMapViewerHash(WantedHash);
        // A hash that does not read as a number leaves Bridge null, so unitsync is not asked and
        // only the text comparison below can match.
        UnitsyncSidePictureReader* Bridge = Requested ? UnitsyncReader() : nullptr;
        if (Bridge && Bridge->Load(Settings, Content))
            for (MapViewerCandidate& Candidate : Candidates)
                Candidate.HashMatches = Bridge->MapChecksumMatches(*Candidate.Map, Battle.MapName, *Requested);
        // The scan's checksum is unsigned decimal, the server's hash may be signed: compared
        // as 32-bit values when both read as numbers, else as text.
        const std::string WantedLower = springlobby::LowerText(WantedHash);
        // This pass only adds matches: a candidate the bridge confirmed is left alone, and one
        // without a scanned checksum stays unmatched. For example a server hash of "-1" matches a
        // scanned "4294967295", though the texts differ.
        for (MapViewerCandidate& Candidate : Candidates) {
            const std::string Scanned = springlobby::TrimCopy(Candidate.Map->checksum);
            if (Candidate.HashMatches || Scanned.empty())
                continue;
            const std::optional<std::uint32_t> ScannedValue = ParseMapViewerHash(Scanned);
            Candidate.HashMatches = Requested && ScannedValue ? *ScannedValue == *Requested
                                                              : springlobby::LowerText(Scanned) == WantedLower;
        }
    }

    // Hash match outranks score, and score outranks identity: a candidate at 850 with the right
    // hash beats one at 1000 without it. The smaller identity settles a full tie, so the pick does
    // not hang on the order of the scanned maps. Candidates must not grow from here on, as Best
    // points into it.
    const MapViewerCandidate* Best = nullptr;
    std::string BestIdentity;
    for (const MapViewerCandidate& Candidate : Candidates) {
        const std::string Identity = LocalMapIdentity(*Candidate.Map);
        bool bBetter = true;
        if (Best && Candidate.HashMatches != Best->HashMatches)
            bBetter = Candidate.HashMatches;
        else if (Best && Candidate.Score != Best->Score)
            bBetter = Candidate.Score > Best->Score;
        else if (Best)
            bBetter = Identity < BestIdentity;
        if (bBetter) {
            Best = &Candidate;
            BestIdentity = Identity;
        }
    }
    MapViewerChoice Choice;
    if (Best) {
        Choice.bFound = true;
        // Copied because the view keeps the choice across frames, while Best leads into the
        // content database's own list.
        Choice.Map = *Best->Map;
        Choice.Score = Best->Score;
        Choice.bHashMatches = Best->HashMatches;
    }
    return Choice;
}

// Both the key and MapViewerWaterLevel read the option through here, so they see the same trimmed
// text.
std::string MapViewerWaterLevelText(const springlobby::BattleInfo& Battle)
{
    return springlobby::TrimCopy(springlobby::FindScriptTagValue(
        Battle, {"game/mapoptions/waterlevel", "game/mapoptions/water_level", "game/modoptions/waterlevel",
                 "game/options/waterlevel", "game/waterlevel"}));
}

// Identifies one prepared map; EnsureMapViewer compares it on each call. A change in any part,
// even the water text alone, gives a new key and so a full reload. A map named Foo with hash 7, no
// water option and no local archive gives "Foo|7|waterlevel=|local=missing".
std::string BuildMapViewerKey(const springlobby::BattleInfo& Battle, const MapViewerChoice& Choice)
{
    return Battle.MapName + "|" + Battle.MapHash + "|waterlevel=" + MapViewerWaterLevelText(Battle)
         + "|local=" + (Choice.bFound ? LocalMapIdentity(Choice.Map) : std::string("missing"));
}

float MapViewerWaterLevel(const springlobby::BattleInfo& Battle, const SpringMapLoader& Map)
{
    // Tempest v3 floods by its own option; the option means nothing to other maps.
    const std::string Option = MapViewerWaterLevelText(Battle);
    if (springlobby::NormalizeLobbyIdentity(Battle.MapName).find("tempestv3") == std::string::npos || Option.empty())
        return 0.0f;
    // Text that is not a number counts as 0 and so ends at 95, like any value other than 1 and 2.
    // The reset after a failed parse keeps a partly written result from choosing the level.
    int Choice = 0;
    if (!springlobby::ParseLobbyInt(Option, Choice))
        Choice = 0;
    // One unit below the lowest ground, so the water plane lies under the whole terrain.
    if (Choice == 1)
        return Map.GetMinHeight() - 1.0f;
    return Choice == 2 ? 145.0f : 95.0f;
}

// Built by SceneCamera so that the immediate batch gets the same projection as the terrain when
// both are given the same arguments.
std::array<float, 16> MapViewerPerspective(double FovYDeg, double Aspect, double NearClip, double FarClip)
{
    SceneCamera Camera;
    Camera.SetPerspective(FovYDeg, Aspect, NearClip, FarClip);
    std::array<float, 16> Matrix{};
    std::copy(Camera.Projection(), Camera.Projection() + 16, Matrix.begin());
    return Matrix;
}

// Half the diagonal of the map's bounding box. With 75 by 100 squares of size 8 the sides are 600
// and 800, and a flat map, its height raised to 1, has a radius of about 500. Camera distances,
// zoom limits and the far plane scale with it.
double MapViewerMapRadius(const SpringMapLoader& Map)
{
    const double Width = double(Map.GetMapSquaresX()) * Map.GetSquareSize();
    const double Length = double(Map.GetMapSquaresY()) * Map.GetSquareSize();
    const double Height = std::max(double(Map.GetMaxHeight()) - Map.GetMinHeight(), 1.0);
    return 0.5 * std::sqrt(Width * Width + Length * Length + Height * Height);
}

// [SECTION] Preparation (EnsureMapViewer, the job and its main-thread completion)

bool SpringLobbyView::EnsureMapViewer(const springlobby::BattleInfo& Battle)
{
    // Returns true only when the terrain for the current key is loaded and has indices. Otherwise
    // it returns false and, given a window, leaves the reason in MapViewerError. It is made for
    // repeated calls: the ready, loading and failed cases below each stop it from starting the
    // same work again.
    if (!Window)
        return false;
    // The choice mounts every candidate in unitsync: once per map name, hash and scan.
    if (!MapViewerChoiceValid || MapViewerChoiceMapName != Battle.MapName || MapViewerChoiceMapHash != Battle.MapHash
        || MapViewerChoiceScanGeneration != Window->LocalScanGeneration) {
        MapViewerChosen = ChooseMapViewerArchive(Battle, Window->ContentDb, Window->Settings);
        MapViewerChoiceMapName = Battle.MapName;
        MapViewerChoiceMapHash = Battle.MapHash;
        MapViewerChoiceScanGeneration = Window->LocalScanGeneration;
        MapViewerChoiceValid = true;
    }
    // Built anew on each call because the water option can change while the cached choice stays
    // valid.
    const std::string Key = BuildMapViewerKey(Battle, MapViewerChosen);

    if (Key == MapViewerKey && MapViewer.IsLoaded() && MapViewer.GetIndexCount() > 0)
        return true;
    // A job for this key is already on its way; going on would cancel its result and queue another
    // one on each call.
    if (MapViewerLoading && Key == MapViewerLoadingKey) {
        MapViewerError = "map viewer loading...";
        return false;
    }
    // A failure is remembered for its key and scan generation together. The same map is not
    // retried until a new local scan, which may have brought a usable archive.
    const bool bFailedBefore = !MapViewerFailedKey.empty() && Key == MapViewerFailedKey
                            && MapViewerFailedScanGeneration == Window->LocalScanGeneration;
    if (!bFailedBefore) {
        MapViewerFailedKey.clear();
        MapViewerFailedError.clear();
    }

    // From here the loaded terrain belongs to another key, so it is released before anything else
    // is decided.
    MapViewer.Destroy();
    MapViewerKey.clear();
    MapViewerError.clear();
    MapViewerLoading = false;
    // Clearing the loading key also disowns a job still running for another map: its callback
    // finds a different key and drops the result.
    MapViewerLoadingKey.clear();

    if (bFailedBefore) {
        MapViewerError = MapViewerFailedError;
        return false;
    }
    if (!MapViewerChosen.bFound) {
        MapViewerError = "map viewer unavailable: local map not found";
        // Logged once per key, since this branch is reached again on each call while the map is
        // missing. Finding a map clears the remembered key, so a later loss is logged again.
        if (p && MapViewerMissingLoggedKey != Key) {
            Core::Info("[Vantrel] map viewer: no local archive for '%s'\n", Battle.MapName.c_str());
            MapViewerMissingLoggedKey = Key;
        }
        return false;
    }
    MapViewerMissingLoggedKey.clear();
    // No failed key is recorded on this path, so a later call tries again once the job system
    // runs.
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (!Jobs || !Jobs->IsRunning()) {
        // Never on the main thread: an archive takes seconds to unpack and decimate.
        MapViewerError = "map viewer unavailable: background job system is not running";
        return false;
    }

    // Taken as a copy for the job, which runs on another thread while the main thread may replace
    // MapViewerChosen.
    const std::string ArchivePath = MapViewerChosen.Map.path.string();
    Core::Info("[Vantrel] map viewer: selected '%s' score=%d hash-match=%s for '%s'\n", ArchivePath.c_str(),
               MapViewerChosen.Score, MapViewerChosen.bHashMatches ? "yes" : "no", Battle.MapName.c_str());
    // The key alone cannot tell two requests for the same map apart. If the battle goes from map A
    // to B and back to A, the first A job carries an older serial and its result is ignored.
    const std::uint64_t Serial = ++MapViewerRequestSerial;
    MapViewerLoading = true;
    MapViewerLoadingKey = Key;
    MapViewerError = "map viewer loading...";

    SpringLobbyView* View = this;
    // The job can outlive the view. The worker merely carries the View pointer; it is used in the
    // main-thread callback, after the token has shown that the view still exists.
    const std::weak_ptr<bool> Token = MapViewerLifetimeToken;
    const bool bQueued = Jobs->Enqueue(
        [View, Jobs, Token, Serial, Key, ArchivePath] {
            // An empty Error means success so far; each later step runs only while it is empty, so
            // the first failure is the one reported.
            std::string Error, MapFile;
            std::error_code KindError;
            // An unpacked map folder is searched in place; everything else goes through
            // extraction. If the type cannot be read, is_directory returns false and extraction
            // gets to report the problem.
            if (fs::is_directory(ArchivePath, KindError)) {
                MapFile = MapViewerFindSmfInFolder(ArchivePath);
            } else {
                std::string ExtractError;
                if (!ExtractSpringMapArchive(ArchivePath, MapFile, ExtractError))
                    Error = "map viewer unavailable: " + ExtractError;
            }
            // Catches a folder without an SMF file, which leaves MapFile empty without setting an
            // error.
            if (Error.empty() && MapFile.empty())
                Error = "map viewer unavailable: archive contains no SMF";
            // Shared, so the main-thread callback stays cheap to copy.
            auto Prepared = std::make_shared<SpringMapRenderer::PreparedMap>();
            if (Error.empty()) {
                *Prepared = SpringMapRenderer::PrepareMap(MapFile, true);
                if (!Prepared->Error.empty())
                    Error = "map viewer unavailable: " + Prepared->Error;
            }
            // View state is changed only on the main thread, so the worker hands over its results
            // and touches no member itself. The callback is posted on failure too; otherwise the
            // view would stay in its loading state.
            Jobs->EnqueueMainThread([View, Token, Serial, Key, Error, Prepared] {
                const std::shared_ptr<bool> Alive = Token.lock();
                if (!Alive || !*Alive)
                    return;
                // Both tests are needed: the serial rejects a job replaced by a newer request, the
                // key rejects one whose loading state was cleared without a new request.
                if (Serial != View->MapViewerRequestSerial || Key != View->MapViewerLoadingKey)
                    return;
                View->CompleteMapViewerPreparation(Key, Error, std::move(*Prepared));
            });
        },
        "vantrel map prepare");
    // Undoes the loading state set above, which would otherwise wait for a callback that never
    // comes. As no failed key is stored, the next call may queue again.
    if (!bQueued) {
        MapViewerLoading = false;
        MapViewerLoadingKey.clear();
        MapViewerError = "map viewer unavailable: background job queue rejected the request";
        InvalidateMapViewer(RenderDamageReason::Animation);
    }
    // False even when the job was queued: the terrain becomes available to a later call, after the
    // callback has loaded it.
    return false;
}

void SpringLobbyView::CompleteMapViewerPreparation(const std::string& Key, const std::string& Error,
                                                   SpringMapRenderer::PreparedMap&& Prepared)
{
    // Cleared before the outcome is known, as success and both kinds of failure end the loading
    // state.
    MapViewerLoadingKey.clear();
    MapViewerLoading = false;
    if (Error.empty()) {
        MapViewer.Destroy();
        if (MapViewer.LoadPrepared(std::move(Prepared))) {
            MapViewerKey = Key;
            MapViewerError.clear();
            // Must follow a successful LoadPrepared: the reset reads the new map's size and
            // heights and does nothing while no map is loaded.
            ResetMapViewerCamera();
            Core::Info("[Vantrel] map viewer: loaded '%s'\n", Key.c_str());
            InvalidateMapViewer(RenderDamageReason::Animation);
            return;
        }
        MapViewerError = "map viewer unavailable: " + MapViewer.GetLastError();
    } else {
        MapViewerError = Error;
    }
    // Failed preparation and failed upload both arrive here. Storing key, text and scan generation
    // lets EnsureMapViewer repeat the message instead of starting the job over.
    MapViewerFailedKey = Key;
    MapViewerFailedError = MapViewerError;
    MapViewerFailedScanGeneration = Window ? Window->LocalScanGeneration : 0;
    Core::Info("[Vantrel] %s\n", MapViewerError.c_str());
    InvalidateMapViewer(RenderDamageReason::Animation);
}

// [SECTION] Camera and drawing (ResetMapViewerCamera, RenderMapViewer, SetPerspective)

void SpringLobbyView::ResetMapViewerCamera()
{
    if (!MapViewer.IsLoaded() || MapViewer.GetIndexCount() <= 0)
        return;
    const SpringMapLoader& Map = MapViewer.GetMap();
    const double Radius = MapViewerMapRadius(Map);
    MapViewerPanX = 0.0;
    MapViewerPanZ = 0.0;
    // The orbit centre at the middle of the terrain's heights: the view translates by minus
    // the pan point and the mesh stands at the map's real heights.
    MapViewerPanY = 0.5 * (double(Map.GetMaxHeight()) + Map.GetMinHeight());
    // The limits follow the map's radius, with floors for tiny maps. A radius of 5000 gives a
    // distance of 7750, a minimum of 200, a maximum of 46500 (six times the distance, above 8 *
    // 5000) and a zoom step of 400. A radius of 10 falls to the floors: 32, 8, 192 and 16.
    MapViewerDistance = std::max(1.55 * Radius, 32.0);
    MapViewerMinDistance = std::max(0.04 * Radius, 8.0);
    MapViewerYawDeg = 35.0;
    MapViewerPitchDeg = 52.0;
    MapViewerMaxDistance = std::max(8.0 * Radius, 6.0 * std::max(1.55 * Radius, 32.0));
    MapViewerZoomStep = std::max(0.08 * Radius, 16.0);
}

void SpringLobbyView::SetPerspective(double FovYDeg, double Aspect, double NearClip, double FarClip) const
{
    GetImmBatch().SetProjection(MapViewerPerspective(FovYDeg, Aspect, NearClip, FarClip).data());
}

void SpringLobbyView::RenderMapViewer(double x1, double yTop, double x2, double yBottom,
                                      const springlobby::BattleInfo& Battle)
{
    if (!p || !p->pCoreSDL || !MapViewer.IsLoaded() || MapViewer.GetIndexCount() <= 0)
        return;
    // The rectangle is in normalized device coordinates, -1 to 1 with y upwards, so yTop is the
    // larger value.
    x1 = std::clamp(x1, -1.0, 1.0), x2 = std::clamp(x2, -1.0, 1.0);
    yTop = std::clamp(yTop, -1.0, 1.0), yBottom = std::clamp(yBottom, -1.0, 1.0);
    // Written as negations so that a NaN edge, for which ">" is false, is turned away along with
    // an empty rectangle.
    if (!(x2 > x1) || !(yTop > yBottom))
        return;
    if (p->pTarvik && pParentGLWindow) {
        const bool bEngaged = bHasFocus || bHasMouseOver || MapViewerDragging || MapViewerPanning
                           || pParentGLWindow->bHasFocus;
        // Leaves before the flush and the state changes below, so a covered preview costs no
        // drawing and needs no restore.
        if (p->pTarvik->IsScreenRectOccludedByWindowsAbove(pParentGLWindow->WindowID, x1, yTop, x2, yBottom,
                                                           bEngaged || pParentGLWindow->bMoving))
            return;
    }

    const int W = std::max(1, p->pCoreSDL->Width), H = std::max(1, p->pCoreSDL->Height);
    // Left and bottom round down, right and top round up, so partly covered pixels belong to the
    // viewport. At W = 1920, x1 = -0.5 gives 480 and x2 = 0.5 gives 1440.
    const int Left = std::clamp(int(std::floor((x1 + 1.0) / 2.0 * W)), 0, W);
    const int Right = std::clamp(int(std::ceil((x2 + 1.0) / 2.0 * W)), 0, W);
    const int Bottom = std::clamp(int(std::floor((yBottom + 1.0) / 2.0 * H)), 0, H);
    const int Top = std::clamp(int(std::ceil((yTop + 1.0) / 2.0 * H)), 0, H);
    // At least one pixel each way, which keeps the aspect ratio's division away from zero.
    const int Width = std::max(Right - Left, 1), Height = std::max(Top - Bottom, 1);

    // What the 2D renderer batched so far lies under the preview and must reach the screen first.
    if (p->pRend)
        p->pRend->flushFrame();
    tarvik::render::GLStateGuard Guard;
    // Pairs with Restore at the end; a return added in between must not skip that call or the
    // matrix pops before it.
    Guard.Save();
    glViewport(Left, Bottom, Width, Height);
    // glClear ignores the viewport but obeys the scissor box; without it the clear would wipe the
    // whole window instead of the preview.
    glScissor(Left, Bottom, Width, Height);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0.025f, 0.03f, 0.04f, 1.0f);
    glClearDepth(1.0);
    // Whatever depth rule the pass before left: the clear and the terrain need writes and LESS.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    ImmediateBatch& Batch = GetImmBatch();
    Batch.PushMatrix();
    // The near plane moves out with the camera, as a larger near value leaves more depth precision
    // for distant terrain: a distance of 7750 gives 155.
    const double NearClip = std::clamp(0.02 * MapViewerDistance, 4.0, 256.0);
    // Two points of the map's box are at most two radii apart, so while the pan point lies within
    // it, 2.2 radii beyond the orbit distance reaches the farthest corner. The second term keeps
    // the far plane at least 1024 past the near one.
    const double FarClip =
        std::max(2.2 * MapViewerMapRadius(MapViewer.GetMap()) + MapViewerDistance, 1024.0 + NearClip);
    const double Aspect = double(Width) / double(Height);
    SetPerspective(40.0, Aspect, NearClip, FarClip);

    // T(0, 0, -distance) . Rx(pitch) . Ry(yaw) . T(-pan): the camera orbits the pan point.
    SceneCamera Camera;
    // Must use the same four values as SetPerspective above, or overlays drawn through the batch
    // would not line up with the terrain.
    Camera.SetPerspective(40.0, Aspect, NearClip, FarClip);
    Camera.SetOrbitView(0.0, 0.0, MapViewerDistance, MapViewerPitchDeg, MapViewerYawDeg,
                        Vec3D{MapViewerPanX, MapViewerPanY, MapViewerPanZ});
    MapViewer.SetCameraMatrices(Camera.Projection(), Camera.View());
    Batch.PushMatrix();
    Batch.LoadIdentity();

    // Set before Render, which draws with it, and refreshed on each draw from the battle's current
    // option.
    MapViewer.WaterLevel = MapViewerWaterLevel(Battle, MapViewer.GetMap());
    MapViewer.Render(false);

    // Without a window the list stays empty. The boxes come after the terrain so that they are
    // drawn over a finished map.
    std::vector<SpringMapRenderer::StartBoxOverlay> Boxes;
    if (Window)
        for (const SpringLobbyWindow::StartBox& Box : Window->StartBoxes)
            Boxes.push_back({Box.AllyTeam, Box.Left, Box.Top, Box.Right, Box.Bottom});
    MapViewer.RenderStartBoxes(Boxes, MapViewerHover, MapViewerDistance);

    // Two pops for the two pushes above; an unbalanced stack would shift what the batch draws
    // afterwards.
    Batch.PopMatrix();
    Batch.PopMatrix();
    Guard.Restore();
}
