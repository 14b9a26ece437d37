// GLTimeControl: playback state, range, markers, the time/position mapping and the saved
// "time_control" state.
//
// Sections, in order: [Playback state], [Range], [Markers], [Display mode and envelope],
// [Time and position], [Saved state]
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "video/gltimecontrol.h"
#include "video/gltimecontrol_internal.h"
#include "widgets/glthumbnailstrip.h"

using gltimecontrol_detail::Clamp01;
using gltimecontrol_detail::kMinDurationSec;
using gltimecontrol_detail::Notify;

namespace {

// The hit tolerance of a marker, in pixels of track.
constexpr double kMarkerHitPx = 8.0;

// A saved number as an int: clamped into the int range before the conversion (a float beyond
// it would be undefined). Not a number: Fallback.
int SavedInt(const nlohmann::json& Value, int Fallback)
{
    // The unsigned test comes first because the library's is_number_integer is also true for
    // unsigned values, and one above the int64 range would turn negative there. 5000000000 ends at
    // INT_MAX here.
    if (Value.is_number_unsigned()) {
        const auto V = Value.get<std::uint64_t>();
        return V > std::uint64_t(INT_MAX) ? INT_MAX : int(V);
    }
    if (Value.is_number_integer()) {
        const auto V = Value.get<std::int64_t>();
        return int(std::clamp<std::int64_t>(V, INT_MIN, INT_MAX));
    }
    if (Value.is_number_float()) {
        const double V = Value.get<double>();
        // std::clamp hands a NaN through unchanged, and converting that to int is undefined. An
        // infinity needs no test of its own: the clamp takes it to INT_MIN or INT_MAX.
        if (std::isnan(V))
            return Fallback;
        return int(std::clamp(V, double(INT_MIN), double(INT_MAX)));
    }
    return Fallback;
}

// The pointer aims into j, so it holds only while j lives unchanged. Null covers both a missing
// key and a j that is no object, which lets callers pass array items of any type.
const nlohmann::json* Find(const nlohmann::json& j, const char* Key)
{
    if (!j.is_object())
        return nullptr;
    const auto It = j.find(Key);
    return It == j.end() ? nullptr : &*It;
}

// Strict about the type: a saved 1 or "true" reads as false. Testing the type first matters
// because get<bool> throws on a mismatch.
bool SavedBool(const nlohmann::json& j, const char* Key)
{
    const nlohmann::json* V = Find(j, Key);
    return V && V->is_boolean() && V->get<bool>();
}

// Accepts integers as well as floats; a missing or non-numeric value reads as 0. The result is not
// range-checked here, so ApplyExtraState relies on ClampState for the In and Out points.
double SavedNumber(const nlohmann::json& j, const char* Key)
{
    const nlohmann::json* V = Find(j, Key);
    return V && V->is_number() ? V->get<double>() : 0.0;
}

} // namespace

namespace gltimecontrol_detail {

void ScreenSizePx(double& W, double& H)
{
    // Callers divide by both sizes, so they start at 1 and never drop below it, even with no core
    // or a window of size 0.
    W = H = 1.0;
    if (p && p->pCoreSDL) {
        W = std::max(1, p->pCoreSDL->Width);
        H = std::max(1, p->pCoreSDL->Height);
    }
}

void Notify(const char* Title, const std::string& Text, int DurationMs)
{
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationInfo, Title, Text, DurationMs);
}

} // namespace gltimecontrol_detail

// ----
// [Playback state]
// ----

void GLTimeControl::ClampState()
{
    // The duration has to be finite and not negative before it serves as an upper bound below:
    // std::clamp with a bound under 0 would be undefined.
    for (double* V : {&DurationSec, &CurrentTimeSec, &PreviewTimeSec})
        if (!std::isfinite(*V) || *V < 0.0)
            *V = 0.0;
    if (DurationSec > 0.0) {
        CurrentTimeSec = std::clamp(CurrentTimeSec, 0.0, DurationSec);
        PreviewTimeSec = std::clamp(PreviewTimeSec, 0.0, DurationSec);
        // The argument order matters: std::max(0.0, NaN) yields 0.0, while the swapped form would
        // keep the NaN. The points are bounded one by one and not put in order; RangeStartSec and
        // RangeEndSec cope with an In after the Out.
        if (bHasInPoint)
            InPointSec = std::min(DurationSec, std::max(0.0, InPointSec));
        if (bHasOutPoint)
            OutPointSec = std::min(DurationSec, std::max(0.0, OutPointSec));
    } else {
        // Without a duration there is no range: both points are dropped, not kept for a later
        // duration.
        bHasInPoint = bHasOutPoint = false;
        InPointSec = OutPointSec = 0.0;
    }
    // Saved points may hold anything a file said; a point that is not a number goes to 0.
    if (!std::isfinite(InPointSec))
        InPointSec = 0.0;
    if (!std::isfinite(OutPointSec))
        OutPointSec = 0.0;
    LabelBandPx = std::max(LabelBandPx, 12.0);
    CursorWidthPx = std::max(CursorWidthPx, 1.0);
}

