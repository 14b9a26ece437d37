// The time control's saved "time_control" state is outside data (window-state files): any
// bytes parsed as JSON are applied to controls with and without a duration. Nothing may
// throw; the ordinal stays at least 1 and can still be counted on; In and Out lie within the
// duration; markers come out sorted with colours in 0..1; what the control writes back
// serialises and reads back to the same state.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "video/gltimecontrol.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

json Saved(const GLTimeControl& T)
{
    json Out = json::object();
    T.SerializeExtraState(Out);
    return Out;
}

void ApplyAndCheck(const json& State, double Duration)
{
    GLTimeControl T;
    T.DurationSec = Duration;
    try {
        T.ApplyExtraState(State);
    } catch (...) {
        std::abort();
    }
    Check(T.Mode == GLTimeControl::DisplayModeAuto || T.Mode == GLTimeControl::DisplayModeRuler);
    if (Duration <= 0.0)
        Check(!T.bHasInPoint && !T.bHasOutPoint && T.InPointSec == 0.0 && T.OutPointSec == 0.0);
    if (T.bHasInPoint)
        Check(T.InPointSec >= 0.0 && T.InPointSec <= Duration);
    if (T.bHasOutPoint)
        Check(T.OutPointSec >= 0.0 && T.OutPointSec <= Duration);
    for (size_t i = 0; i < T.Markers.size(); ++i) {
        const GLTimeControl::Marker& M = T.Markers[i];
        Check(!M.Label.empty());
        for (float C : {M.ColorR, M.ColorG, M.ColorB, M.ColorA})
            Check(C >= 0.0f && C <= 1.0f);
        if (i > 0)
            Check(T.Markers[i - 1].TimeSec <= M.TimeSec);
    }
    const json Out = Saved(T);
    (void)Out.dump(-1, ' ', false, json::error_handler_t::strict);
    Check(Out["next_marker_ordinal"].get<std::int64_t>() >= 1);

    GLTimeControl Again;
    Again.DurationSec = Duration;
    Again.ApplyExtraState(json::parse(Out.dump()));
    Check(Saved(Again) == Out);

    // Counting on from the saved ordinal adds a marker without overflow.
    T.AddMarkerAtTime(0.5 * Duration);
    (void)Saved(T).dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    ApplyAndCheck(State, 0.0);
    ApplyAndCheck(State, 120.0);
    return 0;
}
