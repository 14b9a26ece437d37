// The rectangle selection on a flat map without GL: a click's nearest unit in list order, the
// pick radius of small and large units, the aircraft group against ground units, Shift adding
// with the count of earlier units, the click and rectangle thresholds, a rectangle whose
// corners miss the ground, destroyed vehicles; and both order overlays on the recording
// renderer (the rectangle's fill and edges, the path line and the slot markers).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pointer_fixture.h"
#include "recording_rend.h"
#include "spring/airsim.h"

namespace {

using pointer_test::PtViewFixture;

class select : public PtViewFixture
{
protected:
    void SetUp() override
    {
        PtViewFixture::SetUp();
        Root.pRend = &Rend;
    }
    // Vehicle I at the ground under (X01, Y01) moved by (DX, DZ) world units.
    void Put(std::size_t I, double X01, double Y01, double DX = 0.0, double DZ = 0.0)
    {
        const Vec3D G = Ground(X01, Y01);
        View.GetControllableVehicles()[I]->Position = Vec3D{G.X + DX, 0.0, G.Z + DZ};
    }
    std::vector<int> SelectedIndices() const
    {
        std::vector<int> Out;
        for (std::size_t I = 0; I < View.SelectedVehicles.size(); ++I)
            if (View.SelectedVehicles[I])
                Out.push_back(int(I));
        return Out;
    }
    static void SlExpectPoint(const tarvik_test::RendCall& Line, float X1, float Y1, float X2, float Y2,
                              const std::string& What)
    {
        ASSERT_EQ(Line.Args.size(), 5u) << What;
        EXPECT_NEAR(Line.Args[0], X1, 1e-5) << What;
        EXPECT_NEAR(Line.Args[1], Y1, 1e-5) << What;
        EXPECT_NEAR(Line.Args[2], X2, 1e-5) << What;
        EXPECT_NEAR(Line.Args[3], Y2, 1e-5) << What;
    }

    tarvik_test::RecordingRend Rend;
};

// The cases stay in this namespace: there the suite's name is the fixture, not POSIX's
// select().

TEST_F(select, AClickBetweenTwoUnitsTakesTheFirstInListOrder)
{
    Put(2, 0.5, 0.5, 10.0, 0.0);
    Put(1, 0.5, 0.5, -10.0, 0.0);
    View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{1});
    EXPECT_EQ(View.SelectedVehicleIndex, 1);
    EXPECT_EQ(Status(), "1 unit(s) selected. Right click to move.");
}

TEST_F(select, PickRadiusIsAtLeast28AndGrowsWithTheUnit)
{
    struct Case
    {
        float Radius;
        double Distance;
        bool bPicked;
    };
    const Case Cases[] = {
        {5.0f, 27.5, true}, {5.0f, 28.5, false}, {18.0f, 27.9, true},
        {40.0f, 57.5, true}, {40.0f, 58.5, false},
    };
    for (const Case& C : Cases) {
        View.MapVehicle.Radius = C.Radius;
        Put(0, 0.5, 0.5, 0.0, C.Distance);
        View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
        EXPECT_EQ(View.SelectedVehicles[0], C.bPicked) << C.Radius << " at " << C.Distance;
        EXPECT_EQ(Status(), C.bPicked ? "1 unit(s) selected. Right click to move." : "No units selected.");
    }
}

TEST_F(select, TheAircraftCloserThanEveryUnitWinsAndCountsAsOne)
{
    AirUnit& Unit = View.AirSimulation.SpawnAircraft();
    Vec3D Above;
    ASSERT_TRUE(View.ScreenToSpringMapWorldAtHeight(0.5, 0.5, 150.0, Above));
    Unit.Aircraft.Position = Vec3D{Above.X + 5.0, 150.0, Above.Z};
    Put(0, 0.5, 0.5, 10.0, 0.0);
    View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
    EXPECT_TRUE(View.bSelectedAirUnit);
    EXPECT_TRUE(SelectedIndices().empty());
    EXPECT_EQ(Status(), "1 unit(s) selected. Right click to move.");
    // A unit closer than the aircraft takes the click instead.
    Put(0, 0.5, 0.5, 2.0, 0.0);
    View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
    EXPECT_FALSE(View.bSelectedAirUnit);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{0});
    // A rectangle round both: the group counts once beside the unit.
    View.SelectVehiclesInScreenRect(0.4, 0.4, 0.6, 0.6, false);
    EXPECT_TRUE(View.bSelectedAirUnit);
    EXPECT_EQ(Status(), "2 unit(s) selected. Right click to move.");
}