// Takes over the player's time and duration. The preview follows the current time except during a
// drag, when it keeps the dragged position. The raw values are stored first and made valid by
// ClampState at the end.
void GLTimeControl::SetPlaybackState(double NewCurrentTimeSec, double NewDurationSec)
{
    // Compared before DurationSec is overwritten. The cached samples span the whole duration, so a
    // new length makes their times wrong.
    if (std::fabs(DurationSec - NewDurationSec) > kMinDurationSec)
        InvalidateEnvelopeCache();
    CurrentTimeSec = NewCurrentTimeSec;
    DurationSec = NewDurationSec;
    const Mouse* M = p ? p->pMouse : nullptr;
    // The previous button state counts too, so in the frame of the release the drag is still alive
    // and its preview time is not yet overwritten.
    if (!M || (!M->pButton[0] && !M->pPrevButton[0])) {
        // A drag whose button is gone ends here without a commit.
        bDragging = false;
        PreviewTimeSec = NewCurrentTimeSec;
    } else if (!bDragging) {
        PreviewTimeSec = NewCurrentTimeSec;
    }
    ClampState();
}

double GLTimeControl::DisplayedTimeSec() const
{
    return bDragging ? PreviewTimeSec : CurrentTimeSec;
}

// ----
// [Range]
// ----

bool GLTimeControl::HasRangeSelection() const
{
    // Two points at the same time, or a single point, are no selection. Callers may therefore take
    // the length as positive once this is true.
    return bHasInPoint && bHasOutPoint && RangeEndSec() - RangeStartSec() > 1e-6;
}

// With one point set, start and end both return that point, giving a length of 0; with none, both
// are 0. The minimum is needed because restored points can be in reverse order.
double GLTimeControl::RangeStartSec() const
{
    if (bHasInPoint && bHasOutPoint)
        return std::min(InPointSec, OutPointSec);
    return bHasInPoint ? InPointSec : (bHasOutPoint ? OutPointSec : 0.0);
}

double GLTimeControl::RangeEndSec() const
{
    if (bHasInPoint && bHasOutPoint)
        return std::max(InPointSec, OutPointSec);
    return bHasInPoint ? InPointSec : (bHasOutPoint ? OutPointSec : 0.0);
}

// Ignored while there is no duration. Otherwise the time is bounded to the timeline and an Out
// point that would lie before it is pushed along: with Out at 3, setting In to 5 puts both at 5,
// and HasRangeSelection is false until one moves.
void GLTimeControl::SetInPoint(double TimeSec, bool bEmitNotification)
{
    if (DurationSec <= kMinDurationSec)
        return;
    bHasInPoint = true;
    InPointSec = std::min(DurationSec, std::max(0.0, TimeSec));
    if (bHasOutPoint && InPointSec > OutPointSec)
        OutPointSec = InPointSec;
    if (bEmitNotification)
        Notify("Timeline Range", "In @ " + FormatTimeLabel(InPointSec), 1700);
}

// Mirror of SetInPoint: an In point later than the new Out is pulled back to it, so the setters
// leave In at or before Out.
void GLTimeControl::SetOutPoint(double TimeSec, bool bEmitNotification)
{
    if (DurationSec <= kMinDurationSec)
        return;
    bHasOutPoint = true;
    OutPointSec = std::min(DurationSec, std::max(0.0, TimeSec));
    if (bHasInPoint && OutPointSec < InPointSec)
        InPointSec = OutPointSec;
    if (bEmitNotification)
        Notify("Timeline Range", "Out @ " + FormatTimeLabel(OutPointSec), 1700);
}

