// The scene camera in plain maths: its projection and orbit view against GLM, the picking ray
// of the viewport's top-down edge case, world -> pixel -> ray -> plane round trips, the flight
// window's model-stack sequence on the batcher, and the clamps of degenerate cameras.
#include <cmath>
#include <random>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include "gfx/scene_camera.h"
#include "gpu_test_access.h"

namespace {

// Checks SceneCamera by arithmetic alone, with no GL context: its matrices against GLM and the
// batch's model stack, its picking rays by going from world to pixel and back, and its clamps with
// hopeless input. Build turns one of these records into a camera, setting the projection first and
// then the orbit view. Angles are in degrees, as the camera takes them. GLM wants radians, so they
// are converted where it is called.
struct CamCase
{
    double Fov, Aspect, Near, Far;
    double PanX, PanY, Distance, Pitch, Yaw;
    Vec3D Target;
};

// Besides ordinary views the rows hold a yaw of more than one turn (710), a steep downward look
// (84), a field of view at its upper limit of 170, and a distance of 0, which puts the eye on the
// target.
const CamCase kCamCases[] = {
    {45, 1.0, 0.1, 1000, 0, 0, 10, 0, 0, {0, 0, 0}},
    {48, 1.6, 0.1, 2000, 3, -7, 270, 24, -32, {0, 0, 0}},
    {60, 0.5, 1, 50000, -12.5, 4, 4000, 55, 135, {1024, 80, -512}},
    {90, 2.35, 0.01, 100, 0.25, 0.5, 3, -80, 359, {-2, 1, 3}},
    {20, 1.333, 5, 9000, 0, 0, 900, 84, 710, {100, 0, 100}},
    {170, 3.0, 0.5, 600, 1, 1, 0, 90, -90, {0, 0, 0}},
};

// |a - b| within Tolerance x max(1, |b|), element by element.
void ExpectMatrixNear(const float* Ours, const double* Reference, double Tolerance, const std::string& What)
{
    // Our elements are floats and the reference is double, so the allowance grows with the value:
    // a translation of 4000 may be off by 0.004, while an element near 0 gets 1e-6.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Ours[i], Reference[i], Tolerance * std::max(1.0, std::fabs(Reference[i])))
            << What << " element " << i;
}

// GLM multiplies each new step on the right, so a point goes through them in reverse: moved by
// -Target, turned by yaw, then by pitch, and last shifted by the pan and pushed back by the
// distance. Exchanging the two rotations would tilt the orbit axis.
glm::dmat4 GlmOrbitView(const CamCase& C)
{
    glm::dmat4 V = glm::translate(glm::dmat4(1.0), glm::dvec3(C.PanX, C.PanY, -C.Distance));
    V = glm::rotate(V, glm::radians(C.Pitch), glm::dvec3(1, 0, 0));
    V = glm::rotate(V, glm::radians(C.Yaw), glm::dvec3(0, 1, 0));
    return glm::translate(V, glm::dvec3(-C.Target.X, -C.Target.Y, -C.Target.Z));
}

// Sets no viewport, so a test that works in pixels has to call SetViewport on the result.
SceneCamera Build(const CamCase& C)
{
    SceneCamera Camera;
    Camera.SetPerspective(C.Fov, C.Aspect, C.Near, C.Far);
    Camera.SetOrbitView(C.PanX, C.PanY, C.Distance, C.Pitch, C.Yaw, C.Target);
    return Camera;
}

TEST(camera, ProjectionAndViewMatchGlm)
{
    for (const CamCase& C : kCamCases) {
        const SceneCamera Camera = Build(C);
        const std::string Name = "fov " + std::to_string(C.Fov) + " distance " + std::to_string(C.Distance);
        const glm::dmat4 P = glm::perspective(glm::radians(C.Fov), C.Aspect, C.Near, C.Far);
        const glm::dmat4 V = GlmOrbitView(C);
        ExpectMatrixNear(Camera.Projection(), glm::value_ptr(P), 1e-6, Name + " projection");
        ExpectMatrixNear(Camera.View(), glm::value_ptr(V), 1e-6, Name + " view");
        // Multiplied in double, so the combined matrix is measured against the product itself and
        // not against one made from rounded floats.
        const glm::dmat4 PV = P * V;
        ExpectMatrixNear(Camera.ViewProjection(), glm::value_ptr(PV), 1e-6, Name + " view-projection");
        const glm::dmat4 Inverse = glm::inverse(PV);
        ExpectMatrixNear(Camera.InverseViewProjection(), glm::value_ptr(Inverse), 1e-6, Name + " inverse");
    }
}

TEST(camera, CentreRayLookingStraightDownMeetsTheTarget)
{
    // Yaw 0, pitch 90, no screen pan: the centre ray meets y = h right under the target.
    for (double h : {0.0, 35.0, -12.0}) {
        SceneCamera Camera;
        Camera.SetPerspective(45, 1.5, 0.1, 5000);
        Camera.SetOrbitView(0, 0, 400, 90, 0, {250, 0, -130});
        const SceneRay Ray = Camera.RayThrough01(0.5, 0.5);
        Vec3D Hit;
        // The eye stands 400 above the target at (250, 400, -130). Looking straight down, X and Z
        // stay the same at any height, so h = 35 gives (250, 35, -130).
        ASSERT_TRUE(SceneCamera::IntersectHeight(Ray, h, Hit));
        EXPECT_NEAR(Hit.X, 250, 1e-9);
        EXPECT_NEAR(Hit.Y, h, 1e-12);
        EXPECT_NEAR(Hit.Z, -130, 1e-9);
    }
}

TEST(camera, WorldPixelRayPlaneRoundTrips)
{
    // The fixed seed repeats the same run, so the case number in a failure message can be found
    // again.
    std::mt19937 Random(208);
    std::uniform_real_distribution<double> U(0.0, 1.0);
    int Checked = 0;
    for (int i = 0; i < 1000; ++i) {
        // The ranges stay clear of the camera's clamps, with a field of view of 20 to 120 and a
        // pitch of -85 to 85. A clamped value would no longer match the record.
        const CamCase C{20 + 100 * U(Random), 0.5 + 2.5 * U(Random), 0.05 + U(Random), 100000,
                        40 * U(Random) - 20, 40 * U(Random) - 20, 5 + 500 * U(Random), 170 * U(Random) - 85,
                        720 * U(Random) - 360, {2000 * U(Random) - 1000, 200 * U(Random) - 100, 2000 * U(Random) - 1000}};
        SceneCamera Camera = Build(C);
        Camera.SetViewport(int(100 * U(Random)), int(100 * U(Random)), 200 + int(1800 * U(Random)),
                           200 + int(1000 * U(Random)));
        // Points are scattered round the target within half the distance plus 10, so with a short
        // distance some fall behind the eye. Those cannot be projected and are skipped.
        const double Reach = 0.5 * C.Distance + 10;
        const Vec3D World{C.Target.X + Reach * (2 * U(Random) - 1), C.Target.Y + Reach * (2 * U(Random) - 1),
                          C.Target.Z + Reach * (2 * U(Random) - 1)};
        Vec3D Pixel;
        if (!Camera.WorldToPixel(World, Pixel))
            continue;
        double X01 = 0, Y01 = 0;
        Camera.PixelTo01(Pixel.X, Pixel.Y, X01, Y01);
        const SceneRay Ray = Camera.RayThrough01(X01, Y01);
        // A grazing ray turns any rounding into a long slide along the plane.
        if (std::fabs(Ray.Direction.Y) < 0.05)
            continue;
        Vec3D Hit;
        // The ray through the point's pixel crosses the plane at the point's own height in the
        // point itself, so X and Z must come back unchanged.
        ASSERT_TRUE(SceneCamera::IntersectHeight(Ray, World.Y, Hit)) << "case " << i;
        // Errors grow with the range, so a distance of 500 allows 0.0005.
        const double Tolerance = 1e-6 * std::max(C.Distance, 1.0);
        EXPECT_NEAR(Hit.X, World.X, Tolerance) << "case " << i;
        EXPECT_NEAR(Hit.Z, World.Z, Tolerance) << "case " << i;
        ++Checked;
    }
    // Guards against a test that passes because the two skips above threw nearly everything away.
    EXPECT_GT(Checked, 500);
}

TEST(camera, FlightWindowViewEqualsTheBatchModelStack)
{
    // Translate(PanX, PanY - Height, -Distance), Rotate(pitch about X), Rotate(yaw about Y).
    struct Flight
    {
        double PanX, PanY, Height, Distance, Pitch, Yaw;
    };
    const Flight Cases[] = {
        {0, 0, 7, 270, 24, -32}, {12.5, -3, 7, 28, -80, 400}, {-40, 60, 7, 700, 80, 181}, {0, 0, 0, 100, 0, 0}};
    for (const Flight& F : Cases) {
        ImmediateBatch Batch;
        // The orbit view has no height of its own, so the height is taken off the vertical pan on
        // both sides: pan 0 and height 7 give -7. The calls run in the order of the view's own
        // steps, and the rotations must not be exchanged.
        Batch.Translate(float(F.PanX), float(F.PanY - F.Height), float(-F.Distance));
        Batch.Rotate(float(F.Pitch), 1, 0, 0);
        Batch.Rotate(float(F.Yaw), 0, 1, 0);
        SceneCamera Camera;
        // With the target left out the view orbits the origin, which matches a stack that has no
        // final translation.
        Camera.SetOrbitView(F.PanX, F.PanY - F.Height, F.Distance, F.Pitch, F.Yaw);
        const float* Stack = ImmediateBatchTestAccess::Model(Batch);
        double Reference[16];
        // Widened to double because the comparison takes its reference in that type; no precision
        // is gained.
        for (int i = 0; i < 16; ++i)
            Reference[i] = Stack[i];
        // The batch works in single precision: a few float steps per element.
        ExpectMatrixNear(Camera.View(), Reference, 2e-6, "distance " + std::to_string(F.Distance));
    }
}

// Rejects infinities as well as NaN, in any of the 16 elements.
bool Finite16(const float* M)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(M[i]))
            return false;
    return true;
}