TEST_F(select, ShiftAddsAndTheCountIncludesEarlierUnits)
{
    Put(1, 0.2, 0.2);
    Put(2, 0.3, 0.3);
    Put(3, 0.7, 0.7);
    View.SelectVehiclesInScreenRect(0.1, 0.1, 0.4, 0.4, false);
    EXPECT_EQ(SelectedIndices(), (std::vector<int>{1, 2}));
    EXPECT_EQ(View.SelectedVehicleIndex, 2) << "the last one inside";
    View.SelectVehiclesInScreenRect(0.8, 0.8, 0.6, 0.6, true);
    EXPECT_EQ(SelectedIndices(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Status(), "3 unit(s) selected. Right click to move.");
    View.SelectVehiclesInScreenRect(0.6, 0.6, 0.8, 0.8, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{3});
    // A selection of the wrong length starts again from all clear.
    View.SelectedVehicles.assign(2, true);
    View.SelectVehiclesInScreenRect(0.6, 0.6, 0.8, 0.8, true);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{3});
}

TEST_F(select, ClickAndRectangleThresholds)
{
    // 25 world units from the corner, off both axes: within a click's reach, outside the
    // rectangle.
    Put(0, 0.5, 0.5, -17.68, -17.68);
    struct Case
    {
        double X2, Y2;
        bool bClick;
    };
    const Case Cases[] = {{0.511, 0.511, true}, {0.513, 0.5, false}, {0.5, 0.513, false}, {0.5, 0.5, true}};
    for (const Case& C : Cases) {
        View.SelectVehiclesInScreenRect(0.5, 0.5, C.X2, C.Y2, false);
        EXPECT_EQ(View.SelectedVehicles[0], C.bClick) << C.X2 << "," << C.Y2;
    }
}

TEST_F(select, ARectangleWhoseCornersMissTheGroundSelectsNothingAndSaysNothing)
{
    View.OrbitPitchDeg = 8.0; // the top of the view looks over the horizon
    for (int I : {0, 2, 3, 4})
        View.GetControllableVehicles()[std::size_t(I)]->Position = Vec3D{9000.0, 0.0, 9000.0};
    Put(1, 0.5, 0.8);
    View.SelectedVehicles[0] = true;
    View.bSelectedAirUnit = true;
    View.SelectVehiclesInScreenRect(0.2, 0.0, 0.8, 0.9, false);
    EXPECT_TRUE(SelectedIndices().empty()) << "cleared, as a plain selection does";
    EXPECT_FALSE(View.bSelectedAirUnit);
    EXPECT_EQ(Status(), "");
    View.SelectVehiclesInScreenRect(0.5, 0.0, 0.5, 0.0, false);
    EXPECT_EQ(Status(), "") << "a click over the horizon";
    View.SelectVehiclesInScreenRect(0.2, 0.5, 0.8, 0.9, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{1}) << "the same rectangle below the horizon";
    // Units off: nothing at all.
    View.bEnableSpringMapUnits = false;
    View.SelectVehiclesInScreenRect(0.0, 0.0, 1.0, 1.0, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{1});
}

// Destroyed vehicles take no orders: never selected by a click or a rectangle, and the count
// leaves out one destroyed after it was selected.
TEST_F(select, DestroyedVehiclesAreNeverSelectedNorCounted)
{
    Put(1, 0.5, 0.5);
    Put(2, 0.5, 0.5, 15.0, 0.0);
    View.GetControllableVehicles()[1]->bDestroyed = true;
    View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{2}) << "the click passes to the live unit";
    View.SelectVehiclesInScreenRect(0.4, 0.4, 0.6, 0.6, false);
    EXPECT_EQ(SelectedIndices(), std::vector<int>{2});
    EXPECT_EQ(Status(), "1 unit(s) selected. Right click to move.");
    View.GetControllableVehicles()[2]->bDestroyed = true;
    View.SelectVehiclesInScreenRect(0.5, 0.5, 0.5, 0.5, false);
    EXPECT_EQ(Status(), "No units selected.");

    View.GetControllableVehicles()[1]->bDestroyed = false;
    View.GetControllableVehicles()[2]->bDestroyed = false;
    View.SelectVehiclesInScreenRect(0.4, 0.4, 0.6, 0.6, false);
    EXPECT_EQ(SelectedIndices(), (std::vector<int>{1, 2}));
    View.GetControllableVehicles()[1]->bDestroyed = true;
    Put(3, 0.2, 0.2);
    View.SelectVehiclesInScreenRect(0.1, 0.1, 0.3, 0.3, true);
    EXPECT_EQ(SelectedIndices(), (std::vector<int>{2, 3}));
    EXPECT_EQ(Status(), "2 unit(s) selected. Right click to move.");
}

