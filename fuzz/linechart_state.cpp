// A line chart's saved state is outside data (window-state and session files): any bytes
// parsed as JSON, with any "state_version", applied to charts with and without data and in
// every view mode must not throw, and after the next clamp the view is finite, ordered and at
// least the minimum span. What the chart writes back must serialise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "widgets/gllinechart.h"

namespace {

using json = nlohmann::json;

class Chart : public GLLineChart
{
public:
    using GLLineChart::ClampViewToData;

    // The frame's order: initialise once, then clamp.
    void Frame()
    {
        EnsureViewInitialized();
        ClampViewToData();
    }

    void CheckView() const
    {
        const double Span = std::max(MinViewSpan, 1e-9);
        if (!std::isfinite(ViewXMin) || !std::isfinite(ViewXMax) || !(ViewXMin < ViewXMax) ||
            !(ViewXMax - ViewXMin >= Span))
            std::abort();
    }
};

std::shared_ptr<GLLineChartModel> Data(double From, double To, int Count)
{
    auto Model = std::make_shared<GLLineChartModel>();
    GLLineChartSeries S;
    for (int I = 0; I < Count; ++I)
        S.Points.push_back({From + (To - From) * I / std::max(Count - 1, 1), double(I % 5), ""});
    Model->AddSeries(S);
    S.bVisible = false;
    Model->AddSeries(S);
    return Model;
}

void ApplyAndCheck(const json& State, std::shared_ptr<GLLineChartModel> Model, bool bInfinite, bool bFollow)
{
    Chart Widget;
    Widget.Init();
    Widget.SetModel(std::move(Model));
    Widget.SetInfiniteMode(bInfinite);
    Widget.bFollowToEnd = bFollow;
    Widget.SignalViewChanged.connect([](double, double) { std::abort(); });
    Widget.ApplyState(State, [](GLChildWindow*, const json&) { std::abort(); });
    Widget.ClampViewToData();
    Widget.CheckView();
    Widget.Frame();
    Widget.CheckView();
    json Out;
    Widget.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Widget.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    for (const bool bInfinite : {false, true})
        for (const bool bFollow : {false, true}) {
            ApplyAndCheck(State, nullptr, bInfinite, bFollow);
            ApplyAndCheck(State, Data(0, 100, 101), bInfinite, bFollow);
            ApplyAndCheck(State, Data(5, 5, 1), bInfinite, bFollow);
            ApplyAndCheck(State, Data(1.7e9, 1.7e9 + 3600, 61), bInfinite, bFollow);
            ApplyAndCheck(State, Data(-1e300, 1e300, 3), bInfinite, bFollow);
        }
    return 0;
}
