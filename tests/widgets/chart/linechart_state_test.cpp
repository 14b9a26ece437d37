// The line chart's saved state: its keys, the round trip, and how damaged or foreign values
// are read back.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "widgets/gllinechart.h"

namespace {

using json = nlohmann::json;
using View = std::pair<double, double>;

// Lets the tests reach the chart's view and hover fields and counts the two signals, so that a
// test can tell a silent change from an announced one. Save and Load pass child callbacks that do
// nothing, because these charts have no children. Load goes through ApplyState, the path on which
// the version is checked; several tests call ApplyExtraState directly with objects that carry no
// version.
class StateChart : public GLLineChart
{
public:
    explicit StateChart(int Id = 2) : GLLineChart(Id)
    {
        // Both lambdas raise the counters through a captured this, so an instance has to stay at
        // the address where it was built; the tests use plain locals.
        SignalViewChanged.connect([this](double, double) { ++Emits; });
        SignalHoverValue.connect([this](std::int32_t, double, double) { ++HoverEmits; });
    }
    std::pair<double, double> View() const { return {ViewXMin, ViewXMax}; }
    bool Initialized() const { return bViewInitialized; }
    // Writes the two fields directly, past the clamping and the initialised flag of SetViewXRange,
    // so a test can start from a view such as 5 to 6 that still counts as uninitialised.
    void SetRawView(double Min, double Max)
    {
        ViewXMin = Min;
        ViewXMax = Max;
    }
    void ShowHover() { Hover.bActive = true; }
    bool HoverActive() const { return Hover.bActive; }

    json Save() const
    {
        json j;
        SerializeState(j, [](const GLChildWindow*) { return json(); });
        return j;
    }
    void Load(const json& j)
    {
        ApplyState(j, [](GLChildWindow*, const json&) {});
    }