TEST_F(select, SelectionRectangleFillsThenOutlinesAndNothingBelowAThousandth)
{
    View.bUnitSelectionDragging = true;
    View.UnitSelectionStartX01 = 0.6, View.UnitSelectionStartY01 = 0.7;
    View.UnitSelectionEndX01 = 0.6005, View.UnitSelectionEndY01 = 0.7009;
    View.RenderUnitSelectionOverlay();
    EXPECT_TRUE(Rend.Calls().empty());

    View.UnitSelectionEndX01 = 0.2, View.UnitSelectionEndY01 = 0.3;
    View.RenderUnitSelectionOverlay();
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawLine", "drawLine", "drawLine",
                                                      "drawLine", "endFrame"}));
    // Local (0.2, 0.3) .. (0.6, 0.7) is x -0.6 .. 0.2, y 0.4 .. -0.4.
    const tarvik_test::RendCall& Fill = Rend.Calls()[1];
    ASSERT_EQ(Fill.Args.size(), 4u);
    EXPECT_NEAR(Fill.Args[0], -0.6f, 1e-6);
    EXPECT_NEAR(Fill.Args[1], 0.4f, 1e-6);
    EXPECT_NEAR(Fill.Args[2], 0.2f, 1e-6);
    EXPECT_NEAR(Fill.Args[3], -0.4f, 1e-6);
    EXPECT_FLOAT_EQ(Fill.Color.R, 0.18f);
    EXPECT_FLOAT_EQ(Fill.Color.G, 0.82f);
    EXPECT_FLOAT_EQ(Fill.Color.B, 1.0f);
    EXPECT_FLOAT_EQ(Fill.Color.Alpha, 0.12f);
    const auto Lines = Rend.CallsNamed("drawLine");
    SlExpectPoint(Lines[0], -0.6f, 0.4f, 0.2f, 0.4f, "min-y edge");
    SlExpectPoint(Lines[1], 0.2f, 0.4f, 0.2f, -0.4f, "max-x edge");
    SlExpectPoint(Lines[2], 0.2f, -0.4f, -0.6f, -0.4f, "max-y edge");
    SlExpectPoint(Lines[3], -0.6f, -0.4f, -0.6f, 0.4f, "min-x edge");
    for (const auto& L : Lines) {
        EXPECT_FLOAT_EQ(L.Args[4], 1.5f);
        EXPECT_FLOAT_EQ(L.Color.R, 0.3f);
        EXPECT_FLOAT_EQ(L.Color.G, 0.92f);
        EXPECT_FLOAT_EQ(L.Color.Alpha, 0.96f);
    }

    // A refused frame, no drag, or units off: nothing.
    Rend.Clear();
    Rend.FailNextBeginFrames(1);
    View.RenderUnitSelectionOverlay();
    EXPECT_EQ(Rend.Names(), std::vector<std::string>{"beginFrame"});
    Rend.Clear();
    View.bEnableSpringMapUnits = false;
    View.RenderUnitSelectionOverlay();
    View.bEnableSpringMapUnits = true;
    View.bUnitSelectionDragging = false;
    View.RenderUnitSelectionOverlay();
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(select, FormationOverlayDrawsThePathAndOneMarkerPerSlot)
{
    View.bFormationOrderDragging = true;
    View.FormationOrderStartX01 = 0.2, View.FormationOrderStartY01 = 0.2;
    View.FormationOrderEndX01 = 0.6, View.FormationOrderEndY01 = 0.6;
    // An L: 0.4 along y = 0.2, then 0.4 down x = 0.6; its half-way point is the corner.
    View.FormationOrderPathX01 = {0.2, 0.6, 0.6};
    View.FormationOrderPathY01 = {0.2, 0.2, 0.6};
    auto Ndc = [](double X01, double Y01) { return std::pair<float, float>{float(-1 + 2 * X01), float(1 - 2 * Y01)}; };
    struct Case
    {
        std::vector<int> Selected;
        std::vector<std::pair<double, double>> Slots; // local points
    };
    const Case Cases[] = {
        {{0, 3, 5}, {{0.2, 0.2}, {0.6, 0.2}, {0.6, 0.6}}},
        {{4}, {{0.6, 0.2}}},
        {{}, {{0.6, 0.2}}},
    };
    for (const Case& C : Cases) {
        View.RaiderVehicles.resize(2);
        View.SelectedVehicles.assign(View.GetControllableVehicles().size(), false);
        for (int I : C.Selected)
            View.SelectedVehicles[std::size_t(I)] = true;
        View.bSelectedAirUnit = true; // the aircraft take no slot
        Rend.Clear();
        View.RenderFormationOrderOverlay();
        ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
        EXPECT_EQ(Rend.Count("beginFrame"), 1u);
        const auto Lines = Rend.CallsNamed("drawLine");
        ASSERT_EQ(Lines.size(), 2 + 2 * C.Slots.size()) << C.Selected.size();
        const auto [AX, AY] = Ndc(0.2, 0.2);
        const auto [BX, BY] = Ndc(0.6, 0.2);
        const auto [CX, CY] = Ndc(0.6, 0.6);
        SlExpectPoint(Lines[0], AX, AY, BX, BY, "first path step");
        SlExpectPoint(Lines[1], BX, BY, CX, CY, "second path step");
        EXPECT_FLOAT_EQ(Lines[0].Args[4], 2.0f);
        EXPECT_FLOAT_EQ(Lines[0].Color.R, 1.0f);
        EXPECT_FLOAT_EQ(Lines[0].Color.G, 0.9f);
        EXPECT_FLOAT_EQ(Lines[0].Color.B, 0.22f);
        for (std::size_t K = 0; K < C.Slots.size(); ++K) {
            const auto [SX, SY] = Ndc(C.Slots[K].first, C.Slots[K].second);
            const std::string What = "slot " + std::to_string(K) + " of " + std::to_string(C.Slots.size());
            SlExpectPoint(Lines[2 + 2 * K], SX - 0.008f, SY, SX + 0.008f, SY, What + " across");
            SlExpectPoint(Lines[3 + 2 * K], SX, SY - 0.008f, SX, SY + 0.008f, What + " up");
            EXPECT_FLOAT_EQ(Lines[2 + 2 * K].Args[4], 1.5f);
            EXPECT_FLOAT_EQ(Lines[2 + 2 * K].Color.R, 0.24f);
            EXPECT_FLOAT_EQ(Lines[2 + 2 * K].Color.Alpha, 0.9f);
        }
    }

    // Without a path (one point, or lists of unequal length): one line start to end, the
    // marker in its middle.
    View.SelectedVehicles.assign(View.GetControllableVehicles().size(), false);
    for (const std::size_t Length : {std::size_t(1), std::size_t(2)}) {
        View.FormationOrderPathX01.assign(Length, 0.3);
        View.FormationOrderPathY01.assign(1, 0.3);
        Rend.Clear();
        View.RenderFormationOrderOverlay();
        const auto Lines = Rend.CallsNamed("drawLine");
        ASSERT_EQ(Lines.size(), 3u);
        const auto [AX, AY] = Ndc(0.2, 0.2);
        const auto [BX, BY] = Ndc(0.6, 0.6);
        SlExpectPoint(Lines[0], AX, AY, BX, BY, "start to end");
        const auto [MX, MY] = Ndc(0.4, 0.4);
        SlExpectPoint(Lines[1], MX - 0.008f, MY, MX + 0.008f, MY, "middle marker");
    }
    View.bFormationOrderDragging = false;
    Rend.Clear();
    View.RenderFormationOrderOverlay();
    EXPECT_TRUE(Rend.Calls().empty());
}

} // namespace