TEST(camera, DegenerateCamerasAreClampedFiniteAndInvertible)
{
    const double NaN = std::nan("");
    struct Clamp
    {
        double Fov, Aspect, Near, Far, Distance, Pitch;
        double WantFov, WantAspect, WantNear;
    };
    // The field of view is held to 1 to 170, the aspect to at least 1e-9 and the near plane to at
    // least 1e-4. NaN compares false with both limits, so a plain clamp would pass it on; here it
    // has to come out as 1. Where far does not exceed near, near is kept and far has to give way.
    // The last two rows look straight down and straight up, the first of them from a distance of
    // 0.
    const Clamp Cases[] = {
        {0, 1, 0.1, 100, 10, 0, 1, 1, 0.1},
        {-30, 1, 0.1, 100, 10, 0, 1, 1, 0.1},
        {200, 1, 0.1, 100, 10, 0, 170, 1, 0.1},
        {NaN, 1, 0.1, 100, 10, 0, 1, 1, 0.1},
        {45, 0, 0.1, 100, 10, 0, 45, 1e-9, 0.1},
        {45, -2, 0.1, 100, 10, 0, 45, 1e-9, 0.1},
        {45, 1, 0, 100, 10, 0, 45, 1, 1e-4},
        {45, 1, 5, 5, 10, 0, 45, 1, 5},
        {45, 1, 5, 1, 10, 0, 45, 1, 5},
        {45, 1, 0.1, 100, 0, 90, 45, 1, 0.1},
        {45, 1, 0.1, 100, 10, -90, 45, 1, 0.1},
    };
    for (const Clamp& C : Cases) {
        SceneCamera Camera;
        Camera.SetPerspective(C.Fov, C.Aspect, C.Near, C.Far);
        Camera.SetOrbitView(0, 0, C.Distance, C.Pitch, 0);
        const std::string Name = "fov " + std::to_string(C.Fov) + " aspect " + std::to_string(C.Aspect) +
                                 " near " + std::to_string(C.Near) + " far " + std::to_string(C.Far);
        EXPECT_DOUBLE_EQ(Camera.FovYDeg(), C.WantFov) << Name;
        EXPECT_DOUBLE_EQ(Camera.Aspect(), C.WantAspect) << Name;
        EXPECT_DOUBLE_EQ(Camera.Near(), C.WantNear) << Name;
        // Only the order of the planes is checked, so the amount by which far is pushed out may
        // change.
        EXPECT_GT(Camera.Far(), Camera.Near()) << Name;
        EXPECT_TRUE(Finite16(Camera.Projection()) && Finite16(Camera.View()) && Finite16(Camera.ViewProjection()) &&
                    Finite16(Camera.InverseViewProjection()))
            << Name;
        // Invertible: the inverse times the view-projection is the identity.
        const float* A = Camera.InverseViewProjection();
        const float* B = Camera.ViewProjection();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double Sum = 0;
                // Adds up the sizes of the terms without their signs. With an aspect of 1e-9 huge
                // terms cancel, and the rounding they leave follows their size and not the result,
                // so the tolerance is scaled by this sum.
                double Scale = 0;
                for (int k = 0; k < 4; ++k) {
                    Sum += double(A[k * 4 + r]) * B[c * 4 + k];
                    Scale += std::fabs(double(A[k * 4 + r]) * B[c * 4 + k]);
                }
                EXPECT_NEAR(Sum, r == c ? 1.0 : 0.0, 1e-5 * std::max(1.0, Scale)) << Name;
            }
        // Off the centre on both axes, so that the whole inverse takes part in the direction.
        const SceneRay Ray = Camera.RayThrough01(0.3, 0.8);
        EXPECT_TRUE(std::isfinite(Ray.Direction.X) && std::isfinite(Ray.Direction.Y) &&
                    std::isfinite(Ray.Direction.Z))
            << Name;
    }
}