void GLTimeControl::SetRangeSelection(double StartSec, double EndSec, bool bEmitNotification)
{
    if (DurationSec <= kMinDurationSec)
        return;
    bHasInPoint = bHasOutPoint = true;
    // Bounded first, then ordered, so the ends may come in either order. With a duration of 10, a
    // start of 12 and an end of 4 become In 4 and Out 10.
    const double A = std::min(DurationSec, std::max(0.0, StartSec));
    const double B = std::min(DurationSec, std::max(0.0, EndSec));
    InPointSec = std::min(A, B);
    OutPointSec = std::max(A, B);
    if (bEmitNotification)
        Notify("Timeline Range", FormatTimeLabel(InPointSec) + " -> " + FormatTimeLabel(OutPointSec), 1800);
}

void GLTimeControl::ClearRange(bool bEmitNotification)
{
    // Read before the flags are reset; afterwards there would be no telling whether anything was
    // cleared, and clearing an empty range should show no toast. The loop flag is left as it is.
    const bool bHadAny = bHasInPoint || bHasOutPoint;
    bHasInPoint = bHasOutPoint = false;
    InPointSec = OutPointSec = 0.0;
    if (bEmitNotification && bHadAny)
        Notify("Timeline Range", "Cleared In/Out range", 1700);
}

// ----
// [Markers]
// ----

GLColor GLTimeControl::MarkerPaletteColor(int Index)
{
    static const GLColor Palette[6] = {
        {0.98f, 0.56f, 0.22f, 1.0f}, {0.28f, 0.84f, 0.98f, 1.0f}, {0.36f, 0.92f, 0.52f, 1.0f},
        {0.98f, 0.86f, 0.32f, 1.0f}, {0.94f, 0.42f, 0.68f, 1.0f}, {0.72f, 0.58f, 1.0f, 1.0f},
    };
    // The remainder keeps the sign of Index in C++, so -1 gives -1 and is moved to slot 5. Any int
    // is thus a valid argument, and index 6 starts again at slot 0.
    const int Slot = Index % 6;
    return Palette[Slot < 0 ? Slot + 6 : Slot];
}

// Returns the next number and advances the counter. Numbers are not given back when a marker is
// removed, so labels do not repeat until the counter reaches its top.
int GLTimeControl::TakeMarkerOrdinal()
{
    const int N = std::max(1, NextMarkerOrdinal);
    // A saved ordinal may sit at the top of the int range; it stays there instead of wrapping.
    NextMarkerOrdinal = N < INT_MAX ? N + 1 : INT_MAX;
    return N;
}

// Ordered by time, then label, since std::sort does not keep the order of equal elements. Marker
// indices are positions in this list, so an index taken before a sort may name another marker
// afterwards.
void GLTimeControl::SortMarkers()
{
    std::sort(Markers.begin(), Markers.end(), [](const Marker& A, const Marker& B) {
        if (A.TimeSec != B.TimeSec)
            return A.TimeSec < B.TimeSec;
        return A.Label < B.Label;
    });
}

// Turns the pixel tolerance into seconds at the current width. A track of 800 pixels over 100 s
// has 0.125 s per pixel, so 8 pixels are 1 s. Where no scale can be worked out it is 0, and only
// an exact time hits.
double GLTimeControl::MarkerHitToleranceSec() const
{
    if (DurationSec <= kMinDurationSec || !p || !p->pCoreSDL)
        return 0.0;
    const double ScreenW = std::max(1, p->pCoreSDL->Width);
    // The coordinates run from -1 to 1 across the screen, hence the factor 0.5 to get pixels.
    const double TrackPx = std::fabs((LX2 - LX1) * ScreenW * 0.5) - 2.0 * PaddingPx;
    return DurationSec / std::max(TrackPx, 1.0) * kMarkerHitPx;
}

int GLTimeControl::FindMarkerNearTime(double TimeSec) const
{
    if (Markers.empty())
        return -1;
    // The tolerance is the first distance to beat and shrinks with each hit. With a tolerance of 1
    // s and markers at 10 and 11.5, a time of 10.9 first takes the one at 0.9, then the nearer one
    // at 0.6.
    double BestDelta = MarkerHitToleranceSec();
    int BestIndex = -1;
    for (size_t i = 0; i < Markers.size(); ++i) {
        const double Delta = std::fabs(Markers[i].TimeSec - TimeSec);
        // Equal distances go to the later marker.
        if (Delta <= BestDelta) {
            BestDelta = Delta;
            BestIndex = int(i);
        }
    }
    return BestIndex;
}

bool GLTimeControl::RemoveMarkerAtIndex(int Index)
{
    if (Index < 0 || Index >= int(Markers.size()))
        return false;
    // Copied, because the toast needs the label after the marker is erased.
    const std::string Label = Markers[size_t(Index)].Label;
    Markers.erase(Markers.begin() + Index);
    // The markers behind the erased one move down by one, so a kept hover index could point at the
    // wrong marker or past the end.
    HoveredMarkerIndex = -1;
    Notify("Timeline Marker", "Removed " + Label, 1500);
    return true;
}

