// The frame-rate limit control, the cinema interval control and cinema mode: two panels of
// the same design at the inspector's foot, and the cinema's pre-load of its next group.
//
// Sections, in order: [Frame-rate limit], [Cinema], [Drawing]
#include "asset_library_app.h"

#include <algorithm>
#include <cstdio>

#include "asset_library_app_layout.h"
#include "platform/sdl_compat_window.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// One control's rectangles within its panel.
struct ValueControl
{
    UiRect panel;
    UiRect minus;
    UiRect plus;
    UiRect track;

    // The offsets are fixed to the panel's top and right edges: two buttons of 34 by 28 pixels
    // with a 6 pixel gap, and below them a track 4 pixels high that stretches with the panel.
    explicit ValueControl(const UiRect& p)
        : panel(p),
          minus{p.x2 - 78.0f, p.y1 + 5.0f, p.x2 - 44.0f, p.y1 + 33.0f},
          plus{p.x2 - 38.0f, p.y1 + 5.0f, p.x2 - 4.0f, p.y1 + 33.0f},
          track{p.x1 + 12.0f, p.y1 + 48.0f, p.x2 - 12.0f, p.y1 + 52.0f}
    {
    }
    // Inverse of FractionAt within the track. For a track from 100 to 300, a fraction of 0.25 puts
    // the knob at 150, and 150 gives 0.25 back.
    float Knob(float fraction) const { return track.x1 + (track.x2 - track.x1) * fraction; }
    // The clamp lets a drag run past either end and stay at 0 or 1. The minimum of 1 avoids
    // dividing by zero or a negative width in a very narrow panel.
    float FractionAt(float x) const { return std::clamp((x - track.x1) / std::max(1.0f, track.x2 - track.x1), 0.0f, 1.0f); }
    // The slider grabs 4 pixels beside the track and 8 above and below it.
    bool InSliderBand(float x, float y) const
    {
        return track.x1 - 4.0f <= x && x <= track.x2 + 4.0f && panel.y1 + 40.0f <= y && y <= panel.y1 + 60.0f;
    }
};

// All four edges count as inside. The two panels share an edge, so a click exactly on it matches
// both and goes to whichever handler is asked first.
bool Inside(const UiRect& rect, float x, float y)
{
    return rect.x1 <= x && x <= rect.x2 && rect.y1 <= y && y <= rect.y2;
}

// Computed anew from the window size at each use, so drawing, clicks and drags agree after a
// resize.
ValueControl FpsLimitControl(int width, int height)
{
    const PreviewRect inspector = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Inspector;
    return ValueControl(UiRect{inspector.x1 + 6.0f, inspector.y2 - 72.0f, inspector.x2 - 6.0f, inspector.y2 - 6.0f});
}

// Same size as the frame-rate panel and directly above it: its bottom offset of 72 is the other's
// top offset, and the two must change together.
ValueControl CinemaIntervalControl(int width, int height)
{
    const PreviewRect inspector = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Inspector;
    return ValueControl(UiRect{inspector.x1 + 6.0f, inspector.y2 - 138.0f, inspector.x2 - 6.0f, inspector.y2 - 72.0f});
}

} // namespace

// ----
// [Frame-rate limit]
// ----

void AssetLibraryApp::SetFpsLimit(std::int64_t fps)
{
    // The argument is signed and wide so that a step below the range arrives as a small or
    // negative number and can be clamped.
    const std::uint32_t limit = ClampAssetFpsLimit(fps);
    // Ends early when the clamped value is the same, so a drag within one step neither marks the
    // setting for saving nor replaces the status text.
    if (limit == benchmarkSettings.targetFps)
        return;
    benchmarkSettings.targetFps = limit;
    frameLimiter.SetTargetFps(limit);
    fpsLimitDirty = true;
    status = "FPS limit: " + std::to_string(limit);
}

void AssetLibraryApp::UpdateFpsLimitSlider(float x)
{
    SetFpsLimit(AssetFpsLimitFromSliderFraction(FpsLimitControl(width, height).FractionAt(x)));
}

