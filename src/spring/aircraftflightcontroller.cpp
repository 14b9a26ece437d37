// Sections, in order: [Navigator], [Altitude and steering], [Flight controller],
// [Stand-alone motion]
#include "spring/aircraftflightcontroller.h"

#include <algorithm>
#include <cmath>

#include "spring/airsim.h"

namespace {

// 180 / pi as the flight model's float.
constexpr float kFlightDeg = 57.2957763671875f;
constexpr double kMotionPi = 3.14159265358979323846;

float FlightDegrees(float Radians)
{
    return Radians * kFlightDeg;
}

// Divides by the constant FlightDegrees multiplies by, so the two undo each other up to float
// rounding.
float FlightRadians(float Degrees)
{
    return Degrees / kFlightDeg;
}

// Value limited to [-Limit, Limit]; a negative limit gives -Limit (no clamp contract broken).
float FlightClampAbs(float Value, float Limit)
{
    return std::max(-Limit, std::min(Limit, Value));
}

// Height is left out, so a difference in altitude alone counts as no distance.
double FlightHorizontalDistance(const Vec3D& A, const Vec3D& B)
{
    return std::hypot(A.X - B.X, A.Z - B.Z);
}

} // namespace

Quat AircraftOrientation(double YawDeg, double PitchDeg, double BankDeg)
{
    // Converts degrees to radians and halves the angle in one factor: 90 degrees becomes pi / 4. A
    // yaw of 90 alone gives about {0.707, 0, 0.707, 0}, the scalar part first.
    const double h = kMotionPi / 360.0;
    const double cy = std::cos(YawDeg * h), sy = std::sin(YawDeg * h);
    const double cp = std::cos(PitchDeg * h), sp = std::sin(PitchDeg * h);
    const double cb = std::cos(BankDeg * h), sb = std::sin(BankDeg * h);
    return Quat{float(cy * cp * cb + sy * sp * sb), float(cy * sp * cb + sy * cp * sb),
                float(sy * cp * cb - cy * sp * sb), float(cy * cp * sb - sy * sp * cb)};
}

// ----
// [Navigator]
// ----

void WaypointNavigator::SetPath(std::vector<Vec3D> points, bool looping)
{
    Points = std::move(points);
    bLooping = looping;
    Index = 0;
}

void WaypointNavigator::AppendPoint(const Vec3D& point)
{
    // On a finished path Index equals the old point count, so the new point becomes the target at
    // once: with three points and Index 3, it is Points[3].
    Points.push_back(point);
}

void WaypointNavigator::Clear()
{
    Points.clear();
    Index = 0;
    bLooping = false;
}

const Vec3D* WaypointNavigator::CurrentTarget() const
{
    // Points into the vector, so it must not be kept across SetPath, AppendPoint or Clear.
    return HasTarget() ? &Points[Index] : nullptr;
}

const Vec3D* WaypointNavigator::NextTarget() const
{
    // Without the size test, a looping path of one point would name its current target as the next
    // one.
    if (!HasTarget() || Points.size() < 2)
        return nullptr;
    if (Index + 1 < Points.size())
        return &Points[Index + 1];
    return bLooping ? &Points[0] : nullptr;
}

bool WaypointNavigator::AdvanceIfReached(const Vec3D& position, const Vec3D& velocity, float acceptanceRadius,
                                         float turnRadius, std::size_t& inOutIndex)
{
    if (!HasTarget())
        return false;
    // The floor keeps a zero or negative radius from making a waypoint unreachable by distance.
    float Acceptance = std::max(acceptanceRadius, 0.1f);
    if (turnRadius > 0.0f)
        Acceptance = std::max(Acceptance, turnRadius);
    const Vec3D& T = Points[Index];
    const double ToX = T.X - position.X, ToY = T.Y - position.Y, ToZ = T.Z - position.Z;
    // Travelling away from it: the target lies behind and counts as passed.
    const bool bPassed = std::hypot(velocity.X, velocity.Z) > 0.1 && velocity.X * ToX + velocity.Z * ToZ < 0.0;
    // The distance includes height while the passing test is horizontal. With an acceptance of 10,
    // a waypoint 50 above is not reached by distance but is still left behind once flown past.
    if (std::sqrt(ToX * ToX + ToY * ToY + ToZ * ToZ) > Acceptance && !bPassed) {
        inOutIndex = Index;
        return false;
    }
    // One waypoint at most per call. After the last point Index becomes the point count, which
    // HasTarget reads as finished, or 0 when looping.
    if (Index + 1 < Points.size())
        ++Index;
    else
        Index = bLooping ? 0 : Points.size();
    inOutIndex = Index;
    return true;
}