TEST(camera, RayParallelToThePlaneIsAMissNotNaN)
{
    // Pitch 0, no pan: the centre ray runs along y = 0.
    SceneCamera Camera;
    Camera.SetPerspective(45, 1, 0.1, 100);
    Camera.SetOrbitView(0, 0, 10, 0, 30);
    // The sevens show that a miss leaves the output alone.
    Vec3D Hit{7, 7, 7};
    // The height along the ray does not change, so solving for the crossing would divide by zero;
    // the function has to report a miss first.
    EXPECT_FALSE(SceneCamera::IntersectHeight(Camera.RayThrough01(0.5, 0.5), 0.0, Hit));
    EXPECT_EQ(Hit.X, 7);
    // Looking up from above the plane: the plane lies behind the eye.
    Camera.SetOrbitView(0, 0, 10, -60, 0, {0, 50, 0});
    // The eye is at about 50 - 10 * sin 60 = 41.3 and looks upwards, so the line meets y = 0
    // behind it. A crossing at a negative distance must not count as a hit.
    EXPECT_FALSE(SceneCamera::IntersectHeight(Camera.RayThrough01(0.5, 0.5), 0.0, Hit));
}

TEST(camera, AxesAreOrthonormalAndForwardIsTheCentreRay)
{
    for (const CamCase& C : kCamCases) {
        const SceneCamera Camera = Build(C);
        const Vec3D R = Camera.Right(), U = Camera.Up(), F = Camera.Forward();
        auto Dot = [](const Vec3D& a, const Vec3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; };
        // Limits this tight need the axes in double; values taken from the float matrices would
        // miss them.
        EXPECT_NEAR(Dot(R, R), 1, 1e-12);
        EXPECT_NEAR(Dot(U, U), 1, 1e-12);
        EXPECT_NEAR(Dot(F, F), 1, 1e-12);
        EXPECT_NEAR(Dot(R, U), 0, 1e-12);
        EXPECT_NEAR(Dot(R, F), 0, 1e-12);
        const SceneRay Centre = Camera.RayThrough01(0.5, 0.5);
        // Two unit vectors have a dot product of 1 only when they point the same way, so this one
        // number compares both directions.
        EXPECT_NEAR(Dot(Centre.Direction, F), 1, 1e-12);
        // A point one unit to the right of the eye along Right projects right of the centre.
        const Vec3D Eye = Camera.EyePosition();
        // Ten units ahead puts the point between the near and far planes in each of the cases, the
        // largest near being 5. It has no part along Up, so its Y must come out as 0 while X is
        // positive.
        const Vec3D Ahead{Eye.X + 10 * F.X + R.X, Eye.Y + 10 * F.Y + R.Y, Eye.Z + 10 * F.Z + R.Z};
        Vec3D Ndc;
        ASSERT_TRUE(Camera.WorldToNdc(Ahead, Ndc));
        EXPECT_GT(Ndc.X, 0);
        EXPECT_NEAR(Ndc.Y, 0, 1e-9);
    }
}

} // namespace