// Works as a toggle: a marker within the hit tolerance of the time is removed and nothing is
// added. No ordinal is used up in that case.
void GLTimeControl::AddMarker(double TimeSec)
{
    if (DurationSec <= kMinDurationSec)
        return;
    const double T = std::min(DurationSec, std::max(0.0, TimeSec));
    const int Near = FindMarkerNearTime(T);
    if (Near >= 0) {
        RemoveMarkerAtIndex(Near);
        return;
    }
    const int N = TakeMarkerOrdinal();
    // Ordinals start at 1 and the palette at 0: M1 gets the first colour, and M7 gets it again.
    const GLColor C = MarkerPaletteColor(N - 1);
    Marker M;
    M.TimeSec = T;
    M.Label = "M" + std::to_string(N);
    M.ColorR = C.R, M.ColorG = C.G, M.ColorB = C.B, M.ColorA = C.Alpha;
    Markers.push_back(M);
    SortMarkers();
    Notify("Timeline Marker", M.Label + " @ " + FormatTimeLabel(T), 1700);
}

// ----
// [Display mode and envelope]
// ----

bool GLTimeControl::ShouldDrawAudioEnvelope() const
{
    // The provider is asked on every call, so the answer can change between frames as audio comes
    // or goes. The ruler mode returns before asking.
    return Mode != DisplayModeRuler && HasAudioEnvelopeProvider && HasAudioEnvelopeProvider();
}

// The result is either 0 to 1 or -1 for no usable peak. EnvelopeSamples raises the -1 to 0, so
// such a span draws flat.
float GLTimeControl::EnvelopePeakForSpan(double StartSec, double EndSec) const
{
    if (!AudioEnvelopePeakProvider)
        return -1.0f;
    const float Peak = AudioEnvelopePeakProvider(StartSec, EndSec);
    if (!std::isfinite(Peak))
        return -1.0f;
    return std::clamp(Peak, 0.0f, 1.0f);
}

const char* GLTimeControl::RequestedDisplayModeLabel() const
{
    return Mode == DisplayModeRuler ? "Ruler" : "Auto";
}

// Names what the mode leads to, not what was chosen: Auto without an envelope reads "Ruler", while
// RequestedDisplayModeLabel still says "Auto".
const char* GLTimeControl::EffectiveDisplayModeLabel() const
{
    if (Mode == DisplayModeRuler)
        return "Ruler";
    return ShouldDrawAudioEnvelope() ? "Audio Envelope" : "Ruler";
}

void GLTimeControl::ToggleDisplayMode()
{
    Mode = Mode == DisplayModeRuler ? DisplayModeAuto : DisplayModeRuler;
}

// ----
// [Time and position]
// ----

double GLTimeControl::TimeForMouse(double MouseX) const
{
    double W = 1.0, H = 1.0, DX = 0.0, DY = 0.0;
    gltimecontrol_detail::ScreenSizePx(W, H);
    GetActiveWindowPreviewDelta(DX, DY);
    // This inset and the preview offset must stay the same as in CursorXForTime, its inverse, or a
    // click would land beside the cursor it sets.
    const double X1 = LX1 + DX + PaddingPx / W, X2 = LX2 + DX - PaddingPx / W;
    // The lower bound avoids a division by zero when the padding uses up the width. Positions left
    // or right of the track give the start or the end: on a 60 s timeline the middle gives 30.
    const double Frac = Clamp01((MouseX - X1) / std::max(X2 - X1, 1e-9));
    return DurationSec > 0.0 ? DurationSec * Frac : 0.0;
}

double GLTimeControl::CursorXForTime(double TimeSec) const
{
    double W = 1.0, H = 1.0, DX = 0.0, DY = 0.0;
    gltimecontrol_detail::ScreenSizePx(W, H);
    GetActiveWindowPreviewDelta(DX, DY);
    const double X1 = LX1 + DX + PaddingPx / W, X2 = LX2 + DX - PaddingPx / W;
    if (DurationSec <= kMinDurationSec)
        return X1;
    return X1 + (X2 - X1) * Clamp01(TimeSec / DurationSec);
}