// ----
// [Altitude and steering]
// ----

float AltitudeController::UpdateVerticalSpeed(const AircraftComponent& aircraft, float deltaSeconds) const
{
    // Being 10 below the target asks for 15 upwards; a ClimbRate of 8 limits that to 8.
    const float Desired =
        FlightClampAbs((aircraft.TargetAltitude - float(aircraft.Position.Y)) * 1.5f, aircraft.ClimbRate);
    // With a ClimbRate of 8 and a step of 0.1 the change is at most 1.6, so going from level to
    // full climb takes five steps.
    const float LargestChange = std::max(2.0f * aircraft.ClimbRate, 0.0f) * deltaSeconds;
    const float Current = float(aircraft.Velocity.Y);
    return Current + FlightClampAbs(Desired - Current, LargestChange);
}

void SteeringBehaviour::Update(AircraftComponent& aircraft, const Vec3D& target, const AltitudeController& altitude,
                               float deltaSeconds) const
{
    AircraftComponent& A = aircraft;
    const float dt = deltaSeconds;
    // 1-2: the heading error towards the target, within [-180, 180].
    double DesiredX = target.X - A.Position.X, DesiredZ = target.Z - A.Position.Z;
    const double Length = std::hypot(DesiredX, DesiredZ);
    // A target straight above or below has no horizontal direction; the present heading is kept
    // instead of dividing by almost zero.
    if (Length > 0.0001) {
        DesiredX /= Length;
        DesiredZ /= Length;
    } else {
        DesiredX = A.Forward.X;
        DesiredZ = A.Forward.Z;
    }
    const float CurrentYaw = FlightDegrees(float(std::atan2(A.Forward.X, A.Forward.Z)));
    const float TargetYaw = FlightDegrees(float(std::atan2(DesiredX, DesiredZ)));
    float Error = TargetYaw - CurrentYaw;
    // Takes the short way round: from 170 to -170 the raw error is -340, and adding 360 makes it
    // 20.
    if (Error > 180.0f) {
        while (Error > 180.0f)
            Error -= 360.0f;
    } else {
        while (Error < -180.0f)
            Error += 360.0f;
    }
    // 3-5: smoothed, then limited by the turn rate.
    const float Smoothed = Error * (1.0f - std::exp(-std::max(A.YawSmoothing, 0.0f) * dt));
    const float LargestStep = EffectiveTurnRateDegPerSecond(A) * dt;
    // With YawSmoothing 2 and a step of 0.1 the smoothing share is about 0.18, so an error of 90
    // asks for about 16 degrees; a turn rate of 30 per second allows only 3. The share stays below
    // 1, so the turn does not overshoot the target heading.
    const float YawStep = FlightClampAbs(Smoothed, LargestStep);
    const float Yaw = CurrentYaw + YawStep;
    // Forward stays a level unit vector. Pitch and bank live in their own angles and in
    // Orientation, and never tilt the direction of travel.
    A.Forward = {std::sin(FlightRadians(Yaw)), 0.0, std::cos(FlightRadians(Yaw))};
    // 6: speed towards the wanted one; the upper limit wins when the limits cross.
    const float Wanted = std::min(std::max(A.DesiredSpeed, A.MinSpeed), A.MaxSpeed);
    A.Speed += FlightClampAbs(Wanted - A.Speed, std::max(A.Acceleration, 0.0f) * dt);
    // 7-8: the vertical speed reads the old velocity.
    const float Vertical = altitude.UpdateVerticalSpeed(A, dt);
    A.Velocity = {A.Forward.X * A.Speed, Vertical, A.Forward.Z * A.Speed};
    // 9-10: bank from the turn's share of its limit, pitch from the climb.
    const float Intensity = YawStep / std::max(LargestStep, 0.001f);
    const float TargetBank = FlightClampAbs(-Intensity * A.MaxBankAngleDeg * A.BankStrength, A.MaxBankAngleDeg);
    A.BankAngleDeg += (TargetBank - A.BankAngleDeg) * (1.0f - std::exp(-std::max(A.BankSmoothing, 0.0f) * dt));
    // Climbing as fast as flying forward gives 45 degrees. The floor on the speed keeps the angle
    // defined at a standstill.
    const float TargetPitch = FlightDegrees(std::atan2(Vertical, std::max(A.Speed, 0.01f)));
    A.PitchAngleDeg += (TargetPitch - A.PitchAngleDeg) * (1.0f - std::exp(-std::max(A.PitchSmoothing, 0.0f) * dt));
    // Yaw may have stepped slightly past 180 here; the half-angle form still gives the same
    // rotation, at most with all signs reversed.
    A.Orientation = AircraftOrientation(Yaw, A.PitchAngleDeg, A.BankAngleDeg);
}

