#pragma once
// The flight controller of the air units (airsim.h): the waypoint navigator with its
// acceptance test, the altitude hold, the steering step and the controller that blends
// corners, places a look-ahead steering point and flies orbits; and AircraftMotion, a
// stand-alone double-precision figure-eight flight about a point.
//
// World: Y up; a heading is atan2(X, Z) (0 along +Z, 90 degrees along +X); angles in
// degrees, deg() with 180/pi as the float 57.2957763671875. Plain main-thread classes; nothing
// here allocates once a path is set.

#include <cstddef>
#include <vector>

#include "math/math3d.h"

struct AircraftComponent;

class WaypointNavigator
{
public:
    // Takes the points over and starts at the first.
    void SetPath(std::vector<Vec3D> points, bool looping);
    // The index and the looping flag stay.
    void AppendPoint(const Vec3D& point);
    void Clear();
    const std::vector<Vec3D>& Path() const { return Points; }
    bool IsLooping() const { return bLooping; }
    bool HasTarget() const { return !Points.empty() && Index < Points.size(); }
    // Null without a target.
    const Vec3D* CurrentTarget() const;
    // The point after the current one (the first again when looping); null without one or
    // with fewer than two points.
    const Vec3D* NextTarget() const;
    void Reset() { Index = 0; }
    // The acceptance test: advances when within the larger of acceptanceRadius, 0.1 and
    // turnRadius of the target, or when the horizontal travel has passed it. Writes the index
    // to inOutIndex (untouched without a target); true when it advanced.
    bool AdvanceIfReached(const Vec3D& position, const Vec3D& velocity, float acceptanceRadius, float turnRadius,
                          std::size_t& inOutIndex);

    std::vector<Vec3D> Points;
    bool bLooping = false;
    // The current target; the point count when a non-looping path is finished.
    std::size_t Index = 0;
};

class AltitudeController
{
public:
    // The vertical speed after dt: towards (TargetAltitude - Y) x 1.5 within +-ClimbRate, by at
    // most 2 x ClimbRate x dt.
    float UpdateVerticalSpeed(const AircraftComponent& aircraft, float deltaSeconds) const;
};

class SteeringBehaviour
{
public:
    // One step towards the horizontal target: heading, speed, velocity, bank, pitch and
    // orientation. Never moves the position.
    void Update(AircraftComponent& aircraft, const Vec3D& target, const AltitudeController& altitude,
                float deltaSeconds) const;
};

class FlightController
{
public:
    // One controller step with the position update; nothing while Idle or for dt <= 0.
    void Update(AircraftComponent& aircraft, float deltaSeconds);

    WaypointNavigator Navigator;
    AltitudeController Altitude;
    SteeringBehaviour Steering;
    Vec3D SmoothedSteeringDirection{0.0, 0.0, 1.0};
    // The first steering step seeds the smoothed direction from the heading.
    bool bHasSmoothedSteeringDirection = false;

private:
    // Steps 7 to 10 of a step: smoothed direction towards Aim, steering point, steering,
    // position.
    void SteerTowards(AircraftComponent& aircraft, const Vec3D& Aim, float deltaSeconds);
};

// A self-contained flight in double precision around a figure eight about Origin. The owner
// fills every field, calls Reset once and Update every frame.
class AircraftMotion
{
public:
    enum Mode : int
    {
        OrbitOrigin = 0,
    };

    // On the circuit's crossing point, along the circuit.
    void Reset();
    // DeltaSeconds clamped to 0 .. 0.05.
    void Update(double DeltaSeconds);

    Mode FlightMode = OrbitOrigin;
    Vec3D Origin;
    Vec3D Position;
    Vec3D Velocity;
    // Applied in the last step.
    Vec3D Acceleration;
    Quat Orientation;
    double Speed = 0.0;
    double OrbitRadius = 0.0;
    double OrbitHeight = 0.0;
    double MaxAcceleration = 0.0;
    double TurnSmoothing = 0.0;
    double MaxBankAngleDeg = 0.0;
    double PitchSmoothing = 0.0;
    bool Clockwise = false;
    double HeadingDeg = 0.0;
    double PitchDeg = 0.0;
    double BankDeg = 0.0;
    // Kept within +-2 pi.
    double FlightPhaseRad = 0.0;
};

// The orientation of a heading, then a pitch, then a bank (degrees): about +Y, then +X, then
// +Z, from the half angles.
Quat AircraftOrientation(double YawDeg, double PitchDeg, double BankDeg);
