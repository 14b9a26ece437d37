// The benchmark's workload: level models from the LOD cache, the formation on a sphere, the
// grouping of instances by level with culling and counting, and the instanced drawing of the
// primary tile and of each additional tile.
//
// Cost: the per-instance pass runs only while a tile's groups are dirty; a frame without
// changes issues one instanced draw per level and drawable primitive, and the primary tile
// hands the renderer a new revision only when a level's membership changed.
//
// Sections, in order: [Level models], [Formation and framing], [Grouping and drawing],
// [Switching the mode]
#include "asset_library_app.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "asset_camera_fit.h"
#include "gfx/gpu_profiler.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// Both constants have to match the field of view of PerspectiveProjection; otherwise framing and
// level choice would work with a different picture size than the one drawn.
constexpr float kTanHalfFov = 0.37640f;        // tan 0.36: half the vertical field of view
// The height of the view at distance 1, by which ChooseLevel turns a world size into a share of
// the tile's height.
constexpr float kPixelsPerDiameter = 0.7528057f; // 2 tan 0.36
// LOD0 to LOD6. ReleaseLevelModels spells the same 7 in its parameter, so the two change together.
constexpr std::size_t kLevels = 7;

std::array<float, 3> Corner(const float (&bounds)[3])
{
    return {bounds[0], bounds[1], bounds[2]};
}

struct LevelCost
{
    std::uint64_t triangles = 0; // of one instance
    std::uint64_t draws = 0;     // drawable primitives
};

// A primitive without vertices or without indices issues no draw: five primitives, one of them
// with no indices, cost four draws per level. The draws do not grow with the number of instances,
// while the triangles do.
LevelCost CountLevelCost(const GLBImporter& level)
{
    LevelCost cost;
    cost.triangles = CountDrawnTriangles(level.GetPrimitives());
    for (const GLBPrimitive& primitive : level.GetPrimitives())
        if (!primitive.Vertices.empty() && !primitive.Indices.empty())
            ++cost.draws;
    return cost;
}

