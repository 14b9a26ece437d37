// The timeline range editor's saved values are outside data (window-state files): any bytes
// parsed as JSON are applied through the widget's state protocol to editors with a normal, a
// reversed, an equal and a stepped range. Nothing may throw; Min <= In <= Out <= Max and the
// playhead stays in the range; what the editor writes back serialises and reads back the same.
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "video/gltimelinerangeeditor.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

void ApplyAndCheck(const json& State, double Min, double Max, double Step)
{
    GLTimelineRangeEditor E;
    E.Step = Step;
    E.SetRange(Min, Max);
    E.SignalRangeChanged.connect([](double, double) { std::abort(); });
    E.SignalPlayheadChanged.connect([](double) { std::abort(); });
    try {
        E.ApplyState(State, [](GLChildWindow*, const json&) { std::abort(); });
    } catch (...) {
        std::abort();
    }
    Check(E.MinValue <= E.InValue && E.InValue <= E.OutValue && E.OutValue <= E.MaxValue);
    Check(E.MinValue <= E.PlayheadValue && E.PlayheadValue <= E.MaxValue);
    json Out = json::object();
    E.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    const std::string Text = Out.dump(-1, ' ', false, json::error_handler_t::strict);

    GLTimelineRangeEditor Again;
    Again.Step = Step;
    Again.SetRange(Min, Max);
    Again.ApplyState(json::parse(Text), [](GLChildWindow*, const json&) {});
    Check(Again.InValue == E.InValue && Again.OutValue == E.OutValue && Again.PlayheadValue == E.PlayheadValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    ApplyAndCheck(State, 0.0, 100.0, 0.0);
    ApplyAndCheck(State, 50.0, -50.0, 0.0);
    ApplyAndCheck(State, 7.0, 7.0, 0.0);
    ApplyAndCheck(State, 0.0, 100.0, 5.0);
    return 0;
}
