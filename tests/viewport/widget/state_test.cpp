// GLViewport's saved extra state: the thirteen keys round trip (contrails and, with the toggle
// hidden, auto-rotation come back off), clamps, the quality's conversions with huge floats
// clamped before they become integers, only JSON booleans as flags, and the toggle set without
// a signal when applied after Init.
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "viewport/glviewport.h"
#include "widgets/gltogglebutton.h"

namespace {

using nlohmann::json;

class state : public testing::Test
{
protected:
    JetExhaustDebugSettings& Fx() { return View.JetExhausts.Debug(); }
    // GoogleTest builds a new fixture object for each TEST_F, so View starts every test with its
    // default settings.
    GLViewport View;
};

} // namespace

TEST_F(state, ThirteenKeysRoundTripWithContrailsAndRotationOff)
{
    GLViewport From;
    From.JetExhausts.Debug().ContrailsEnabled = true;
    From.JetExhausts.Debug().Quality = JetExhaustQuality::Medium;
    // Size and budget are set away from the defaults seen in the table below (0.3 against 0.25,
    // 8.0 against 16.6), so a key that ApplyExtraState ignored would show up after the round trip.
    From.NavWidgetSize01 = 0.3;
    From.JetFrameBudgetMs = 8.0;
    json Saved = json::object();
    From.SerializeExtraState(Saved);
    ASSERT_EQ(Saved.size(), 13u);
    // Saving writes the contrails flag as it stands; it is gone only after ApplyExtraState, as the
    // comparison below shows.
    EXPECT_EQ(Saved["ostrel_effects_contrails"], true);
    View.ApplyExtraState(Saved);
    json Back = json::object();
    View.SerializeExtraState(Back);
    // Back is indexed without looking first: on a mutable json, operator[] adds a missing key as
    // null, which differs from a saved flag or number and so fails the comparison.
    for (auto It = Saved.begin(); It != Saved.end(); ++It) {
        SCOPED_TRACE(It.key());
        if (It.key() == "ostrel_effects_contrails" || It.key() == "spring_map_auto_rotate")
            EXPECT_EQ(Back[It.key()], false);
        else
            EXPECT_EQ(Back[It.key()], It.value());
    }
}

TEST_F(state, ValuesAreClampedConvertedOrKept)
{
    struct Case
    {
        const char* Name;
        json State;
        double Size, Margin, Scale, Budget;
        int Quality;
        bool bNav;
    };
    // Far outside the range of int, where a direct conversion from double is undefined behaviour
    // in C++; the limit has to be applied to the double.
    const double Huge = 1e30;
    // A column that a row's keys do not touch stays at its default: 0.25, 0.02, 1.0, 16.6, 2 or
    // true. A fractional quality is truncated (1.9 gives 1). An integer is cut to 32 bits before
    // the range check: 4294967297 is 2^32 + 1, so it ends as 1 and not at the upper limit 2.
    const Case Cases[] = {
        {"size and margin", {{"nav_widget_size01", 0.9}, {"nav_widget_margin01", -1}}, 0.48, 0.0, 1.0, 16.6, 2, true},
        {"quality 5", {{"ostrel_effects_quality", 5}}, 0.25, 0.02, 1.0, 16.6, 2, true},
        {"quality -3", {{"ostrel_effects_quality", -3}}, 0.25, 0.02, 1.0, 16.6, 0, true},
        {"quality 1.9", {{"ostrel_effects_quality", 1.9}}, 0.25, 0.02, 1.0, 16.6, 1, true},
        {"quality true", {{"ostrel_effects_quality", true}}, 0.25, 0.02, 1.0, 16.6, 1, true},
        {"quality a string", {{"ostrel_effects_quality", "High"}}, 0.25, 0.02, 1.0, 16.6, 2, true},
        {"quality 1e30", {{"ostrel_effects_quality", Huge}}, 0.25, 0.02, 1.0, 16.6, 2, true},
        {"quality -1e30", {{"ostrel_effects_quality", -Huge}}, 0.25, 0.02, 1.0, 16.6, 0, true},
        {"quality 2^32 + 1", {{"ostrel_effects_quality", 4294967297ull}}, 0.25, 0.02, 1.0, 16.6, 1, true},
        {"scale low, budget 0", {{"ostrel_effects_render_scale", 0.2}, {"ostrel_effects_budget_ms", 0}}, 0.25, 0.02,
         0.5, 1.0, 2, true},
        {"scale 3, budget 500", {{"ostrel_effects_render_scale", 3}, {"ostrel_effects_budget_ms", 500}}, 0.25, 0.02,
         1.0, 100.0, 2, true},
        {"a number is no flag", {{"show_nav_widget", 1}}, 0.25, 0.02, 1.0, 16.6, 2, true},
        {"a flag", {{"show_nav_widget", false}}, 0.25, 0.02, 1.0, 16.6, 2, false},
        {"null and an array", {{"nav_widget_size01", nullptr}, {"ostrel_effects_budget_ms", json::array()}}, 0.25,
         0.02, 1.0, 16.6, 2, true},
        {"not an object", json::array({1, 2}), 0.25, 0.02, 1.0, 16.6, 2, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new viewport per row: a rejected value keeps what was there, so a reused one would
        // carry over the row before.
        GLViewport V;
        V.ApplyExtraState(C.State);
        EXPECT_DOUBLE_EQ(V.NavWidgetSize01, C.Size);
        EXPECT_DOUBLE_EQ(V.NavWidgetMargin01, C.Margin);
        EXPECT_FLOAT_EQ(V.JetPostProcessRenderScale, float(C.Scale));
        EXPECT_DOUBLE_EQ(V.JetFrameBudgetMs, C.Budget);
        EXPECT_EQ(int(V.JetExhausts.Debug().Quality), C.Quality);
        EXPECT_EQ(V.bShowNavWidget, C.bNav);
        EXPECT_FALSE(V.JetExhausts.Debug().ContrailsEnabled);
    }
}

TEST_F(state, AutoRotationOnlyWithItsToggleShownAndTheToggleFollowsSilently)
{
    const json On = {{"spring_map_auto_rotate", true}};
    // The same state is applied twice, and only bShowSpringMapAutoRotateToggle changes in between,
    // so that flag alone accounts for the different result.
    View.ApplyExtraState(On);
    EXPECT_FALSE(View.bAutoRotateSpringMap);
    View.bShowSpringMapAutoRotateToggle = true;
    View.ApplyExtraState(On);
    EXPECT_TRUE(View.bAutoRotateSpringMap);

    // After Init the toggle follows at once, without a signal.
    View.pAutoRotateToggle = std::make_unique<GLToggleButton>(GLViewport::kAutoRotateToggleId);
    int Signals = 0;
    View.pAutoRotateToggle->SignalToggled.connect([&](bool) { ++Signals; });
    // Sets the toggle to checked with its signal held back (second argument false), so the false
    // applied next has something to change while the count is still 0.
    View.pAutoRotateToggle->SetChecked(true, false);
    View.ApplyExtraState({{"spring_map_auto_rotate", false}});
    EXPECT_FALSE(View.bAutoRotateSpringMap);
    EXPECT_FALSE(View.pAutoRotateToggle->bChecked);
    EXPECT_EQ(Signals, 0);
}
