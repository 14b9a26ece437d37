// One turn of the asset library's update: takes over the workers' results and advances the
// timers in a fixed order.
#include "asset_library_app.h"

#include "asset_delete_dialog.h"

#include <algorithm>
#include <string>

#include <GL/gl.h>

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

// Returns true when something on screen may have changed, so the caller knows whether to draw. It
// needs the GL context current, since models are uploaded in step 3.
bool AssetLibraryApp::Update(std::uint64_t now)
{
    // 1. Models decoded on the pre-load workers.
    bool changed = DrainModelCpuPreloadResults();

    // 2. A deletion whose overlay has reached the screen.
    if (deleteProcessingPresentation.BeginIfReady(true)) {
        RunQueuedDelete();
        deleteProcessingPresentation.Finish();
        changed = true;
    }

    // 3. The blocking half of model loading, once its overlay was presented.
    const bool rebuildOnly = modelLoadingPresentation.Stage() == AssetModelLoadingStage::RebuildViewports;
    // A bare rebuild may start as soon as the overlay permits; a real load also waits for the
    // selected group's pre-load. The stage was read beforehand, so the branch below follows what
    // was requested.
    if (modelLoadingPresentation.BeginIfReady(rebuildOnly || SelectedGroupCpuPreloadReady())) {
        if (rebuildOnly) {
            RebuildAdditionalViewportModels();
            PrepareVisibleModelGpuMeshes();
            // Blocks until the uploads are complete, so the overlay does not end while the GPU
            // still works on them.
            glFinish();
            status = TiledStatus();
        } else {
            LoadSelectedModel();
            if (restoreSessionViewAfterModelLoad) {
                // Cleared before the call, so later loads do not bring the session's view back
                // again.
                restoreSessionViewAfterModelLoad = false;
                RestoreSessionView();
            }
        }
        modelLoadingPresentation.Finish();
        // A load that ended without a model will present nothing to start the timer, so the
        // interval starts here and the cycle can move on.
        if (cinemaTimerAwaitingPresentedModel && !model.IsLoaded()) {
            cinemaCycle.StartPresentationInterval(now);
            cinemaTimerAwaitingPresentedModel = false;
        }
        changed = true;
    }

    // 4. Deleted placeholders flash.
    const bool flashRed =
        (primaryViewportDeleted || AnyViewportShowsDeletedPlaceholder()) && AssetDeletedPlaceholderUsesRed(now);
    if (flashRed != deletedPlaceholderFlashRed) {
        deletedPlaceholderFlashRed = flashRed;
        changed = true;
    }

    // 5. A paused benchmark tries again after its probe delay.
    if (benchmarkSettings.enabled && benchmarkWorkloadPaused && nextBenchmarkResumeProbeTicks != 0 &&
        now >= nextBenchmarkResumeProbeTicks) {
        benchmarkResumeProbeRequested = true;
        changed = true;
    }

    // 6, 7. Held minus and plus buttons.
    if (const int steps = fpsLimitButtonRepeater.Consume(now)) {
        // Signed 64-bit arithmetic keeps a negative step from wrapping: a limit of 2 with -5 steps
        // gives -3, not a huge unsigned number.
        SetFpsLimit(static_cast<std::int64_t>(benchmarkSettings.targetFps) + steps);
        changed = true;
    }
    if (const int steps = cinemaIntervalButtonRepeater.Consume(now)) {
        SetCinemaInterval(static_cast<std::int64_t>(cinemaCycle.IntervalSeconds()) + 5 * steps);
        changed = true;
    }

    // 8. The folder chooser's choice and a finished scan, never under a modal dialog.
    const bool dialogUp = ModalDialogVisible() || DeleteProcessingActive();
    if (!dialogUp) {
        ConsumeFolderDialogResult();
        // The dialogs are tested again because consuming the folder choice can change them. The
        // exchange comes last, so a blocked turn leaves the flag set and the result waits.
        if (!ModalDialogVisible() && !DeleteProcessingActive() && scanResultReady.exchange(false)) {
            // With a rescan pending the finished result is already outdated: its worker is joined
            // and a new scan started instead of applying it.
            if (rescanPending) {
                JoinScanWorker();
                rescanPending = false;
                Rescan();
            } else {
                ApplyCompletedScan();
                ReportAppliedPathAfterScan();
            }
            changed = true;
        }
    }

    // 9.
    const float deltaSeconds = std::min(0.1f, static_cast<float>(now - std::min(now, lastTicks)) / 1000.0f);
    lastTicks = now;

    // 10. Cinema advance.
    if (!deletePending && !ModalDialogVisible() && !DeleteProcessingActive() && cinemaCycle.ConsumeDue(now) &&
        !filteredIndices.empty()) {
        // Dialogs are tested before ConsumeDue, so a due step is not used up behind one. An empty
        // list is tested after it and does use the step up.
        SelectRelative(static_cast<int>(AssetCinemaCycle::SelectionAdvance(viewportCount)),
                       AssetModelLoadingStage::UploadCpuPreloadToGpu);
        changed = true;
    }

    // 11. Auto-rotation.
    if (!orbiting && model.IsLoaded()) {
        constexpr float kRadiansPerSecond = 0.25f;
        const bool benchmarkRunning = benchmarkSettings.enabled && !benchmarkWorkloadPaused;
        if (!benchmarkRunning && autoRotate) {
            yaw += kRadiansPerSecond * deltaSeconds;
            changed = true;
        } else if (benchmarkRunning && benchmarkSettings.autoRotate) {
            benchmarkRotation += kRadiansPerSecond * deltaSeconds;
            // Culling and automatic LOD depend on how the formation is turned, so their groups
            // must be worked out again after a rotation.
            if (benchmarkSettings.frustumCulling || benchmarkSettings.lod == AssetLODLevel::Auto)
                MarkAllBenchmarkGroupsDirty();
            changed = true;
        }
    }

    // 12. Finished LOD jobs; only the selected record's report matters.
    for (AssetLODGenerationReport& report : lodGenerator->Poll()) {
        if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
            continue;
        AssetRecord& record = index.RecordsMutable()[static_cast<std::size_t>(selectedIndex)];
        // The selection may have moved on while the job ran; a report for another model is dropped
        // here.
        if (record.path != report.assetPath)
            continue;
        record.lod.generating = false;
        // The generator has spoken on this model: its levels may be read again.
        lodLevelsMissing = 0;
        if (report.success) {
            lodFailedCacheKey.clear();
            // Must come before hasLODManifest is read. A successful job can still end as "stale"
            // if the refresh finds no manifest.
            RefreshLODState();
            record.lod.cacheValid = hasLODManifest;
            record.lod.status = hasLODManifest ? "ready" : "stale";
            status = "LOD cache ready: " + record.name + " (" + std::to_string(report.elapsedMilliseconds) + " ms)";
            if (model.IsLoaded())
                ApplySelectedLOD();
        } else {
            record.lod.status = "failed";
            lodFailedCacheKey = report.cacheKey;
            status = "LOD generation failed for " + record.name + ": " + report.error;
        }
        changed = true;
    }

    // 13.
    if (CompletePendingDelete())
        changed = true;
    if (!benchmarkSettings.enabled)
        UpdateAutoLOD();

    // 14.
    if (window && ProcessThumbnail(true))
        changed = true;

    // 15. The countdown and the scan's counts, which move without input.
    if (TimedLookAt(now) != drawnTimedLook)
        changed = true;
    return changed;
}

