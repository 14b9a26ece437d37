// The transfer gear on the recording renderer: the glow gears, the main gear and the rings
// with their triangle counts, the angle that turns once per 8 GiB moved and restarts for a
// new job, and the percent text.
#include <gtest/gtest.h>

#include <cmath>

#include "commander/divazaduvudpanel_internal.h"
#include "transfer_env.h"

namespace {

using namespace divazaduvudpanel_internal;
constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint64_t kGiB = 1ull << 30;

class gear : public commander_test::TransferTest
{
protected:
    // The triangle calls of the gear: those drawn after the last rectangle of the frame,
    // which is its card.
    std::vector<tarvik_test::RendCall> GearTriangles() const
    {
        std::vector<tarvik_test::RendCall> Out;
        for (const tarvik_test::RendCall& C : Rend.Calls()) {
            if (C.Name == "drawRect")
                Out.clear();
            else if (C.Name == "drawTriangles")
                Out.push_back(C);
        }
        return Out;
    }
};

TEST_F(gear, ShapesAndRingsOfTheGear)
{
    MakeOverTrees();
    auto Job = HoldJob(false, 100 * kGiB, 40 * kGiB);
    Frame();
    Rend.Clear();
    Frame();
    const auto Calls = GearTriangles();
    ASSERT_EQ(Calls.size(), 8u); // 4 glow gears, main gear, hub, spinner, progress ring
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Calls[size_t(i)].Points.size(), 24u * 6) << i;
        EXPECT_NEAR(Calls[size_t(i)].Color.Alpha, 0.10 + 0.07 * i, 1e-6);
        EXPECT_NEAR(Calls[size_t(i)].Color.B, 0.98, 1e-6);
    }
    EXPECT_EQ(Calls[4].Points.size(), 28u * 6);
    EXPECT_NEAR(Calls[4].Color.G, 0.78, 1e-6);
    EXPECT_EQ(Calls[5].Points.size(), 48u * 6);
    // Spinner: sweep (0.22 + 0.56 x 0.4) turns; progress ring 0.4 turns.
    const auto Segments = [](double Turns) { return std::max(8, int(std::ceil(72.0 * Turns))); };
    EXPECT_EQ(Calls[6].Points.size(), size_t(Segments(0.22 + 0.56 * 0.4)) * 12);
    EXPECT_EQ(Calls[7].Points.size(), size_t(Segments(0.4)) * 12);
    EXPECT_NEAR(Calls[7].Color.Alpha, 0.86, 1e-6);
    EXPECT_EQ(Rend.GroupDepth(), 0);

    // A requested cancel dims the progress ring; the background hides the gear.
    Job->RequestCancel();
    Rend.Clear();
    Frame();
    EXPECT_NEAR(GearTriangles().back().Color.Alpha, 0.5, 1e-6);
    Panel->MoveTransferToBackground();
    Rend.Clear();
    Frame();
    EXPECT_TRUE(GearTriangles().empty());
}

TEST_F(gear, RingSegmentsFollowTheSweep)
{
    GLColor C(1, 1, 1, 1);
    for (double Sweep : {0.1, 1.0, kTwoPi / 8.0, kTwoPi * 0.5, kTwoPi, -1.0}) {
        Rend.Clear();
        DrawTransferGearRing(0, 0, 0.1, 0.2, 0.3, Sweep, C, 1.0);
        if (Sweep <= 0.0) {
            EXPECT_TRUE(Rend.CallsNamed("drawTriangles").empty());
            continue;
        }
        const size_t Expected = size_t(std::max(8, int(std::ceil(72.0 * std::abs(Sweep) / kTwoPi))));
        ASSERT_EQ(Rend.CallsNamed("drawTriangles").size(), 1u);
        EXPECT_EQ(Rend.CallsNamed("drawTriangles")[0].Points.size(), Expected * 12) << Sweep;
    }
    Rend.Clear();
    DrawTransferGearRing(0, 0, 0.2, 0.2, 0.0, 1.0, C, 1.0);
    EXPECT_TRUE(Rend.Calls().empty());
    // A gear's rim alternates between the outer and the inner radius.
    DrawTransferGearShape(0, 0, 0.5, 1.0, 3, 0.0, C, 1.0);
    const auto Pts = Rend.CallsNamed("drawTriangles").at(0).Points;
    ASSERT_EQ(Pts.size(), 6u * 6);
    EXPECT_NEAR(std::hypot(Pts[2], Pts[3]), 1.0, 1e-6);
    EXPECT_NEAR(std::hypot(Pts[4], Pts[5]), 0.5, 1e-6);
    EXPECT_NEAR(std::hypot(Pts[8], Pts[9]), 0.5, 1e-6);
    EXPECT_NEAR(std::hypot(Pts[10], Pts[11]), 1.0, 1e-6);
}

TEST_F(gear, OneTurnPerEightGibibytesAndARestartForANewJob)
{
    MakeOverTrees();
    auto Job = HoldJob(false, 64 * kGiB, 0);
    Frame();
    EXPECT_EQ(Panel->TransferGearAngle, 0.0);
    Job->AddBytesDone(kGiB);
    Frame();
    EXPECT_NEAR(Panel->TransferGearAngle, kTwoPi / 8.0, 1e-9);
    Frame(); // no bytes moved: no turn
    EXPECT_NEAR(Panel->TransferGearAngle, kTwoPi / 8.0, 1e-9);
    Job->AddBytesDone(8 * kGiB); // a whole turn more wraps to the same angle
    Frame();
    EXPECT_NEAR(Panel->TransferGearAngle, kTwoPi / 8.0, 1e-9);
    Job->AddBytesDone(3 * kGiB);
    Frame();
    EXPECT_NEAR(Panel->TransferGearAngle, kTwoPi / 2.0, 1e-9);

    Job->FinishSuccess("Done");
    Frame();
    auto Next = HoldJob(false, 64 * kGiB, 5 * kGiB);
    Frame();
    EXPECT_EQ(Panel->pTransferGearTrackedJob, Next.get());
    EXPECT_EQ(Panel->TransferGearAngle, 0.0);
}

TEST_F(gear, PercentText)
{
    EXPECT_EQ(TransferGearPercentText(0.0), "00%");
    EXPECT_EQ(TransferGearPercentText(0.05), "05%");
    EXPECT_EQ(TransferGearPercentText(0.4), "40%");
    EXPECT_EQ(TransferGearPercentText(0.996), "100%");
    EXPECT_EQ(TransferGearPercentText(7.0), "100%");
    EXPECT_EQ(TransferGearPercentText(std::nan("")), "00%");
}

} // namespace
