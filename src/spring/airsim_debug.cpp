/*
 * Builds closed demonstration circuits from parametric formulas and draws one unit's navigation
 * state through DebugDraw. The path builders are independent of the drawing and return points
 * without repeating the first at the end, so closing the loop is left to whoever flies or draws
 * them. Submit only reads the unit, choosing between an orbit view and a path view from its mode
 * and its command.
 */
#include "spring/airsim_debug.h"

#include <algorithm>
#include <cmath>

#include "core/debug_draw.h"
#include "spring/airsim.h"
#include "text/glcolor.h"

namespace {

// A full turn as the builders count it, in single precision.
constexpr float kAirDebugTurn = 6.2831855f;

// Point receives angles from 0 up to one step short of a full turn: with Count 12 they run from 0
// to 330 degrees in steps of 30. Callers clamp Count first, which keeps the division valid.
template <class PointFn> std::vector<Vec3D> AirDebugRing(int Count, PointFn&& Point)
{
    std::vector<Vec3D> Out;
    Out.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i)
        Out.push_back(Point(float(i) * kAirDebugTurn / float(Count)));
    return Out;
}

Vec3D AirDebugAdd(const Vec3D& A, const Vec3D& B, double s = 1.0)
{
    return {A.X + s * B.X, A.Y + s * B.Y, A.Z + s * B.Z};
}

} // namespace

std::vector<Vec3D> AirDebugRenderer::MakePatrolPath(const Vec3D& origin, float radius, float altitude)
{
    const double r = radius, Y = origin.Y + altitude;
    return {{origin.X - r, Y, origin.Z - r},
            {origin.X + r, Y, origin.Z - r},
            {origin.X + r, Y, origin.Z + r},
            {origin.X - r, Y, origin.Z + r}};
}

std::vector<Vec3D> AirDebugRenderer::MakeFigureEightPath(const Vec3D& origin, float radius, float altitude,
                                                         int segments)
{
    const double Y = origin.Y + altitude;
    // X follows sin t and Z follows sin t cos t, which is half of sin 2t, so the figure spans the
    // full radius in X but only half of it in Z. With 16 points, indices 0 and 8 both fall on the
    // crossing.
    return AirDebugRing(std::max(segments, 16), [&](float t) {
        return Vec3D{origin.X + radius * std::sin(t), Y, origin.Z + radius * std::sin(t) * std::cos(t)};
    });
}

std::vector<Vec3D> AirDebugRenderer::MakeOrbitPath(const Vec3D& origin, float radius, float altitude, int segments)
{
    const double Y = origin.Y + altitude;
    return AirDebugRing(std::max(segments, 12), [&](float t) {
        return Vec3D{origin.X + radius * std::sin(t), Y, origin.Z + radius * std::cos(t)};
    });
}

void AirDebugRenderer::Submit(const AirUnit& unit, bool drawTrail, bool drawNavigationPath)
{
    (void)drawTrail;
    const AircraftComponent& A = unit.Aircraft;
    if (!A.DebugDrawEnabled)
        return;
    const DebugDraw::Scope Scope(DebugDraw::Aircraft);
    const GLColor PathColour(0.2f, 0.8f, 1.0f, 0.95f);
    const GLColor TargetColour(1.0f, 0.55f, 0.1f, 1.0f);
    if (drawNavigationPath) {
        const WaypointNavigator& Navigator = unit.Flight.Navigator;
        // A unit in Orbit mode whose command is still a move shows its path instead of the circle.
        if (A.MovementMode == AirMovementMode::Orbit && unit.ActiveCommand.Type != AirCommandType::Move) {
            DebugDraw::Circle(A.OrbitCenter, A.OrbitRadius, PathColour, 48, 0.0f, true, DebugDraw::Aircraft);
            DebugDraw::Cross(A.OrbitCenter, 5.0, TargetColour, 0.0f, true);
        } else {
            // The ordered points come first; the navigator's own path serves units that were given
            // a path without a command.
            const std::vector<Vec3D>& Path =
                unit.ActiveCommand.Points.empty() ? Navigator.Path() : unit.ActiveCommand.Points;
            DebugDraw::PathWidth(Path, PathColour, 1.8f, 0.0f, true);
            // The path line leaves out the leg from last point to first, so a looping route gets
            // it here. A single point has no such leg.
            if (Navigator.IsLooping() && Navigator.Path().size() > 1)
                DebugDraw::Line(Navigator.Path().back(), Navigator.Path().front(), PathColour, 0.0f, true);
            if (const Vec3D* Target = Navigator.CurrentTarget()) {
                DebugDraw::Cross(*Target, 4.0, TargetColour, 0.0f, true);
                DebugDraw::Circle(*Target, A.WaypointAcceptanceRadius, GLColor(1.0f, 0.55f, 0.1f, 0.7f), 0.0f, true);
                DebugDraw::Arrow(A.Position, *Target, GLColor(0.6f, 0.6f, 0.2f, 0.55f), 0.0f, true);
            }
        }
    }
    // Forward has unit length, so this arrow is always 20 units long.
    DebugDraw::Arrow(A.Position, AirDebugAdd(A.Position, A.Forward, 20.0), GLColor(0.2f, 1.0f, 0.3f, 1.0f), 0.0f, true);
    // Unscaled, the velocity arrow ends where the aircraft would be after one second: 12 units
    // ahead at speed 12.
    DebugDraw::Arrow(A.Position, AirDebugAdd(A.Position, A.Velocity), GLColor(0.9f, 0.9f, 0.2f, 1.0f), 0.0f, true);
    DebugDraw::Sphere(A.Position, 5.0, GLColor(1.0f, 0.9f, 0.15f, 0.7f), 0.0f, true);
    DebugDraw::Text(AirDebugAdd(A.Position, {0.0, 12.0, 0.0}), AirMovementModeName(A.MovementMode),
                    GLColor(0.78f, 1.0f, 0.62f, 1.0f), 0.0f, false);
}