// ----
// [Flight controller]
// ----

void FlightController::SteerTowards(AircraftComponent& aircraft, const Vec3D& Aim, float deltaSeconds)
{
    AircraftComponent& A = aircraft;
    double RequestX = Aim.X - A.Position.X, RequestZ = Aim.Z - A.Position.Z;
    const double Length = std::hypot(RequestX, RequestZ);
    if (Length > 0.0001) {
        RequestX /= Length;
        RequestZ /= Length;
    } else {
        RequestX = A.Forward.X;
        RequestZ = A.Forward.Z;
    }
    // Seeding from the heading keeps the first step from swinging towards the default +Z
    // direction.
    if (!bHasSmoothedSteeringDirection) {
        SmoothedSteeringDirection = A.Forward;
        bHasSmoothedSteeringDirection = true;
    }
    const double Alpha = 1.0f - std::exp(-std::max(A.SteeringDirectionSmoothing, 0.0f) * deltaSeconds);
    const double NewX = SmoothedSteeringDirection.X * (1.0 - Alpha) + RequestX * Alpha;
    const double NewZ = SmoothedSteeringDirection.Z * (1.0 - Alpha) + RequestZ * Alpha;
    const double NewLength = std::hypot(NewX, NewZ);
    // Two opposed directions can cancel in the blend, at an Alpha of 0.5 exactly; there is then
    // nothing to normalize and the heading takes over.
    if (NewLength > 0.0001)
        SmoothedSteeringDirection = {NewX / NewLength, 0.0, NewZ / NewLength};
    else
        SmoothedSteeringDirection = A.Forward;
    // A speed of 30 with a look-ahead of 1.5 seconds gives 45. Steering.Update uses only the
    // direction to the point, and the floor of 20 keeps that direction well defined at low speed.
    const double D = std::max(std::max(A.WaypointLookAheadSeconds, 0.1f) * A.Speed, 20.0f);
    const Vec3D SteeringPoint{A.Position.X + SmoothedSteeringDirection.X * D, A.Position.Y,
                              A.Position.Z + SmoothedSteeringDirection.Z * D};
    Steering.Update(A, SteeringPoint, Altitude, deltaSeconds);
    // Moves with the velocity Steering.Update has just set, so the new heading and speed already
    // count in this step.
    A.Position.X += A.Velocity.X * deltaSeconds;
    A.Position.Y += A.Velocity.Y * deltaSeconds;
    A.Position.Z += A.Velocity.Z * deltaSeconds;
}

