// The clip panel's saved state is outside data (the window-state file, a host's project): any
// bytes parsed as JSON are applied as the "clip_control_panel" widget state and as a project.
// Nothing may throw; the ordinal stays within 1 .. INT_MAX - 1; every clip has a finite range
// in order, colours in 0..1, a name, a source label and a colour name; the selection indexes
// a clip or nothing; what the panel writes back is valid JSON text and reads back the same.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "video/glclipcontrolpanel.h"
#include "widgets/gltable.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

json Project(const GLClipControlPanel& Panel)
{
    json Out = json::object();
    Panel.SerializeProjectState(Out);
    return Out;
}

void CheckPanel(const GLClipControlPanel& Panel)
{
    Check(Panel.NextClipOrdinal >= 1 && Panel.NextClipOrdinal <= INT_MAX - 1);
    for (const GLClipControlPanel::SavedClip& Clip : Panel.Clips) {
        Check(std::isfinite(Clip.StartSec) && std::isfinite(Clip.EndSec) && Clip.StartSec <= Clip.EndSec);
        for (float C : {Clip.ColorR, Clip.ColorG, Clip.ColorB, Clip.ColorA})
            Check(C >= 0.0f && C <= 1.0f);
        Check(!Clip.Name.empty() && !Clip.SourceLabel.empty() && !Clip.ColorName.empty());
        (void)GLClipControlPanel::FormatTimeLabel(Clip.StartSec);
    }
    const int Row = Panel.pTable->SelectedRow;
    Check(Row == -1 || (Row >= 0 && Row < int(Panel.Clips.size())));
}

void RoundTrip(const GLClipControlPanel& Panel)
{
    json Widget = json::object();
    Panel.SerializeState(Widget, [](const GLChildWindow*) { return json(); });
    const std::string Text = Widget.dump(-1, ' ', false, json::error_handler_t::strict);
    GLClipControlPanel Again(8);
    Check(Again.Init());
    Again.ApplyState(json::parse(Text), [](GLChildWindow*, const json&) {});
    json Before = Project(Panel), After = Project(Again);
    // The input shows the restored selection, not the saved pending text.
    Before.erase("pending_name"), After.erase("pending_name");
    Check(Before == After);
    Again.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    GLClipControlPanel Panel(7);
    Check(Panel.Init());
    try {
        Panel.ApplyState(State, [](GLChildWindow*, const json&) {});
        CheckPanel(Panel);
        RoundTrip(Panel);
        Panel.ApplyProjectState(State);
        CheckPanel(Panel);
        RoundTrip(Panel);
        // Counting on from the restored ordinal names a clip without overflow.
        Panel.ApplyProjectState({{"next_clip_ordinal", Panel.NextClipOrdinal}, {"clips", json::array({{{"start_sec", 0}, {"end_sec", 1}}})}});
        CheckPanel(Panel);
    } catch (...) {
        std::abort();
    }
    Panel.Destroy();
    return 0;
}