    int Emits = 0;
    int HoverEmits = 0;
};

// One point per unit with Y = X, both ends included: RampModel(0, 100) holds 101 points and spans
// 0 to 100. Each call builds a new model, so two charts filled alike share nothing.
std::shared_ptr<GLLineChartModel> RampModel(double From, double To)
{
    auto Model = std::make_shared<GLLineChartModel>();
    GLLineChartSeries S;
    for (double X = From; X <= To; X += 1)
        S.Points.push_back({X, X, ""});
    Model->AddSeries(std::move(S));
    return Model;
}

std::vector<std::string> Keys(const json& j)
{
    std::vector<std::string> Out;
    for (auto It = j.begin(); It != j.end(); ++It)
        Out.push_back(It.key());
    return Out;
}

// The widget's own keys: the flags always, the view only once it has been set. The toolkit's
// JSON objects keep their keys sorted, so the order of writing does not reach the file.
TEST(state, KeysAndValues)
{
    StateChart Widget;
    json Before = Widget.Save();
    EXPECT_EQ(Before["type"], "line_chart");
    EXPECT_EQ(Before["state_version"], 1);
    // With the ten common keys erased, the comparison below is exact: an unexpected extra key
    // fails it just as a missing one does.
    for (const char* Common : {"id", "type", "state_version", "sx1", "sy1", "sx2", "sy2", "active", "visible",
                               "debug_overlay"})
        Before.erase(Common);
    EXPECT_EQ(Before, json::parse(R"({"area_mode": false, "smooth_lines": true, "infinite_mode": false,
                                      "follow_to_end": false, "auto_fit_y": true, "view_initialized": false})"));

    // The data comes before the range because SetViewXRange clamps to it; 20 to 40 lies inside 0
    // to 100 and is kept.
    Widget.SetModel(RampModel(0, 100));
    Widget.SetAreaMode(true);
    Widget.SetSmoothLines(false);
    Widget.SetInfiniteMode(true);
    Widget.bAutoFitY = false;
    Widget.SetViewXRange(20, 40, false);
    const json After = Widget.Save();
    EXPECT_EQ(After["area_mode"], true);
    EXPECT_EQ(After["smooth_lines"], false);
    EXPECT_EQ(After["infinite_mode"], true);
    EXPECT_EQ(After["follow_to_end"], false);
    EXPECT_EQ(After["auto_fit_y"], false);
    EXPECT_EQ(After["view_initialized"], true);
    // The type is checked apart from the value, since the JSON library compares 20 and 20.0 as
    // equal.
    EXPECT_TRUE(After["view_x_min"].is_number_float());
    EXPECT_EQ(After["view_x_min"], 20.0);
    EXPECT_EQ(After["view_x_max"], 40.0);
    // Ten common keys, the six flags compared above and the two view bounds make 18.
    EXPECT_EQ(Keys(After).size(), 18u);
}

TEST(state, RoundTripThroughText)
{
    StateChart Saved;
    Saved.SetModel(RampModel(0, 100));
    Saved.SetAreaMode(true);
    Saved.SetInfiniteMode(true);
    // Both bounds are exact binary fractions, so the comparisons after loading need no tolerance.
    Saved.SetViewXRange(62.5, 75.25, false);
    const std::string Text = Saved.Save().dump();

    StateChart Restored;
    // The data has to be there before Load, because reading clamps the view to the model.
    Restored.SetModel(RampModel(0, 100));
    Restored.ShowHover();
    Restored.Load(json::parse(Text));
    EXPECT_TRUE(Restored.bAreaMode);
    EXPECT_TRUE(Restored.bSmoothLines);
    EXPECT_TRUE(Restored.bInfiniteMode);
    EXPECT_FALSE(Restored.bFollowToEnd);
    EXPECT_TRUE(Restored.Initialized());
    EXPECT_EQ(Restored.View(), View(62.5, 75.25));
    // Both charts take the default Id, so the id cannot make the two saved objects differ.
    EXPECT_EQ(Restored.Save(), json::parse(Text));
    // Reading neither emits nor touches the hover.
    EXPECT_EQ(Restored.Emits, 0);
    EXPECT_TRUE(Restored.HoverActive());
    EXPECT_EQ(Restored.HoverEmits, 0);

    // Clamped on reading: with follow-to-end in infinite mode the width sticks to the end.
    json Following = json::parse(Text);
    Following["follow_to_end"] = true;
    Restored.Load(Following);
    // The saved width is 75.25 - 62.5 = 12.75, and 100 - 12.75 = 87.25.
    EXPECT_EQ(Restored.View(), View(87.25, 100));
}

// A key that is missing, null or of another type keeps the current value.
TEST(state, WrongTypesKeepTheCurrentValue)
{
    const char* Flags[] = {"area_mode", "smooth_lines", "infinite_mode", "follow_to_end", "auto_fit_y"};
    for (const json& Bad : {json(), json("true"), json(1), json::array({true}), json::object()}) {
        StateChart Widget;
        // The minimum has to be unusable in every round. The integer 1 would be a valid number
        // here, so that round uses the string "1" instead.
        json j = {{"view_initialized", true}, {"view_x_min", Bad.is_number() ? json("1") : Bad}, {"view_x_max", 0.5}};
        for (const char* Key : Flags)
            j[Key] = Bad;
        // Each flag starts at the opposite of its default, so a reader that fell back to the
        // defaults instead of keeping the current values would be noticed.
        Widget.bAreaMode = true;
        Widget.bSmoothLines = false;
        Widget.bInfiniteMode = true;
        Widget.bFollowToEnd = true;
        Widget.bAutoFitY = false;
        Widget.SetRawView(0.25, 3);
        Widget.ApplyExtraState(j);
        EXPECT_TRUE(Widget.bAreaMode) << Bad;
        EXPECT_FALSE(Widget.bSmoothLines) << Bad;
        EXPECT_TRUE(Widget.bInfiniteMode) << Bad;
        EXPECT_TRUE(Widget.bFollowToEnd) << Bad;
        EXPECT_FALSE(Widget.bAutoFitY) << Bad;
        // The minimum kept, the maximum restored, then the minimum span of 1 applied.
        EXPECT_EQ(Widget.View(), View(0.25, 1.25)) << Bad;
    }
    // Integers and unsigned integers are numbers too.
    StateChart Widget;
    // The maximum is the largest unsigned 64-bit value. As a double it rounds to 2 to the power
    // 64, and the expected literal rounds the same way.
    Widget.ApplyExtraState({{"view_initialized", true}, {"view_x_min", -4}, {"view_x_max", 18446744073709551615u}});
    EXPECT_EQ(Widget.View(), View(-4, 18446744073709551615.0));
}

TEST(state, ViewReadOnlyWhenSavedAsInitialised)
{
    for (const json& Initialised : {json(false), json(), json("yes"), json(1)}) {
        StateChart Widget;
        Widget.SetRawView(5, 6);
        json j = {{"view_x_min", 70}, {"view_x_max", 80}, {"area_mode", true}};
        // The null entry stands for the missing key: nothing is written to j in that round.
        if (!Initialised.is_null())
            j["view_initialized"] = Initialised;
        Widget.ApplyExtraState(j);
        EXPECT_TRUE(Widget.bAreaMode);  // read before the view
        EXPECT_FALSE(Widget.Initialized()) << Initialised;
        EXPECT_EQ(Widget.View(), View(5, 6)) << Initialised;
    }
}

// JSON text cannot carry infinities (the parser refuses them), but a state built in memory
// can; the view is mended on reading.
TEST(state, NonFiniteOrReversedViewsAreMended)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* Name;
        double Min, Max;
        bool bData;
        View Want;
    };
    // From -1e308 to 1e308 both bounds are finite, but the difference of 2e308 exceeds the largest
    // double, so the width becomes infinite. Near 1.7e308 neighbouring doubles lie about 2e292
    // apart, so adding a minimum span of 1 changes nothing and the maximum has to move by a whole
    // spacing.
    const Case Cases[] = {
        {"infinite minimum", kInf, 5, false, {0, 1}},
        {"NaN maximum", 3, kNaN, true, {0, 1}},
        {"negative infinity", 3, -kInf, true, {0, 1}},
        {"reversed", 60, 40, true, {40, 60}},
        {"width overflows", -1e308, 1e308, true, {0, 100}},
        {"width below the doubles' spacing", 1.7e308, 1.7e308, false, {0, 0}},
        {"at the top of the range: one spacing wide, wider than the data", 1.7e308, 1.7e308, true, {0, 100}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        StateChart Widget;
        if (C.bData)
            Widget.SetModel(RampModel(0, 100));
        Widget.ApplyExtraState({{"view_initialized", true}, {"view_x_min", C.Min}, {"view_x_max", C.Max}});
        const auto [Min, Max] = Widget.View();
        EXPECT_TRUE(std::isfinite(Min) && std::isfinite(Max));
        EXPECT_GE(Max - Min, Widget.MinViewSpan);
        // A view of 0 to 0 can never meet the minimum span, so as a wanted value it marks the case
        // where only finiteness and width are checked.
        if (C.Want != View(0, 0)) {
            EXPECT_DOUBLE_EQ(Min, C.Want.first);
            EXPECT_DOUBLE_EQ(Max, C.Want.second);
        }
    }
}

TEST(state, OtherVersionsAreSkipped)
{
    StateChart Widget;
    Widget.SetRawView(5, 6);
    Widget.Load({{"state_version", 2}, {"area_mode", true}, {"view_initialized", true}, {"view_x_min", 1}});
    EXPECT_FALSE(Widget.bAreaMode);
    EXPECT_EQ(Widget.View(), View(5, 6));
    // Not a number: version 1.
    Widget.Load({{"state_version", "2"}, {"area_mode", true}});
    EXPECT_TRUE(Widget.bAreaMode);
    // Not an object at all: nothing read, nothing thrown.
    Widget.ApplyExtraState(json::array({1, 2}));
    Widget.ApplyExtraState(json("text"));
    EXPECT_EQ(Widget.View(), View(5, 6));
}

} // namespace