void FlightController::Update(AircraftComponent& aircraft, float deltaSeconds)
{
    AircraftComponent& A = aircraft;
    // Written as a negated comparison so that a NaN step is refused as well.
    if (A.MovementMode == AirMovementMode::Idle || !(deltaSeconds > 0.0f))
        return;

    // An orbit neither reads nor advances the Navigator and has no end of its own: it goes on
    // until MovementMode is changed.
    if (A.MovementMode == AirMovementMode::Orbit) {
        const double OffsetX = A.Position.X - A.OrbitCenter.X, OffsetZ = A.Position.Z - A.OrbitCenter.Z;
        const double r = std::hypot(OffsetX, OffsetZ);
        double RadialX = 1.0, RadialZ = 0.0;
        if (r < 0.1) {
            // On the centre: sideways from the heading.
            const double FLength = std::hypot(A.Forward.X, A.Forward.Z);
            if (FLength > 0.0) {
                RadialX = A.Forward.Z / FLength;
                RadialZ = -A.Forward.X / FLength;
            }
        } else {
            RadialX = OffsetX / r;
            RadialZ = OffsetZ / r;
        }
        // The radial direction turned by a quarter. On the +X side of the centre, clockwise flies
        // towards -Z and the other sense towards +Z.
        const double TangentX = A.OrbitClockwise ? RadialZ : -RadialZ;
        const double TangentZ = A.OrbitClockwise ? -RadialX : RadialX;
        // Positive pushes outwards, negative pulls in: with a radius of 100 at a distance of 120,
        // the aim moves 17 towards the centre.
        const double Correction = FlightClampAbs(0.85f * (A.OrbitRadius - float(r)), A.OrbitRadius);
        const double D = std::max(std::max(A.WaypointLookAheadSeconds, 0.1f) * A.Speed, 20.0f);
        const Vec3D Target{A.Position.X + TangentX * D + RadialX * Correction, A.Position.Y,
                           A.Position.Z + TangentZ * D + RadialZ * Correction};
        SteerTowards(A, Target, deltaSeconds);
        return;
    }

    // The path follower. A corner is accepted early by a share of the turn radius, at most
    // 0.45 of the next segment.
    const float TurnRate = std::max(FlightRadians(EffectiveTurnRateDegPerSecond(A)), 0.001f);
    // Speed over the turn rate in radians is the turn radius: 30 at 0.5 per second gives 60, and a
    // factor of 0.5 accepts the corner at 30. If the next segment is 40 long, the limit below
    // lowers that to 18.
    float TurnAcceptance = std::max(A.TurnRadiusAcceptanceFactor, 0.0f) * std::max(A.Speed / TurnRate, 0.0f);
    if (const Vec3D *Current = Navigator.CurrentTarget(), *Next = Navigator.NextTarget(); Current && Next)
        TurnAcceptance = std::min(TurnAcceptance, float(0.45 * FlightHorizontalDistance(*Current, *Next)));
    // Tested before aiming, so that a waypoint already reached is not steered at for another step.
    Navigator.AdvanceIfReached(A.Position, A.Velocity, A.WaypointAcceptanceRadius, TurnAcceptance,
                               A.CurrentWaypointIndex);
    const Vec3D* Current = Navigator.CurrentTarget();
    // Reached with no path or a finished one; the aircraft goes Idle without moving in this step.
    if (!Current) {
        A.MovementMode = AirMovementMode::Idle;
        return;
    }
    Vec3D Aim = *Current;
    if (const Vec3D* Next = Navigator.NextTarget()) {
        const float LookAhead = std::max(std::max(A.WaypointLookAheadSeconds, 0.0f) * A.Speed, A.WaypointAcceptanceRadius);
        // Zero until the waypoint is within the look-ahead, then rising to 1 at the waypoint. With
        // a look-ahead of 60 and 45 still to go it is 0.25, so the aim lies a quarter of the way
        // along the next segment.
        const double Blend =
            std::clamp(1.0 - FlightHorizontalDistance(A.Position, *Current) / std::max(LookAhead, 0.1f), 0.0, 1.0);
        Aim.X = Current->X + (Next->X - Current->X) * Blend;
        Aim.Z = Current->Z + (Next->Z - Current->Z) * Blend;
    }
    SteerTowards(A, Aim, deltaSeconds);
    // Tested again after the move, so that reaching the last waypoint turns the mode to Idle in
    // this step and not the next.
    Navigator.AdvanceIfReached(A.Position, A.Velocity, A.WaypointAcceptanceRadius, TurnAcceptance,
                               A.CurrentWaypointIndex);
    if (!Navigator.HasTarget())
        A.MovementMode = AirMovementMode::Idle;
}

// ----
// [Stand-alone motion]
// ----

void AircraftMotion::Reset()
{
    Position = {Origin.X, Origin.Y + OrbitHeight, Origin.Z};
    FlightPhaseRad = 0.0;
    // At phase 0 the circuit's tangent is the diagonal (1, 1), hence 1 / sqrt(2) on each axis and
    // a heading of 45; clockwise runs it backwards, at -135. Position, phase and velocity agree,
    // so the first Update has no jump to correct.
    const double v = Clockwise ? Speed * -0.70710678 : Speed * 0.70710678;
    HeadingDeg = Clockwise ? -135.0 : 45.0;
    Velocity = {v, 0.0, v};
    Acceleration = {0.0, 0.0, 0.0};
    PitchDeg = 0.0;
    BankDeg = 0.0;
    Orientation = AircraftOrientation(HeadingDeg, 0.0, 0.0);
}