// Picks the first step not below the rough one, so the table must stay ascending: 7 gives 10, and
// anything under 1 gives 1. The last entry is also the result for larger values and must equal
// kLargestNiceStepSec in the view, where RulerStepSec widens the step further.
double GLTimeControl::NiceTimeStep(double RoughStepSec) const
{
    static const double Steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400};
    for (double Step : Steps)
        if (Step >= RoughStepSec)
            return Step;
    return 14400.0;
}

std::string GLTimeControl::FormatTimeLabel(double TimeSec) const
{
    return FormatStripTime(TimeSec);
}

// ----
// [Saved state]
// ----

void GLTimeControl::SerializeExtraState(json& j) const
{
    j["display_mode"] = static_cast<std::uint32_t>(Mode);
    // Saved so that markers added after a reload go on counting instead of repeating labels
    // already in the list.
    j["next_marker_ordinal"] = NextMarkerOrdinal;
    j["has_in_point"] = bHasInPoint;
    j["has_out_point"] = bHasOutPoint;
    j["in_point_sec"] = InPointSec;
    j["out_point_sec"] = OutPointSec;
    j["loop_range"] = bLoopRange;
    json List = json::array();
    for (const Marker& M : Markers)
        List.push_back({{"time_sec", M.TimeSec},
                        {"label", M.Label},
                        {"color_r", M.ColorR},
                        {"color_g", M.ColorG},
                        {"color_b", M.ColorB},
                        {"color_a", M.ColorA}});
    j["markers"] = std::move(List);
}

// Replaces the whole saved part of the state: a missing or mistyped key gives its default and does
// not keep the earlier value. The keys must match those SerializeExtraState writes.
void GLTimeControl::ApplyExtraState(const json& j)
{
    Mode = DisplayModeAuto;
    if (const json* V = Find(j, "display_mode")) {
        // Any integer above 0 means ruler. The signed branch exists for negative values, which
        // mean Auto; so does a float or any other type.
        if (V->is_number_unsigned())
            Mode = V->get<std::uint64_t>() > 0 ? DisplayModeRuler : DisplayModeAuto;
        else if (V->is_number_integer())
            Mode = V->get<std::int64_t>() > 0 ? DisplayModeRuler : DisplayModeAuto;
    }
    const json* Ordinal = Find(j, "next_marker_ordinal");
    // Must be read before the marker loop, which takes ordinals from it for markers without a
    // label.
    NextMarkerOrdinal = std::max(1, Ordinal ? SavedInt(*Ordinal, 1) : 1);
    bHasInPoint = SavedBool(j, "has_in_point");
    bHasOutPoint = SavedBool(j, "has_out_point");
    InPointSec = SavedNumber(j, "in_point_sec");
    OutPointSec = SavedNumber(j, "out_point_sec");
    bLoopRange = SavedBool(j, "loop_range");

    Markers.clear();
    HoveredMarkerIndex = -1;
    const json* List = Find(j, "markers");
    if (List && List->is_array()) {
        for (const json& Item : *List) {
            const json* Time = Find(Item, "time_sec");
            // A marker without a numeric time has no place on the track and is skipped; the rest
            // of the list still loads. An item that is no object ends here too, as Find returns
            // null for it.
            if (!Time || !Time->is_number())
                continue;
            const GLColor First = MarkerPaletteColor(0);
            float* Channels[4] = {nullptr, nullptr, nullptr, nullptr};
            Marker M;
            M.TimeSec = Time->get<double>();
            // Each channel starts with the first palette colour and is replaced on its own, so an
            // entry with only color_r keeps the palette's other three.
            M.ColorR = First.R, M.ColorG = First.G, M.ColorB = First.B, M.ColorA = First.Alpha;
            Channels[0] = &M.ColorR, Channels[1] = &M.ColorG, Channels[2] = &M.ColorB, Channels[3] = &M.ColorA;
            const char* Keys[4] = {"color_r", "color_g", "color_b", "color_a"};
            for (int c = 0; c < 4; ++c) {
                const json* V = Find(Item, Keys[c]);
                // Clamped as a double: a huge number would not fit a float.
                if (V && V->is_number())
                    *Channels[c] = float(std::clamp(V->get<double>(), 0.0, 1.0));
            }
            if (const json* Label = Find(Item, "label"); Label && Label->is_string())
                M.Label = Label->get<std::string>();
            if (M.Label.empty())
                M.Label = "M" + std::to_string(TakeMarkerOrdinal());
            Markers.push_back(std::move(M));
        }
    }
    // The saved list may be in any order. Marker times are not bounded here or in ClampState;
    // Render passes over those outside the duration.
    SortMarkers();
    ClampState();
}