// The buttons are tried first, then the slider band, then the rest of the panel. That remainder
// changes nothing but still counts as handled, so the click does not pass through.
bool AssetLibraryApp::HandleFpsLimitClick(float x, float y)
{
    const ValueControl control = FpsLimitControl(width, height);
    if (Inside(control.minus, x, y) || Inside(control.plus, x, y)) {
        const int direction = Inside(control.minus, x, y) ? -1 : 1;
        // Widened to signed before adding, because a negative step on the unsigned value could
        // wrap round to a huge limit.
        SetFpsLimit(static_cast<std::int64_t>(benchmarkSettings.targetFps) +
                    fpsLimitButtonRepeater.Press(direction, sdl_compat::GetTicks()));
        return true;
    }
    if (control.InSliderBand(x, y)) {
        // The press moves the knob at once, and the flag marks the drag as begun so that later
        // pointer movement can continue it.
        fpsLimitSliderDragging = true;
        UpdateFpsLimitSlider(x);
        return true;
    }
    return Inside(control.panel, x, y);
}

void AssetLibraryApp::PersistFpsLimit()
{
    if (!fpsLimitDirty)
        return;
    std::string error;
    if (!SaveAssetLibraryFpsLimit(benchmarkSettings.targetFps, &error)) {
        std::fprintf(stderr, "Could not save Asset Library FPS limit: %s\n", error.c_str());
        // The dirty flag stays set after a failed save, so the next call tries again; without a
        // change, calls return before touching the file.
        return;
    }
    fpsLimitDirty = false;
}

// ----
// [Cinema]
// ----

void AssetLibraryApp::SetCinemaInterval(std::int64_t seconds)
{
    const std::uint32_t interval = AssetCinemaCycle::ClampIntervalSeconds(seconds);
    if (interval == cinemaCycle.IntervalSeconds())
        return;
    // The cycle receives the current tick along with the new interval, since its countdown is
    // measured on that clock.
    cinemaCycle.SetIntervalSeconds(interval, sdl_compat::GetTicks());
    cinemaIntervalDirty = true;
    status = "Cinema interval: " + std::to_string(interval) + " seconds";
}

void AssetLibraryApp::UpdateCinemaIntervalSlider(float x)
{
    SetCinemaInterval(
        AssetCinemaCycle::IntervalFromSliderFraction(CinemaIntervalControl(width, height).FractionAt(x)));
}

bool AssetLibraryApp::HandleCinemaIntervalClick(float x, float y)
{
    const ValueControl control = CinemaIntervalControl(width, height);
    if (Inside(control.minus, x, y) || Inside(control.plus, x, y)) {
        const int direction = Inside(control.minus, x, y) ? -1 : 1;
        // Works like the frame-rate buttons, but each unit from the repeater is worth 5 seconds: a
        // step of 1 takes 30 to 35.
        SetCinemaInterval(static_cast<std::int64_t>(cinemaCycle.IntervalSeconds()) +
                          5 * cinemaIntervalButtonRepeater.Press(direction, sdl_compat::GetTicks()));
        return true;
    }
    if (control.InSliderBand(x, y)) {
        cinemaIntervalSliderDragging = true;
        UpdateCinemaIntervalSlider(x);
        return true;
    }
    return Inside(control.panel, x, y);
}

void AssetLibraryApp::SetCinemaEnabled(bool enabled)
{
    // Must come before ScheduleCinemaPreload, which reads Enabled() to decide whether to queue
    // anything.
    cinemaCycle.SetEnabled(enabled, sdl_compat::GetTicks());
    const bool loading = modelLoadingPresentation.Visible();
    if (enabled) {
        // The count starts once the model being loaded is on screen.
        if (loading || cinemaTimerAwaitingPresentedModel)
            cinemaCycle.PauseForLoading();
        if (!loading)
            ScheduleCinemaPreload();
        status = "Cinema enabled: next model in " + std::to_string(cinemaCycle.IntervalSeconds()) + " seconds";
    } else {
        // Off: the schedule only drops the pending pre-load work.
        if (!loading)
            ScheduleCinemaPreload();
        status = "Cinema disabled";
    }
}