void AircraftMotion::Update(double DeltaSeconds)
{
    // A long frame of 0.2 seconds advances only 0.05: the flight falls behind instead of taking
    // one large, unstable step.
    const double dt = DeltaSeconds > 0.0 ? std::min(DeltaSeconds, 0.05) : 0.0;
    if (dt == 0.0 || FlightMode != OrbitOrigin)
        return;
    const double Radius = std::max(OrbitRadius, 0.1);
    const double Direction = Clockwise ? -1.0 : 1.0;
    const double Cruise = std::max(Speed, 0.0);
    // At speed 20 and radius 50 the phase moves 0.5 radians per second; clockwise flight runs it
    // negative.
    FlightPhaseRad += Direction * Cruise * dt / (0.8 * Radius);
    // fmod keeps the sign, and the curve repeats every 2 pi, so the wrap does not move the target.
    if (std::fabs(FlightPhaseRad) > 2.0 * kMotionPi)
        FlightPhaseRad = std::fmod(FlightPhaseRad, 2.0 * kMotionPi);
    const double t = FlightPhaseRad;
    // X swings once per circuit and Z twice, which draws the eight: phases 0 and pi both lie over
    // Origin, and pi / 2 is the far end at X + Radius.
    const Vec3D Target{Origin.X + Radius * std::sin(t), Origin.Y + OrbitHeight,
                       Origin.Z + Radius * std::sin(t) * std::cos(t)};
    // The derivative of the curve above without the common Radius: sin(t) * cos(t) is sin(2t) / 2,
    // whose slope is cos(2t).
    double TangentX = std::cos(t), TangentZ = std::cos(2.0 * t);
    const double TangentLength = std::hypot(TangentX, TangentZ);
    if (TangentLength > 1e-8) {
        TangentX /= TangentLength;
        TangentZ /= TangentLength;
    } else {
        TangentX = TangentZ = 0.0;
    }
    // The wanted change of velocity: cruise along the curve plus a pull towards the moving target,
    // less the present velocity.
    Vec3D Steer{TangentX * Direction * Cruise + (Target.X - Position.X) * TurnSmoothing - Velocity.X,
                (Target.Y - Position.Y) * TurnSmoothing - Velocity.Y,
                TangentZ * Direction * Cruise + (Target.Z - Position.Z) * TurnSmoothing - Velocity.Z};
    const double SteerLength = std::sqrt(Steer.X * Steer.X + Steer.Y * Steer.Y + Steer.Z * Steer.Z);
    const double Limit = std::max(MaxAcceleration, 0.0) * dt;
    // The whole vector is scaled, so its direction is kept: with a limit of 0.5, a change of
    // length 2 is multiplied by 0.25.
    if (SteerLength > Limit && SteerLength > 1e-8) {
        const double Scale = Limit / SteerLength;
        Steer = {Steer.X * Scale, Steer.Y * Scale, Steer.Z * Scale};
    }
    Acceleration = dt > 1e-8 ? Vec3D{Steer.X / dt, Steer.Y / dt, Steer.Z / dt} : Vec3D{};
    Velocity = {Velocity.X + Steer.X, Velocity.Y + Steer.Y + (Target.Y - Position.Y) * TurnSmoothing * dt,
                Velocity.Z + Steer.Z};
    Position = {Position.X + Velocity.X * dt, Position.Y + Velocity.Y * dt, Position.Z + Velocity.Z * dt};

    const double Horizontal = std::hypot(Velocity.X, Velocity.Z);
    const double DegPerRad = 180.0 / kMotionPi;
    // Without horizontal travel the velocity has no heading, so the last one stays.
    if (Horizontal > 1e-5)
        HeadingDeg = std::atan2(Velocity.X, Velocity.Z) * DegPerRad;
    const double TargetPitch = std::atan2(Velocity.Y, std::max(Horizontal, 1e-5)) * DegPerRad;
    PitchDeg += (TargetPitch - PitchDeg) * (1.0 - std::exp(-std::max(PitchSmoothing, 0.0) * dt));
    const double Heading = HeadingDeg / DegPerRad;
    // The part of the acceleration to the right of the heading: at heading 0 that is +X. A right
    // turn gives a positive value and so a negative bank.
    const double Lateral = Acceleration.X * std::cos(Heading) - Acceleration.Z * std::sin(Heading);
    double TargetBank = -std::atan2(Lateral, std::max(Horizontal, 1.0)) * DegPerRad;
    TargetBank = std::max(-MaxBankAngleDeg, std::min(MaxBankAngleDeg, TargetBank));
    // TurnSmoothing also scales the pull towards the curve above, so changing it alters both the
    // path and how fast the bank follows.
    BankDeg += (TargetBank - BankDeg) * (1.0 - std::exp(-std::max(TurnSmoothing, 0.0) * dt));
    Orientation = AircraftOrientation(HeadingDeg, PitchDeg, BankDeg);
}