// The formation's turn about +Y.
BenchmarkMatrix FormationTurn(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Stored column by column: a quarter turn takes the point (1, 0, 0) to (0, 0, -1).
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// Takes the point's fourth coordinate as 1 and drops the result's, so it suits turns, scales and
// shifts but not a projection.
BenchmarkVec3 TransformPoint(const float* m, const BenchmarkVec3& p)
{
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

BenchmarkMatrix ViewProjection(const float* view, const float* projection)
{
    BenchmarkMatrix product;
    Multiply(product.data(), projection, view);
    return product;
}

// The level an instance is drawn at (forced, or from its size on screen falling back to the
// nearest finer level there is), -1 when none is available.
int ChooseLevel(int forced, const float* view, const BenchmarkVec3& world, float modelRadius, float tileHeight,
                AssetLODLevel previous, const std::array<bool, kLevels>& available)
{
    // A forced level has no fallback: if it is missing, the instance counts as unavailable and is
    // not drawn at a level the user did not ask for.
    if (forced >= 0)
        return available[static_cast<std::size_t>(forced)] ? forced : -1;
    // The depth in view space, from the third row of the view matrix. The camera looks along -Z,
    // so points in front of it are negative.
    const float z = view[2] * world[0] + view[6] * world[1] + view[10] * world[2] + view[14];
    // Projected diameter in pixels: a radius of 1 at depth 10 in a tile 720 high gives 2 / 7.528 *
    // 720, about 191. Points beside or behind the eye get 0, which also avoids dividing by zero.
    const float pixels = z < 0.0f ? modelRadius * 2.0f / (-z * kPixelsPerDiameter) * tileHeight : 0.0f;
    // Auto marks an instance without a level so far. The hysteresis needs a real level to start
    // from, so such an instance starts from LOD0.
    const AssetLODLevel from = previous == AssetLODLevel::Auto ? AssetLODLevel::LOD0 : previous;
    // Walks towards finer levels only: if level 4 is wanted and just 0 and 2 exist, the result is
    // 2. Quality never drops below the wanted one, at the price of more triangles.
    for (int level = AssetLODIndex(AssetLODAutoLevelForPixels(pixels, from, DefaultAssetLODProfile().hysteresis));
         level >= 0; --level)
        if (available[static_cast<std::size_t>(level)])
            return level;
    return -1;
}

// Level k of the asset's LOD cache on the source primitives, or null.
std::unique_ptr<GLBImporter> LevelModel(const std::filesystem::path& asset, int level,
                                        const std::vector<GLBPrimitive>& source)
{
    std::vector<GLBPrimitive> geometry;
    // A failure here or below gives null, and the callers then leave the level marked as
    // unavailable.
    if (!BuildLODLevelGeometry(asset, static_cast<AssetLODLevel>(level), source, geometry))
        return nullptr;
    auto model = std::make_unique<GLBImporter>();
    if (!model->SetBorrowedGeometry(geometry))
        return nullptr;
    return model;
}

float FitFormation(float radius)
{
    // The distance at which a sphere of this radius fits the half field of view, with a fifth
    // added as margin: a radius of 10 gives 12 / 0.3764, about 31.9.
    return 1.2f * radius / kTanHalfFov;
}

} // namespace

// Leaves every slot null. Clear runs before the object is destroyed, and pointers handed out by
// BenchmarkModelForLevel are invalid afterwards.
void ReleaseLevelModels(std::array<std::unique_ptr<GLBImporter>, 7>& levels)
{
    for (std::unique_ptr<GLBImporter>& level : levels) {
        if (level)
            level->Clear();
        level.reset();
    }
}

// ----
// [Level models]
// ----

void AssetLibraryApp::PrepareBenchmarkModels()
{
    // Emptied first, so each early return below leaves a consistent state with no level marked
    // that has no model.
    ClearBenchmarkModels();
    if (!model.IsLoaded() || sourceGeometry.empty())
        return;
    // Level 0 is the loaded model itself; benchmarkModels[0] stays null. SetBenchmarkEnabled
    // therefore applies LOD0 before calling this, or a coarser level would be counted and drawn as
    // the full one.
    benchmarkLODAvailable[0] = true;
    benchmarkModelRadius = ComputeBenchmarkBounds(Corner(model.BoundsMin), Corner(model.BoundsMax)).radius;
    const LevelCost full = CountLevelCost(model);
    // The costs of a level are counted once here, so BuildBenchmarkGroups can multiply them by the
    // group sizes without walking the primitives again.
    benchmarkTrianglesPerInstance[0] = full.triangles;
    benchmarkPrimitiveDraws[0] = full.draws;
    const AssetRecord* selected = SelectedAsset();
    if (!selected)
        return;
    // Level models borrow the source model's textures: they cost vertex and index memory only.
    for (int level = 1; level < static_cast<int>(kLevels); ++level) {
        // Each level is tried by itself, so a gap in the cache, such as a missing level 3, does
        // not hide the levels after it.
        std::unique_ptr<GLBImporter> levelModel = LevelModel(selected->path, level, sourceGeometry);
        if (!levelModel)
            continue;
        const std::size_t k = static_cast<std::size_t>(level);
        const LevelCost cost = CountLevelCost(*levelModel);
        benchmarkTrianglesPerInstance[k] = cost.triangles;
        benchmarkPrimitiveDraws[k] = cost.draws;
        benchmarkLODAvailable[k] = true;
        benchmarkModels[k] = std::move(levelModel);
    }
}

// Besides the level models this drops the scene and all counters, so RebuildBenchmarkScene has to
// run before anything can be drawn again.
void AssetLibraryApp::ClearBenchmarkModels()
{
    ReleaseLevelModels(benchmarkModels);
    for (std::size_t k = 0; k < kLevels; ++k) {
        benchmarkGroupMatrices[k].clear();
        benchmarkGroupInstanceIDs[k].clear();
        benchmarkGroupScratchInstanceIDs[k].clear();
    }
    benchmarkLODAvailable.fill(false);
    benchmarkTrianglesPerInstance.fill(0);
    benchmarkPrimitiveDraws.fill(0);
    benchmarkScene = BenchmarkSceneData{};
    // Counted up and not set back to 0, because a number used before could make the renderer take
    // old instance data for current.
    ++benchmarkGroupRevision;
    benchmarkGroupsDirty = true;
    benchmarkModelRadius = 0.0f;
    benchmarkVisibleInstances = benchmarkCulledInstances = benchmarkUnavailableInstances = 0;
    benchmarkSubmittedTriangles = benchmarkDrawCalls = 0;
    benchmarkAggregateVisibleInstances = benchmarkAggregateCulledInstances = 0;
    benchmarkAggregateUnavailableInstances = benchmarkAggregateSubmittedTriangles = benchmarkAggregateDrawCalls = 0;
}

// The one place that knows that level 0 lives in the main model and the others in benchmarkModels.
// Null means not loaded, not cached or out of range. The caller does not own the result.
const GLBImporter* AssetLibraryApp::BenchmarkModelForLevel(int level) const
{
    if (level == 0)
        return model.IsLoaded() ? &model : nullptr;
    if (level < 1 || level >= static_cast<int>(kLevels))
        return nullptr;
    return benchmarkModels[static_cast<std::size_t>(level)].get();
}

// The counterpart of PrepareBenchmarkModels for one further tile. It starts by emptying the entry,
// so a tile without a loaded model or with a stale record index ends with no level available.
void AssetLibraryApp::PrepareAdditionalViewportBenchmark(AdditionalViewportModel& entry)
{
    ReleaseLevelModels(entry.lodModels);
    entry.lodAvailable.fill(false);
    for (std::vector<float>& matrices : entry.groupMatrices)
        matrices.clear();
    ++entry.groupRevision;
    entry.groupsDirty = true;
    if (!entry.model || !entry.model->IsLoaded() || entry.recordIndex >= index.Records().size())
        return;
    entry.lodAvailable[0] = true;
    const std::filesystem::path& asset = index.Records()[entry.recordIndex].path;
    for (int level = 1; level < static_cast<int>(kLevels); ++level) {
        // The levels are built on the tile's own primitives, not on the primary model's, since the
        // tile may show another asset.
        if (std::unique_ptr<GLBImporter> levelModel = LevelModel(asset, level, entry.model->GetPrimitives())) {
            entry.lodAvailable[static_cast<std::size_t>(level)] = true;
            entry.lodModels[static_cast<std::size_t>(level)] = std::move(levelModel);
        }
    }
}

// ----
// [Formation and framing]
// ----

void AssetLibraryApp::RebuildBenchmarkScene()
{
    // An empty scene is a valid state: grouping and drawing return at once when there are no
    // instances.
    if (!model.IsLoaded()) {
        benchmarkScene = BenchmarkSceneData{};
        return;
    }
    // Places the instances from the current settings. Until this runs, changes to count or spacing
    // have no effect on what is drawn.
    benchmarkScene = BuildBenchmarkScene(Corner(model.BoundsMin), Corner(model.BoundsMax), benchmarkSettings);
    benchmarkGroupsDirty = true;
    lastBenchmarkStatsTextTicks = 0;
    benchmarkModelRadius = benchmarkScene.modelBounds.radius;
    ++benchmarkGroupRevision;
    for (std::size_t k = 0; k < kLevels; ++k) {
        benchmarkGroupMatrices[k].clear();
        // The ids must go as well as the matrices. After a change of spacing the same ids can fall
        // into the same level with new positions; BuildBenchmarkGroups would find the membership
        // unchanged and keep the old matrices.
        benchmarkGroupInstanceIDs[k].clear();
        benchmarkGroupScratchInstanceIDs[k].clear();
    }
    // Averages and the 1% low would otherwise mix frames of the old load with the new one.
    benchmarkHistory.Reset();
    benchmarkThroughputHistory.Reset();
    // Forgets when the last frame started, so the time spent rebuilding is not taken for a frame.
    lastBenchmarkFrameStarted = {};
    if (benchmarkSettings.enabled)
        RebuildAdditionalViewportBenchmarkScenes();
}

void AssetLibraryApp::RebuildAdditionalViewportBenchmarkScenes()
{
    if (!benchmarkSettings.enabled)
        return;
    for (AdditionalViewportModel& entry : additionalViewportModels) {
        if (!entry.model || !entry.model->IsLoaded())
            continue;
        // Level 0 is missing for a new entry and after the mode was switched off, so this prepares
        // the levels on first need and reuses them on later changes of count or spacing.
        if (!entry.lodAvailable[0])
            PrepareAdditionalViewportBenchmark(entry);
        entry.benchmarkScene =
            BuildBenchmarkScene(Corner(entry.model->BoundsMin), Corner(entry.model->BoundsMax), benchmarkSettings);
        for (std::vector<float>& matrices : entry.groupMatrices)
            matrices.clear();
        ++entry.groupRevision;
        entry.groupsDirty = true;
    }
}

// Applies changed counts or spacing in a fixed order: resume, rebuild, frame. Framing comes last
// because it reads the new formation's radius. With the mode off the settings are just kept, and
// SetBenchmarkEnabled builds from them later.
void AssetLibraryApp::CommitBenchmarkSceneSettings()
{
    if (!benchmarkSettings.enabled)
        return;
    if (benchmarkWorkloadPaused)
        ResumeBenchmarkWorkload();
    RebuildBenchmarkScene();
    FrameBenchmark();
}

// Aims at the origin, the formation's centre, and picks the distance from its size.
void AssetLibraryApp::FrameBenchmark()
{
    if (!benchmarkSettings.enabled || !model.IsLoaded())
        return;
    if (benchmarkWorkloadPaused)
        ResumeBenchmarkWorkload();
    std::fill(std::begin(target), std::end(target), 0.0f);
    yaw = 0.55f;
    pitch = 0.22f;
    // The formation radius reaches the outer instances' centres, so the model's radius is added to
    // include their far halves: 20 + 1 = 21 gives a distance of about 67. The floor of 0.1 keeps
    // the distance above zero for tiny models.
    const float r = std::max(0.1f, benchmarkScene.formationRadius + benchmarkModelRadius);
    modelExtent = 2.0f * r;
    distance = FitFormation(r);
    // The camera affects the groups only through culling and automatic levels. With a forced level
    // and no culling the same instances are drawn from everywhere, so the pass over them is
    // spared.
    if (benchmarkSettings.frustumCulling || benchmarkSettings.lod == AssetLODLevel::Auto)
        MarkAllBenchmarkGroupsDirty();
}

void AssetLibraryApp::ResetBenchmarkView()
{
    // Set before framing, so that groups rebuilt for the new view are tested at the new angle.
    benchmarkRotation = 0.0f;
    FrameBenchmark();
}

void AssetLibraryApp::ResumeBenchmarkWorkload()
{
    // Does nothing while the workload runs, so callers may call it freely and a status text is not
    // overwritten without a pause to end.
    if (!benchmarkWorkloadPaused)
        return;
    benchmarkWorkloadPaused = false;
    benchmarkPauseReason = BenchmarkPauseReason::NotPaused;
    benchmarkResumeProbeRequested = false;
    nextBenchmarkResumeProbeTicks = 0;
    // Undoes the interval that PauseBenchmarkWorkload set; waiting for the display would cap the
    // measured rate.
    SetSwapInterval(0);
    lastBenchmarkFrameStarted = {};
    status = "Benchmark workload resumed";
}

// ----
// [Grouping and drawing]
// ----

void AssetLibraryApp::BuildBenchmarkGroups(const float* view, const float* projection, const float* rootMatrix,
                                           float viewportHeight)
{
    // Grouping is skipped until something marks it dirty, so whatever changes the view, the turn
    // or the settings has to set the flag, or levels and culling go stale.
    if (!model.IsLoaded() || benchmarkScene.instances.empty() || !benchmarkGroupsDirty)
        return;
    const BenchmarkMatrix viewProjection = ViewProjection(view, projection);
    std::array<bool, kLevels> available{};
    for (std::size_t k = 0; k < kLevels; ++k)
        available[k] = BenchmarkModelForLevel(static_cast<int>(k)) != nullptr;
    // Cleared and not freed, so the lists keep their memory from one pass to the next.
    for (std::vector<std::uint32_t>& scratch : benchmarkGroupScratchInstanceIDs)
        scratch.clear();

    const int forced = AssetLODIndex(benchmarkSettings.lod);
    std::uint64_t visible = 0;
    std::uint64_t unavailable = 0;
    for (std::size_t i = 0; i < benchmarkScene.instances.size(); ++i) {
        BenchmarkInstance& instance = benchmarkScene.instances[i];
        // The formation's turn is applied for the tests only; the stored instance matrices stay
        // unturned.
        const BenchmarkVec3 world = TransformPoint(rootMatrix, instance.position);
        const int level =
            ChooseLevel(forced, view, world, benchmarkModelRadius, viewportHeight, instance.currentLod, available);
        if (level < 0) {
            ++unavailable;
            // Back to Auto, so the instance starts again from LOD0 once a level is available.
            instance.currentLod = AssetLODLevel::Auto;
            continue;
        }
        // Recorded before the culling test, so the hysteresis goes on for instances out of view
        // and they return at a fitting level.
        instance.currentLod = static_cast<AssetLODLevel>(level);
        if (benchmarkSettings.frustumCulling && !BenchmarkSphereVisible(viewProjection, world, benchmarkModelRadius))
            continue;
        ++visible;
        // Ids are added in rising order, which lets the comparison below test membership with a
        // plain ==.
        benchmarkGroupScratchInstanceIDs[static_cast<std::size_t>(level)].push_back(static_cast<std::uint32_t>(i));
    }
    benchmarkVisibleInstances = visible;
    benchmarkUnavailableInstances = unavailable;
    // The three counts add up to the total: of 1000 instances, 600 visible and 100 unavailable
    // leave 300 culled. No instance is counted twice, so the subtraction cannot fall below zero.
    benchmarkCulledInstances = benchmarkScene.instances.size() - visible - unavailable;

    benchmarkSubmittedTriangles = 0;
    benchmarkDrawCalls = 0;
    bool changed = false;
    for (std::size_t k = 0; k < kLevels; ++k) {
        std::vector<std::uint32_t>& scratch = benchmarkGroupScratchInstanceIDs[k];
        // Added before the test for unchanged levels, because the totals start from 0 and need the
        // unchanged ones too: 300 instances of 12000 triangles add 3.6 million.
        benchmarkSubmittedTriangles += benchmarkTrianglesPerInstance[k] * scratch.size();
        if (!scratch.empty())
            benchmarkDrawCalls += benchmarkPrimitiveDraws[k];
        // A level whose membership stayed keeps its matrices, and the renderer its buffer.
        if (scratch == benchmarkGroupInstanceIDs[k])
            continue;
        // The old list moves into the scratch and is cleared by the next pass, so nothing is
        // copied.
        benchmarkGroupInstanceIDs[k].swap(scratch);
        std::vector<float>& matrices = benchmarkGroupMatrices[k];
        // 16 floats for each instance, in the order of the ids.
        matrices.resize(16 * benchmarkGroupInstanceIDs[k].size());
        float* out = matrices.data();
        for (const std::uint32_t id : benchmarkGroupInstanceIDs[k])
            out = std::copy(benchmarkScene.instances[id].matrix.begin(), benchmarkScene.instances[id].matrix.end(), out);
        changed = true;
    }
    // Raised once, however many levels changed, and left alone if none did.
    if (changed)
        ++benchmarkGroupRevision;
    benchmarkGroupsDirty = false;
}

// Draws the primary tile in steps that build on each other: camera, groups tested with that same
// camera, then one instanced call for each filled level, and the grid last.
void AssetLibraryApp::RenderBenchmarkModel(const UiRect& viewport)
{
    if (!model.IsLoaded() || benchmarkScene.instances.empty())
        return;
    float eye[3];
    OrbitEye(eye, target, distance, yaw, pitch);
    float view[16];
    LookAt(view, eye, target);
    const float r = std::max(0.1f, benchmarkScene.formationRadius + benchmarkModelRadius);
    // Keeps a collapsed tile from dividing by zero in the aspect ratio.
    const float tileHeight = std::max(1.0f, viewport.y2 - viewport.y1);
    float projection[16];
    // Both planes scale with the formation. For r = 21 and a distance of 67 the near plane is
    // 0.021 and the far one max(109, 168) = 168; the distance term takes over when the user zooms
    // far out.
    PerspectiveProjection(projection, (viewport.x2 - viewport.x1) / tileHeight, std::max(0.01f, 0.001f * r),
                          std::max(distance + 2.0f * r, 8.0f * r));
    // The same turn goes to the grouping and to the draw as root matrix, so a rotating formation
    // needs no new instance matrices.
    const BenchmarkMatrix turn = FormationTurn(benchmarkRotation);
    if (benchmarkGroupsDirty)
        BuildBenchmarkGroups(view, projection, turn.data(), viewport.y2 - viewport.y1);

    ConfigurePreviewRenderer(eye);
    for (std::size_t k = 0; k < kLevels; ++k) {
        const std::vector<float>& matrices = benchmarkGroupMatrices[k];
        const GLBImporter* levelModel = BenchmarkModelForLevel(static_cast<int>(k));
        if (matrices.empty() || !levelModel)
            continue;
        modelRenderer.RenderWorldInstanced(*levelModel, turn.data(), matrices.data(), matrices.size() / 16,
                                           benchmarkGroupRevision, view, projection, 1.0f);
    }
    RenderGrid(view, projection, target, 2.0f * r, BenchmarkRenderedGround(benchmarkScene));
}

// The primary tile's counterpart for one further tile, with its own scene, groups and counters.
// The caller must pass an entry that has a model, since it is dereferenced at once.
void AssetLibraryApp::RenderAdditionalViewportBenchmark(AdditionalViewportModel& entry, const UiRect& tile)
{
    const GLBImporter& shown = *entry.model;
    // Covers a tile whose scene was not built by RebuildAdditionalViewportBenchmarkScenes.
    if (entry.benchmarkScene.instances.empty()) {
        entry.benchmarkScene = BuildBenchmarkScene(Corner(shown.BoundsMin), Corner(shown.BoundsMax), benchmarkSettings);
        entry.groupsDirty = true;
    }
    const BenchmarkSceneData& scene = entry.benchmarkScene;
    const float m = std::max(0.1f, scene.formationRadius + scene.modelBounds.radius);
    const float fit = FitFormation(m);
    const float primaryFit = FitFormation(std::max(0.1f, benchmarkScene.formationRadius + benchmarkModelRadius));
    // The tile follows the primary one's zoom relative to each formation's fitting distance, so
    // large and small models zoom alike. Without a primary tile or model there is no zoom to
    // follow and the plain fit is used.
    const float d = primaryViewportDeleted || !model.IsLoaded() ? fit : ApplyAssetViewportZoom(fit, primaryFit, distance);

    // Around the origin: panning the primary tile does not move the others.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float eye[3];
    OrbitEye(eye, origin, d, yaw, pitch);
    float view[16];
    LookAt(view, eye, origin);
    const float tileHeight = std::max(1.0f, tile.y2 - tile.y1);
    float projection[16];
    // The far plane follows the distance too, so a tile zoomed out with the primary one
    // keeps its formation.
    PerspectiveProjection(projection, (tile.x2 - tile.x1) / tileHeight, std::max(0.01f, 0.001f * m),
                          std::max(d + 2.0f * m, 8.0f * m));
    const BenchmarkMatrix turn = FormationTurn(benchmarkRotation);

    std::array<const GLBImporter*, kLevels> levels{};
    // As in BenchmarkModelForLevel, slot 0 is the shown model and lodModels holds the rest.
    for (std::size_t k = 0; k < kLevels; ++k)
        levels[k] = k == 0 ? (shown.IsLoaded() ? &shown : nullptr) : entry.lodModels[k].get();
    // Unlike BuildBenchmarkGroups, this does not compare memberships: each pass writes all
    // matrices anew and raises the revision.
    if (entry.groupsDirty) {
        for (std::vector<float>& matrices : entry.groupMatrices)
            matrices.clear();
        const BenchmarkMatrix viewProjection = ViewProjection(view, projection);
        const int forced = AssetLODIndex(benchmarkSettings.lod);
        const float radius = scene.modelBounds.radius;
        std::uint64_t visible = 0;
        std::uint64_t unavailable = 0;
        for (BenchmarkInstance& instance : entry.benchmarkScene.instances) {
            const BenchmarkVec3 world = TransformPoint(turn.data(), instance.position);
            const int level =
                ChooseLevel(forced, view, world, radius, tile.y2 - tile.y1, instance.currentLod, entry.lodAvailable);
            if (level < 0) {
                ++unavailable;
                continue;
            }
            instance.currentLod = static_cast<AssetLODLevel>(level);
            if (benchmarkSettings.frustumCulling && !BenchmarkSphereVisible(viewProjection, world, radius))
                continue;
            ++visible;
            std::vector<float>& matrices = entry.groupMatrices[static_cast<std::size_t>(level)];
            // Appended directly, so the group's size divided by 16 is its number of instances.
            matrices.insert(matrices.end(), instance.matrix.begin(), instance.matrix.end());
        }
        entry.visibleInstances = visible;
        entry.unavailableInstances = unavailable;
        entry.culledInstances = scene.instances.size() - visible - unavailable;
        entry.submittedTriangles = 0;
        entry.drawCalls = 0;
        for (std::size_t k = 0; k < kLevels; ++k) {
            if (entry.groupMatrices[k].empty() || !levels[k])
                continue;
            // A tile keeps no costs per level, so they are counted here, on dirty frames only.
            const LevelCost cost = CountLevelCost(*levels[k]);
            entry.submittedTriangles += cost.triangles * (entry.groupMatrices[k].size() / 16);
            entry.drawCalls += cost.draws;
        }
        ++entry.groupRevision;
        entry.groupsDirty = false;
    }

    ConfigurePreviewRenderer(eye);
    for (std::size_t k = 0; k < kLevels; ++k) {
        if (entry.groupMatrices[k].empty() || !levels[k])
            continue;
        modelRenderer.RenderWorldInstanced(*levels[k], turn.data(), entry.groupMatrices[k].data(),
                                           entry.groupMatrices[k].size() / 16, entry.groupRevision, view, projection,
                                           1.0f);
    }
    RenderGrid(view, projection, origin, 2.0f * m, BenchmarkRenderedGround(entry.benchmarkScene));
}

// ----
// [Switching the mode]
// ----

void AssetLibraryApp::SetBenchmarkEnabled(bool enabled)
{
    // A repeated switch on must stop here, or the benchmark's own camera would be saved over the
    // one to return to.
    if (enabled == benchmarkSettings.enabled)
        return;
    benchmarkSettings.enabled = enabled;
    benchmarkWorkloadPaused = false;
    benchmarkPauseReason = BenchmarkPauseReason::NotPaused;
    if (enabled) {
        cameraBeforeBenchmark.reset();
        if (model.IsLoaded()) {
            // Saved before FrameBenchmark overwrites these fields. The model's path goes with it,
            // so the camera is later restored only to the model it belongs to.
            PreviewCamera camera{yaw, pitch, distance, {target[0], target[1], target[2]}, modelExtent,
                                 inspectedModelPath};
            cameraBeforeBenchmark = camera;
        }
        if (model.IsLoaded())
            ApplyLODLevel(AssetLODLevel::LOD0);
        // The order is binding: preparing empties the scene, rebuilding fills it, and framing
        // reads its radius.
        PrepareBenchmarkModels();
        RebuildBenchmarkScene();
        benchmarkRotation = 0.0f;
        FrameBenchmark();
        // The tiles' models have to exist first, as the scene rebuild after it skips entries
        // without a loaded one.
        RebuildAdditionalViewportModels();
        RebuildAdditionalViewportBenchmarkScenes();
        SetSwapInterval(0);
        UpdateBenchmarkGPUProfiler(true);
        status = "Benchmark Mode enabled: " + std::to_string(benchmarkSettings.instanceCount) + " instances";
        lastBenchmarkStatsTextTicks = 0;
        // Starts the clock now, so the first sample line comes after a full second of measuring.
        lastBenchmarkLogTicks = sdl_compat::GetTicks();
        if (const AssetRecord* selected = SelectedAsset()) {
            std::cout << "Benchmark Mode enabled\nAsset: " << selected->name
                      << "\nInstances: " << benchmarkSettings.instanceCount
                      << "\nLOD: " << AssetLODLevelName(benchmarkSettings.lod)
                      << "\nTriangles/unit (source): " << selected->stats.triangles
                      << "\nFormation radius: " << benchmarkScene.formationRadius << '\n'
                      << std::flush;
        }
        // The search skips level 0, which needs no cache. One missing level among 1 to 6 is enough
        // for the note.
        if (std::find(benchmarkLODAvailable.begin() + 1, benchmarkLODAvailable.end(), false) !=
            benchmarkLODAvailable.end())
            status += " (some LOD caches unavailable)";
        return;
    }

    UpdateBenchmarkGPUProfiler(false);
    // Back to the interval that the finishBeforePresent setting asks for, whatever the workload
    // had set.
    SetSwapInterval(finishBeforePresent ? 1 : 0);
    for (std::vector<float>& matrices : benchmarkGroupMatrices)
        matrices.clear();
    benchmarkHistory.Reset();
    benchmarkThroughputHistory.Reset();
    lastBenchmarkFrameStarted = {};
    lastBenchmarkLogTicks = 0;
    lastBenchmarkStatsTextTicks = 0;
    // The formation's distance would leave every preview zoomed out to dots.
    if (model.IsLoaded()) {
        // If another model was loaded during the benchmark, the saved camera would not fit it, so
        // that model is framed afresh.
        if (cameraBeforeBenchmark && cameraBeforeBenchmark->modelPath == inspectedModelPath) {
            const PreviewCamera& camera = *cameraBeforeBenchmark;
            yaw = camera.yaw;
            pitch = camera.pitch;
            distance = camera.distance;
            std::copy(std::begin(camera.target), std::end(camera.target), target);
            modelExtent = camera.modelExtent;
        } else {
            FrameModel();
        }
        // Replaces the full level that switching on had applied with the selected one.
        ApplySelectedLOD();
    }
    cameraBeforeBenchmark.reset();
    for (AdditionalViewportModel& entry : additionalViewportModels) {
        ReleaseLevelModels(entry.lodModels);
        entry.benchmarkScene = BenchmarkSceneData{};
        for (std::vector<float>& matrices : entry.groupMatrices)
            matrices.clear();
        // With level 0 marked missing, the next switch on prepares the tile's levels again.
        entry.lodAvailable.fill(false);
        entry.groupsDirty = true;
    }
    RebuildAdditionalViewportModels();
    status = "Benchmark Mode disabled";
}

// The profiler, its timers and its counters are switched together, so none of them stays on
// outside the mode.
void AssetLibraryApp::UpdateBenchmarkGPUProfiler(bool enabled)
{
    GPUProfiler* profiler = GPUProfiler::Get();
    profiler->SetEnabled(enabled);
    profiler->SetTimersEnabled(enabled);
    profiler->SetCountersEnabled(enabled);
}

} // namespace tarvik::asset_library_app