void AssetLibraryApp::ScheduleCinemaPreload()
{
    // Done before the checks, so that each early return below still leaves the earlier pre-load
    // work invalidated. Switching cinema off relies on this.
    InvalidateModelPreload();
    if (!cinemaCycle.Enabled() || filteredIndices.empty() || selectedIndex < 0 || modelPreloadWorkers.empty())
        return;
    // filteredIndices holds record indices, while the cycle counts in positions within it. With
    // {4, 9, 12} and selectedIndex 9, the position is 1. A selected model that the filter hides
    // has no position, so nothing is queued.
    const auto found =
        std::find(filteredIndices.begin(), filteredIndices.end(), static_cast<std::uint64_t>(selectedIndex));
    if (found == filteredIndices.end())
        return;
    const std::vector<std::size_t> positions = AssetCinemaCycle::PrefetchPositions(
        static_cast<std::size_t>(found - filteredIndices.begin()), viewportCount, filteredIndices.size());
    if (positions.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(modelPreloadMutex);
        bool first = true;
        for (std::size_t position : positions) {
            ModelPreloadRequest request;
            // Each request carries the generation current after the invalidation above, which
            // tells it apart from requests of an earlier schedule.
            request.generation = modelPreloadGeneration;
            request.recordIndex = static_cast<std::size_t>(filteredIndices[position]);
            request.path = index.Records()[request.recordIndex].path;
            // True for the first model of the group only.
            request.inspectStats = first;
            first = false;
            modelPreloadRequests.push_back(std::move(request));
        }
    }
    // Called after the lock is released, so woken workers do not at once block on the mutex. All
    // are woken because several requests may be waiting.
    modelPreloadCondition.notify_all();
}

// ----
// [Drawing]
// ----

void AssetLibraryApp::RenderValueControl(const std::string& caption, const UiRect& panel, float fraction,
                                         int repeaterDirection)
{
    // Draws into a batch that the caller has already opened, as there is no Begin or End here. The
    // control is rebuilt from the panel, so its parts match those used for clicks.
    const ValueControl control(panel);
    ui.Rect(panel, 0.035f, 0.055f, 0.082f, 1.0f);
    ui.Outline(panel, 0.13f, 0.26f, 0.39f, 1.0f, 1.0f);
    ui.Text(caption, panel.x1 + 10.0f, panel.y1 + 9.0f, 13, 0.62f, 0.8f, 0.94f, 1.0f);
    // The sign of repeaterDirection highlights the button being held; at 0 neither is highlighted.
    RenderButton("-", control.minus, repeaterDirection < 0, 15);
    RenderButton("+", control.plus, repeaterDirection > 0, 15);
    const UiRect& track = control.track;
    ui.Rect(track, 0.13f, 0.2f, 0.28f, 1.0f);
    const float knob = control.Knob(fraction);
    // The track is filled up to the knob's centre, and the knob, 10 pixels wide and 14 high, is
    // drawn over the end of that fill.
    ui.Rect(UiRect{track.x1, track.y1, knob, track.y2}, 0.22f, 0.58f, 0.88f, 1.0f);
    ui.Rect(UiRect{knob - 5.0f, track.y1 - 5.0f, knob + 5.0f, track.y2 + 5.0f}, 0.72f, 0.88f, 1.0f, 1.0f);
}

void AssetLibraryApp::RenderFpsLimitControl()
{
    RenderValueControl("FPS LIMIT  " + std::to_string(benchmarkSettings.targetFps), FpsLimitControl(width, height).panel,
                       AssetFpsLimitSliderFraction(benchmarkSettings.targetFps), fpsLimitButtonRepeater.Direction());
}

void AssetLibraryApp::RenderCinemaIntervalControl()
{
    RenderValueControl("CINEMA INTERVAL  " + std::to_string(cinemaCycle.IntervalSeconds()) + " s",
                       CinemaIntervalControl(width, height).panel,
                       AssetCinemaCycle::IntervalSliderFraction(cinemaCycle.IntervalSeconds()),
                       cinemaIntervalButtonRepeater.Direction());
}

// Gives the knob's x in window coordinates by the same calculation the drawing uses, so passing it
// to UpdateFpsLimitSlider addresses the point where the knob is shown.
float AssetLibraryApp::FpsLimitSliderPosition() const
{
    return FpsLimitControl(width, height).Knob(AssetFpsLimitSliderFraction(benchmarkSettings.targetFps));
}

float AssetLibraryApp::CinemaIntervalSliderPosition() const
{
    return CinemaIntervalControl(width, height).Knob(AssetCinemaCycle::IntervalSliderFraction(cinemaCycle.IntervalSeconds()));
}

} // namespace tarvik::asset_library_app