// A snapshot of what moves with time alone. Update compares it with drawnTimedLook but does not
// store it, so a difference is reported again until the drawn look catches up.
AssetLibraryApp::TimedLook AssetLibraryApp::TimedLookAt(std::uint64_t now) const
{
    TimedLook look;
    look.cinemaOn = cinemaCycle.Enabled();
    look.cinemaPaused = cinemaCycle.PausedForLoading();
    const UiRect track = CinemaTrackRect();
    look.countdown = cinemaCycle.CountdownAt(now, track.x2 - track.x1);
    look.scanShown = scanInProgress.load() || scanResultReady.load();
    // Without a scan the counts keep their initial values, so leftover counters cannot cause a
    // redraw.
    if (look.scanShown) {
        look.scanEntries = scanEntriesScanned.load();
        look.scanFound = scanAssetsFound.load();
    }
    return look;
}

// Gives the tick of the next change without input, or 0 when none is expected.
std::uint64_t AssetLibraryApp::NextTimedChangeTicks(std::uint64_t now) const
{
    const UiRect track = CinemaTrackRect();
    std::uint64_t next = cinemaCycle.NextCountdownChange(now, track.x2 - track.x1);
    if (scanInProgress.load()) {
        // A limit of 60 gives now + 16. Above 1000 the division yields 0, which is raised to 1 so
        // the slot lies after now; a limit of 0 is divided as 1.
        const std::uint64_t slot = now + std::max<std::uint64_t>(1, 1000 / std::max(1u, benchmarkSettings.targetFps));
        // Zero means no countdown change, so it must not win the minimum.
        next = next == 0 ? slot : std::min(next, slot);
    }
    return next;
}

} // namespace tarvik::asset_library_app
