// VehicleUnit::Update and the contact resolution. Sections, in the order Update runs them:
//   local checks (valid point, slope ahead) · bookkeeping and dropped targets · idle and yield ·
//   final waypoint, detour progress and waypoint advance · turret · avoidance (obstacles, units
//   with detour planning, reservations) · heading and slope turn · speed · stuck detection ·
//   integration, bounds, ground and attitude · collisions.
// All steering works on horizontal vectors (X, Z); Y only carries height and gravity.
#include "spring/vehicleunit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "spring/springmap_renderer.h"

namespace {

constexpr double kVehiclePi = 3.14159265358979323846;
constexpr double kVehicleTiny = 0.00001;

struct VehicleFlat
{
    double X = 0.0, Z = 0.0;
};

VehicleFlat operator+(VehicleFlat A, VehicleFlat B) { return {A.X + B.X, A.Z + B.Z}; }
VehicleFlat operator-(VehicleFlat A, VehicleFlat B) { return {A.X - B.X, A.Z - B.Z}; }
VehicleFlat operator*(VehicleFlat A, double K) { return {A.X * K, A.Z * K}; }
VehicleFlat& operator+=(VehicleFlat& A, VehicleFlat B) { return A = A + B; }

VehicleFlat VehicleFlatOf(const Vec3D& V) { return {V.X, V.Z}; }
double VehicleDot(VehicleFlat A, VehicleFlat B) { return A.X * B.X + A.Z * B.Z; }
double VehicleLength(VehicleFlat A) { return std::sqrt(VehicleDot(A, A)); }
VehicleFlat VehicleNormalised(VehicleFlat A)
{
    const double Length = VehicleLength(A);
    return Length > kVehicleTiny ? A * (1.0 / Length) : A;
}
// The right-hand perpendicular of a heading vector: (Z, −X).
VehicleFlat VehicleRightOf(VehicleFlat A) { return {A.Z, -A.X}; }
double VehicleDistance(const Vec3D& A, const Vec3D& B) { return VehicleLength(VehicleFlatOf(A) - VehicleFlatOf(B)); }

double VehicleRadians(double Degrees) { return Degrees * kVehiclePi / 180.0; }
double VehicleDegrees(double Radians) { return Radians * 180.0 / kVehiclePi; }
VehicleFlat VehicleForward(double YawDeg) { return {std::sin(VehicleRadians(YawDeg)), std::cos(VehicleRadians(YawDeg))}; }
double VehicleYawOf(VehicleFlat Direction) { return VehicleDegrees(std::atan2(Direction.X, Direction.Z)); }

double VehicleWrap180(double Degrees)
{
    if (!std::isfinite(Degrees))
        return 0.0;
    return Degrees - 360.0 * std::floor((Degrees + 180.0) / 360.0);
}

// Moves Value towards Goal by at most Step.
double VehicleApproach(double Value, double Goal, double Step)
{
    return Value + std::clamp(Goal - Value, -Step, Step);
}

// Side of Offset seen along Steer: −1 when it lies to the left-hand rule's side, else +1.
float VehicleSideFor(VehicleFlat Offset, VehicleFlat Steer)
{
    return Offset.Z * Steer.X - Offset.X * Steer.Z >= 0.0 ? -1.0f : 1.0f;
}

// External push of a vehicle, its horizontal length capped.
void VehiclePush(VehicleUnit& Vehicle, VehicleFlat Impulse)
{
    Vehicle.ExternalVelocity.X += Impulse.X;
    Vehicle.ExternalVelocity.Z += Impulse.Z;
    const double Cap = std::max(0.85 * Vehicle.MaxSpeed, 18.0);
    const double Length = VehicleLength(VehicleFlatOf(Vehicle.ExternalVelocity));
    if (Length > Cap) {
        Vehicle.ExternalVelocity.X *= Cap / Length;
        Vehicle.ExternalVelocity.Z *= Cap / Length;
    }
}

void VehicleAskToGiveWay(VehicleUnit& Vehicle, VehicleFlat Direction)
{
    if (VehicleLength(Direction) >= kVehicleTiny)
        Direction = VehicleNormalised(Direction);
    Vehicle.YieldDirection = Vec3D{Direction.X, 0.0, Direction.Z};
    Vehicle.bHasYieldTarget = true;
    Vehicle.YieldSeconds = std::max(Vehicle.YieldSeconds, 0.62f);
    const double Reach = std::max(1.75 * Vehicle.Radius, 24.0);
    Vehicle.YieldTarget = Vec3D{Vehicle.Position.X + Direction.X * Reach, 0.0, Vehicle.Position.Z + Direction.Z * Reach};
}

// A neighbour centred closer to P than OwnRadius + its radius + 4 leaves no room at P. Most
// neighbours of a crowd are far: the squared distance, padded well beyond rounding, rejects
// them before the root that the exact test takes.
bool VehicleCrowdsPoint(const VehicleUnit& Other, double OwnRadius, VehicleFlat P, bool bPrune)
{
    const double Reach = OwnRadius + Other.Radius + 4.0;
    const VehicleFlat D = VehicleFlatOf(Other.Position) - P;
    const double DistanceSquared = VehicleDot(D, D);
    const double Pad = std::abs(Reach) + 1.0;
    if (bPrune && DistanceSquared > Pad * Pad)
        return false;
    return std::sqrt(DistanceSquared) < Reach;
}

// How far a unit may lie from a point and still matter: Base + PerRadius × its radius (below
// 0, or not a number, counting as 0) + PerSpeed × (|velocity X| + |velocity Z|).
struct VehicleReach
{
    double Base, PerRadius, PerSpeed;
};

// The position in Units from From on of the first unit, other than Self, within its reach of
// P; Units.size() when there is none. Kept apart from the terms it feeds, so that this loop,
// which sees every unit of a crowd, stays small.
[[gnu::noinline]] std::size_t VehicleNextWithinReach(const std::vector<VehicleUnit*>& Units, std::size_t From,
                                                     const VehicleUnit* Self, VehicleFlat P, const VehicleReach& R)
{
    const double Base = R.Base, PerRadius = R.PerRadius, PerSpeed = R.PerSpeed;
    for (std::size_t Index = From; Index < Units.size(); ++Index) {
        const VehicleUnit* Other = Units[Index];
        if (!Other || Other == Self)
            continue;
        const double DX = Other->Position.X - P.X;
        const double DZ = Other->Position.Z - P.Z;
        const double Reach = Base + PerRadius * double(std::max(0.0f, Other->Radius)) +
                             PerSpeed * (std::abs(Other->Velocity.X) + std::abs(Other->Velocity.Z));
        if (!(DX * DX + DZ * DZ > Reach * Reach))
            return Index;
    }
    return Units.size();
}

// The position in Units from From on of the first unit, other than Self and Ignore, whose
// centre lies within the box [MinX, MaxX] × [MinZ, MaxZ] widened by Widen + |its radius|;
// Units.size() when there is none.
[[gnu::noinline]] std::size_t VehicleNextNearBox(const std::vector<VehicleUnit*>& Units, std::size_t From,
                                                 const VehicleUnit* Self, const VehicleUnit* Ignore, double MinX,
                                                 double MaxX, double MinZ, double MaxZ, double Widen)
{
    for (std::size_t Index = From; Index < Units.size(); ++Index) {
        const VehicleUnit* Other = Units[Index];
        if (!Other || Other == Self || Other == Ignore)
            continue;
        const double X = Other->Position.X, Z = Other->Position.Z;
        const double Out = std::max(std::max(MinX - X, X - MaxX), std::max(MinZ - Z, Z - MaxZ));
        if (!(Out > Widen + std::abs(double(Other->Radius))))
            return Index;
    }
    return Units.size();
}

struct VehicleBody
{
    double X, Z, Radius;
};

// Below this many entries the plain pair loop is cheaper than binning.
constexpr std::size_t kVehicleGridMinimum = 32;

// Uniform grid over positions as they were when binned, its cells one array ordered by cell
// (a counting sort, so each cell lists its indices ascending). Near gives, in ascending
// order, every binned index from From on whose binned position lies within Reach of a point
// (and a few more); the caller adds to Reach how far a body may have moved since, so the loop
// it prunes visits exactly the entries, in the order, that the plain loop would not reject.
struct VehicleGrid
{
    double MinX = 0.0, MinZ = 0.0, InvCell = 1.0;
    long long DimX = 1, DimZ = 1;
    std::vector<std::uint32_t> Start;   // first entry of each cell, and the end
    std::vector<std::uint32_t> Entries; // indices, cell by cell
    std::vector<std::uint32_t> Fill;
    std::vector<long long> KeyOf;
    std::vector<std::uint64_t> Marks; // one bit per index, clear between queries

    // Any mapping that never decreases with V serves binning and queries alike; truncating
    // after the clamp is one (and cheaper than a floor). V is finite.
    long long CellOf(double V, double Min, long long Dim) const
    {
        const long long C = (long long)std::clamp((V - Min) * InvCell, -1.0, double(Dim)) + 1;
        return std::clamp(C, 0LL, Dim - 1);
    }

    // False when a position is not finite.
    bool Build(const std::vector<VehicleBody>& Bodies, const std::vector<VehicleUnit*>& Present, double CellSize)
    {
        double MaxX = -1e300, MaxZ = -1e300;
        MinX = 1e300;
        MinZ = 1e300;
        for (std::size_t I = 0; I < Bodies.size(); ++I) {
            if (!Present[I])
                continue;
            if (!std::isfinite(Bodies[I].X) || !std::isfinite(Bodies[I].Z))
                return false;
            MinX = std::min(MinX, Bodies[I].X);
            MaxX = std::max(MaxX, Bodies[I].X);
            MinZ = std::min(MinZ, Bodies[I].Z);
            MaxZ = std::max(MaxZ, Bodies[I].Z);
        }
        if (MinX > MaxX || !(CellSize > 0.0) || !std::isfinite(CellSize) || Bodies.size() >= 0xffffffffu)
            return false;
        // A far-flung crowd gets coarser cells rather than a grid larger than the crowd.
        const double Cell = std::max({CellSize, (MaxX - MinX) / 64.0, (MaxZ - MinZ) / 64.0});
        InvCell = 1.0 / Cell;
        DimX = (long long)std::floor((MaxX - MinX) * InvCell) + 3;
        DimZ = (long long)std::floor((MaxZ - MinZ) * InvCell) + 3;
        Start.assign(std::size_t(DimX * DimZ + 1), 0);
        KeyOf.assign(Bodies.size(), -1);
        std::size_t Count = 0;
        for (std::size_t I = 0; I < Bodies.size(); ++I) {
            if (!Present[I])
                continue;
            KeyOf[I] = CellOf(Bodies[I].X, MinX, DimX) * DimZ + CellOf(Bodies[I].Z, MinZ, DimZ);
            ++Start[std::size_t(KeyOf[I]) + 1];
            ++Count;
        }
        for (std::size_t K = 1; K < Start.size(); ++K)
            Start[K] += Start[K - 1];
        Fill.assign(Start.begin(), Start.end() - 1);
        Entries.resize(Count);
        for (std::size_t I = 0; I < Bodies.size(); ++I)
            if (KeyOf[I] >= 0)
                Entries[Fill[std::size_t(KeyOf[I])]++] = std::uint32_t(I);
        Marks.assign((Bodies.size() + 63) / 64, 0);
        return true;
    }

    // Replaces Out with the binned indices from From on whose cells touch the square around
    // (X, Z), ascending.
    void Near(double X, double Z, double Reach, std::size_t From, std::vector<std::size_t>& Out)
    {
        Out.clear();
        // The pad absorbs rounding in the cell arithmetic.
        Reach += 1.0 + 1e-9 * (std::abs(X) + std::abs(Z) + Reach);
        const long long X0 = CellOf(X - Reach, MinX, DimX), X1 = CellOf(X + Reach, MinX, DimX);
        const long long Z0 = CellOf(Z - Reach, MinZ, DimZ), Z1 = CellOf(Z + Reach, MinZ, DimZ);
        std::size_t Low = Marks.size(), High = 0;
        for (long long Row = X0; Row <= X1; ++Row) {
            const std::uint32_t* Entry = Entries.data() + Start[std::size_t(Row * DimZ + Z0)];
            const std::uint32_t* End = Entries.data() + Start[std::size_t(Row * DimZ + Z1 + 1)];
            for (; Entry != End; ++Entry)
                if (*Entry >= From) {
                    const std::size_t Word = *Entry >> 6;
                    Marks[Word] |= std::uint64_t(1) << (*Entry & 63);
                    Low = std::min(Low, Word);
                    High = std::max(High, Word);
                }
        }
        // The bits give the indices back in list order.
        for (std::size_t Word = Low; Word <= High && Word < Marks.size(); ++Word)
            for (std::uint64_t Bits = Marks[Word]; Bits != 0; Bits &= Bits - 1)
                Out.push_back(Word * 64 + std::size_t(std::countr_zero(Bits)));
        for (std::size_t Word = Low; Word <= High && Word < Marks.size(); ++Word)
            Marks[Word] = 0;
    }
};

} // namespace

// What one Update shares between its steps.
struct VehicleUnit::UpdateContext
{
    double Dt = 0.0;
    const SpringMapRenderer& Terrain;
    const std::vector<VehicleObstacle>* Obstacles = nullptr;
    const std::vector<VehicleUnit*>* Units = nullptr;
    const std::vector<VehicleReservation>* Reservations = nullptr;
    double HalfW = 0.0, HalfL = 0.0;
    Vec3D VelocityBefore;
    double WantedSpeed = 0.0;
    double HorizontalSpeed = 0.0;
    // Driving only.
    VehicleFlat To;
    double Distance = 0.0;
    bool bNearFinal = false;
    VehicleFlat Steer;
    // Positions in Units of units near this one, ascending, that unit avoidance found: a
    // detour planned meanwhile looks at them first.
    const std::uint32_t* NearUnits = nullptr;
    std::size_t NearCount = 0;
    // The unit wants to drive but the ground under or ahead of it is too steep.
    bool bSlopeHeld = false;

    UpdateContext(const SpringMapRenderer& TerrainIn) : Terrain(TerrainIn) {}

    double SlopeAt(double X, double Z) const
    {
        const Vec3D N = Terrain.GetTerrainNormal(float(X), float(Z));
        return VehicleDegrees(std::acos(std::clamp(N.Y, -1.0, 1.0)));
    }

    // Inside the map shrunk by Radius on every side.
    bool InsideShrunkMap(VehicleFlat P, double Radius) const
    {
        return !(P.X < Radius - HalfW || P.X > HalfW - Radius || P.Z < Radius - HalfL || P.Z > HalfL - Radius);
    }
};

void VehicleUnit::SetWaypoint(const Vec3D& Point)
{
    Target = Point;
    WaypointQueue.clear();
    bHasTarget = true;
    bHasYieldTarget = false;
    YieldSeconds = 0.0f;
    DetourWaypoints.clear();
    bHasDetourTarget = false;
    DetourSeconds = 0.0f;
}

void VehicleUnit::QueueWaypoint(const Vec3D& Point)
{
    if (bHasTarget) {
        WaypointQueue.push_back(Point);
        return;
    }
    // As SetWaypoint, but the queue stays.
    std::vector<Vec3D> Kept;
    Kept.swap(WaypointQueue);
    SetWaypoint(Point);
    WaypointQueue.swap(Kept);
}

void VehicleUnit::EndDetour()
{
    bHasDetourTarget = false;
    DetourSeconds = 0.0f;
    DetourWaypoints.clear();
}

void VehicleUnit::Update(float DeltaSeconds, const SpringMapRenderer& Terrain,
                         const std::vector<VehicleObstacle>* Obstacles, const std::vector<VehicleUnit*>* Units,
                         const std::vector<VehicleReservation>* Reservations)
{
    UpdateContext C(Terrain);
    C.Dt = std::min(double(DeltaSeconds), 0.05);
    if (!(C.Dt > 0.0) || !Terrain.IsLoaded())
        return;
    C.Obstacles = Obstacles;
    C.Units = Units;
    C.Reservations = Reservations;
    const SpringMapLoader& Map = Terrain.GetMap();
    C.HalfW = double(Map.GetMapSquaresX()) * Map.GetSquareSize() / 2.0;
    C.HalfL = double(Map.GetMapSquaresY()) * Map.GetSquareSize() / 2.0;
    C.VelocityBefore = Velocity;
    C.HorizontalSpeed = VehicleLength(VehicleFlatOf(Velocity));

    RouteRefreshCooldown = float(std::max(0.0, RouteRefreshCooldown - C.Dt));
    GunRecoil *= float(std::exp(-14.0 * C.Dt));
    DriveIntent = 0.0f;
    Acceleration = Vec3D{};
    DriveDirection = Vec3D{};
    MovementPriority = Mass + (bHasTarget ? 2.0f : 0.0f);

    // Units before the slope: both tests are pure, and a neighbour is the cheaper one.
    const auto Valid = [&](const Vec3D& Candidate) {
        const VehicleFlat P = VehicleFlatOf(Candidate);
        if (!C.InsideShrunkMap(P, Radius))
            return false;
        if (C.Units) {
            for (const VehicleUnit* Other : *C.Units)
                if (Other && Other != this && VehicleCrowdsPoint(*Other, Radius, P, bPairPruning))
                    return false;
        }
        return !(C.SlopeAt(P.X, P.Z) > MaxSlopeDeg);
    };
    if (bHasYieldTarget && !Valid(YieldTarget)) {
        bHasYieldTarget = false;
        YieldSeconds = 0.0f;
    }
    if (bHasDetourTarget && (!Valid(DetourTarget) || (!bDetourAvoidanceEnabled && bHasTarget)))
        EndDetour();
    if (!bHasDetourTarget)
        DetourWaypoints.clear();

    if (bHasTarget)
        UpdateDriving(C);
    else
        UpdateIdle(C);
    FinishUpdate(C);
}

void VehicleUnit::UpdateIdle(UpdateContext& C)
{
    const auto DriveTowards = [&](VehicleFlat Direction, float Intent, double Speed) {
        DriveDirection = Vec3D{Direction.X, 0.0, Direction.Z};
        DriveIntent = Intent;
        const double Error = VehicleWrap180(VehicleYawOf(Direction) - YawDeg);
        YawDeg = float(VehicleApproach(YawDeg, YawDeg + Error, double(TurnRateDegPerSec) * C.Dt));
        C.WantedSpeed = std::abs(Error) > 45.0 ? 0.0 : Speed;
        YieldSeconds = float(std::max(0.0, YieldSeconds - C.Dt));
    };
    if (bHasYieldTarget) {
        const VehicleFlat Offset = VehicleFlatOf(YieldTarget) - VehicleFlatOf(Position);
        if (VehicleLength(Offset) <= std::max(0.35 * Radius, 4.0) || YieldSeconds <= 0.0f) {
            bHasYieldTarget = false;
            YieldSeconds = 0.0f;
            C.WantedSpeed = 0.0;
        } else {
            DriveTowards(VehicleNormalised(Offset), 0.45f,
                         std::min(std::max(14.0, 0.22 * MaxSpeed), 0.45 * MaxSpeed));
        }
    } else if (YieldSeconds > 0.0f && VehicleLength(VehicleFlatOf(YieldDirection)) > 0.0) {
        DriveTowards(VehicleFlatOf(YieldDirection), 0.35f, std::min(std::max(12.0, 0.18 * MaxSpeed), 0.35 * MaxSpeed));
    }
    TurretYawDeg = float(VehicleApproach(TurretYawDeg, 0.0, double(TurretTurnRateDegPerSec) * C.Dt));
    TurretPitchDeg += float((0.0 - TurretPitchDeg) * (1.0 - std::exp(-8.0 * C.Dt)));
}

void VehicleUnit::UpdateDriving(UpdateContext& C)
{
    // Final waypoint and the detour's progress.
    const auto MeasureGoal = [&] {
        const Vec3D& Final = WaypointQueue.empty() ? Target : WaypointQueue.back();
        const double Settle = std::max({72.0, 2.25 * WaypointAcceptanceRadius, 3.75 * Radius});
        C.bNearFinal = VehicleDistance(Position, Final) <= Settle;
        if (C.bNearFinal)
            EndDetour();
        const Vec3D& Goal = bHasDetourTarget ? DetourTarget : Target;
        C.To = VehicleFlatOf(Goal) - VehicleFlatOf(Position);
        C.Distance = VehicleLength(C.To);
    };
    MeasureGoal();
    if (bHasDetourTarget) {
        if (!C.bNearFinal)
            DetourSeconds = float(std::max(0.0, DetourSeconds - C.Dt));
        if (VehicleDistance(Position, DetourTarget) <= std::max(0.45 * Radius, 5.0)) {
            if (!DetourWaypoints.empty()) {
                DetourTarget = DetourWaypoints.front();
                DetourWaypoints.erase(DetourWaypoints.begin());
                DetourSeconds = std::max(DetourSeconds, 0.75f);
            } else {
                EndDetour();
            }
        } else if (DetourSeconds <= 0.0f && DetourWaypoints.empty()) {
            EndDetour();
        }
        MeasureGoal();
    }

    // Waypoint advance: within reach, or moving and already past the goal.
    const double Reach = std::max({double(WaypointAcceptanceRadius), 0.85 * Radius, 1.0});
    while (!WaypointQueue.empty() &&
           (C.Distance <= Reach ||
            (C.HorizontalSpeed >= 1.0 && VehicleDot(VehicleFlatOf(Velocity), C.To) < 0.0))) {
        Target = WaypointQueue.front();
        WaypointQueue.erase(WaypointQueue.begin());
        EndDetour();
        MeasureGoal();
    }

    // Turret and the gun's ballistic elevation.
    const double TurretError =
        VehicleWrap180(VehicleWrap180(VehicleYawOf(C.To) - YawDeg) - TurretYawDeg);
    TurretYawDeg += float(std::clamp(TurretError, -double(TurretTurnRateDegPerSec) * C.Dt,
                                     double(TurretTurnRateDegPerSec) * C.Dt));
    const double Flight = std::clamp(C.Distance / std::max(double(ProjectileSpeed), 1.0), 0.42, 2.6);
    const double Rise = C.Terrain.GetTerrainHeight(float(Target.X), float(Target.Z)) - (Position.Y + 18.0) +
                        0.5 * ProjectileGravity * Flight * Flight;
    const double GunPitch = VehicleDegrees(std::atan2(Rise / Flight, std::max(C.Distance / Flight, 1.0)));
    TurretPitchDeg += float((GunPitch - TurretPitchDeg) * (1.0 - std::exp(-8.0 * C.Dt)));

    if (!bHasDetourTarget && C.Distance <= Reach) {
        bHasTarget = false;
        C.WantedSpeed = 0.0;
        return;
    }

    C.Steer = C.Distance > kVehicleTiny ? C.To * (1.0 / C.Distance) : C.To;
    if (YieldSeconds > 0.0f && VehicleLength(VehicleFlatOf(YieldDirection)) > 0.0) {
        C.Steer += VehicleFlatOf(YieldDirection) * 0.95;
        YieldSeconds = float(std::max(0.0, YieldSeconds - C.Dt));
    }

    if (!bHasDetourTarget) {
        if (C.Obstacles) {
            for (const VehicleObstacle& Obstacle : *C.Obstacles) {
                const VehicleFlat Away = VehicleFlatOf(Position) - VehicleFlatOf(Obstacle.Position);
                const double D = VehicleLength(Away);
                const double R = double(Radius) + Obstacle.Radius + 48.0;
                if (D < R && D > kVehicleTiny)
                    C.Steer += Away * (1.0 / D) * ((R - D) / R * 1.8);
            }
        }
        if (bDetourAvoidanceEnabled && C.Units)
            AvoidUnits(C);
        if (bDetourAvoidanceEnabled && !bHasDetourTarget && C.Reservations) {
            for (const VehicleReservation& Reserved : *C.Reservations) {
                if (Reserved.Owner == this || Reserved.Priority < 0.72f * MovementPriority)
                    continue;
                const VehicleFlat D = VehicleFlatOf(Reserved.Position) - VehicleFlatOf(Position);
                const double Ahead = VehicleDot(D, C.Steer);
                if (!(Ahead > 0.0 && Ahead <= std::max(1.25 * MaxSpeed, 5.0 * Radius)))
                    continue;
                const double Lateral = std::abs(D.X * C.Steer.Z - D.Z * C.Steer.X);
                const double R = double(Radius) + Reserved.Radius + 10.0;
                if (Lateral >= R)
                    continue;
                const VehicleFlat Aside = VehicleSideFor(D, C.Steer) < 0.0f ? VehicleRightOf(C.Steer) * -1.0
                                                                             : VehicleRightOf(C.Steer);
                C.Steer += Aside * ((R - Lateral) / R * 0.8);
            }
        }
    }

    const VehicleFlat Drive = VehicleNormalised(C.Steer);
    if (VehicleLength(C.Steer) > kVehicleTiny)
        DriveDirection = Vec3D{Drive.X, 0.0, Drive.Z};
    DriveIntent = WaypointQueue.empty() ? float(std::clamp(C.Distance / std::max(3.0 * Radius, 1.0), 0.0, 1.0)) : 1.0f;

    // Heading, turned away from a slope ahead that is too steep.
    const auto SlopeAhead = [&](double Yaw) {
        const VehicleFlat Forward = VehicleForward(Yaw);
        double Steepest = 0.0;
        for (double Reach : {std::max(1.25 * Radius, 18.0), std::max(2.5 * Radius, 42.0), std::max(4.0 * Radius, 72.0)})
            Steepest = std::max(Steepest, C.SlopeAt(Position.X + Forward.X * Reach, Position.Z + Forward.Z * Reach));
        return Steepest;
    };
    double Desired = VehicleYawOf(C.Steer);
    double Ahead = SlopeAhead(Desired);
    if (Ahead > MaxSlopeDeg) {
        const double Left = SlopeAhead(Desired - 90.0);
        const double Right = SlopeAhead(Desired + 90.0);
        TerrainAvoidYawBiasDeg = Right >= Left ? -90.0f : 90.0f;
        TerrainAvoidSeconds = 1.2f;
        Desired += TerrainAvoidYawBiasDeg;
        Ahead = Right >= Left ? Left : Right;
    } else if (TerrainAvoidSeconds > 0.0f) {
        Desired += TerrainAvoidYawBiasDeg;
        Ahead = SlopeAhead(Desired);
        TerrainAvoidSeconds = float(std::max(0.0, TerrainAvoidSeconds - C.Dt));
    }
    const double Error = VehicleWrap180(Desired - YawDeg);
    YawDeg = float(VehicleApproach(YawDeg, YawDeg + Error, double(TurnRateDegPerSec) * C.Dt));

    // Speed by the heading error, braking into the final goal.
    C.WantedSpeed = 0.0;
    if (C.SlopeAt(Position.X, Position.Z) > MaxSlopeDeg || Ahead > MaxSlopeDeg) {
        C.bSlopeHeld = true;
        return;
    }
    const double E = std::abs(Error);
    double Scale = 0.0;
    if (E > 58.0) {
        DriveIntent = 0.0f;
        return;
    }
    if (E > 34.0) {
        if (bCanTurnInPlace || C.Distance < std::max(80.0, 5.0 * Radius))
            return;
        Scale = (72.0 - E) / 60.0;
    } else if (E > 12.0) {
        if (bCanTurnInPlace)
            return;
        Scale = (72.0 - E) / 60.0;
    } else {
        if (bCanTurnInPlace && E > 8.0)
            return;
        Scale = 1.0;
    }
    const double Base = !WaypointQueue.empty() || bHasDetourTarget
                            ? double(MaxSpeed)
                            : std::min(std::sqrt(std::max(2.0 * AccelerationRate * C.Distance, 0.0)), double(MaxSpeed));
    C.WantedSpeed = Base * Scale;
    // A unit tuned to speed 0 wants nothing rather than 0 / 0.
    DriveIntent = MaxSpeed > 0.0f ? float(std::clamp(C.WantedSpeed / MaxSpeed, 0.0, 1.0)) : 0.0f;
}

void VehicleUnit::AvoidUnits(UpdateContext& C)
{
    const double K = std::clamp(C.HorizontalSpeed / std::max(double(MaxSpeed), 1.0) * 0.85 + 0.55, 0.35, 1.4);
    const double LookAhead = std::max(MaxSpeed * K, 1.5 * Radius);
    const VehicleFlat Self = VehicleFlatOf(Position);
    const VehicleFlat FutureSelf = Self + C.Steer * LookAhead;
    const VehicleFlat Right = VehicleRightOf(C.Steer);
    VehicleFlat Sum;
    const auto ChooseSide = [&](VehicleFlat D) {
        const float Side = std::abs(UnitAvoidSide) >= 0.5f ? UnitAvoidSide : VehicleSideFor(D, C.Steer);
        UnitAvoidSide = Side;
        return double(Side);
    };
    // Loop invariants held in locals: the stores the loop makes through this (side, timers)
    // would otherwise make the compiler reload them for every other unit.
    const VehicleFlat Steer = C.Steer;
    const double OwnRadius = Radius;
    const double AheadLimit = std::max(0.75 * MaxSpeed, 2.8 * Radius);
    const double CrowdBase = std::max(18.0, 0.65 * Radius);
    // A unit far off takes part in neither term: a blocker lies within (AheadLimit + 1.72 ×
    // hull) / |steer| (forward² + lateral² is |d|² |steer|²), a crowding one within CrowdBase +
    // hull + K × its speed + LookAhead × |steer|. One bound linear in its radius and speed
    // covers both, padded far beyond rounding; every unit inside it takes the exact tests.
    // A zero steer makes the bound infinite or undefined, which rejects nothing.
    const double SteerLength = VehicleLength(Steer);
    const double OwnHull = std::max(OwnRadius, 0.0);
    const VehicleReach Bound{std::max((std::max(AheadLimit, 0.0) + 1.72 * OwnHull) / SteerLength,
                                      CrowdBase + OwnHull + std::abs(LookAhead) * SteerLength) *
                                     1.001 +
                                 1.0,
                             std::max(1.72 / SteerLength, 1.0) * 1.001, K * 1.001};
    // The units within the bound, gathered first (as many as fit; the scan goes on from there
    // when more are near) and then visited in list order.
    const std::vector<VehicleUnit*>& Units = *C.Units;
    constexpr std::size_t kNearRoom = 48;
    std::uint32_t Near[kNearRoom];
    std::size_t NearCount = 0;
    bool bNearAll = false;
    if (bPairPruning && Units.size() < 0xffffffffu) {
        for (std::size_t Index = 0; NearCount < kNearRoom; ++Index) {
            Index = VehicleNextWithinReach(Units, Index, this, Self, Bound);
            if (Index == Units.size()) {
                bNearAll = true;
                break;
            }
            Near[NearCount++] = std::uint32_t(Index);
        }
        C.NearUnits = Near;
        C.NearCount = NearCount;
    }
    std::size_t NextNear = 0;
    for (std::size_t Index = 0; Index < Units.size(); ++Index) {
        if (bPairPruning) {
            if (NextNear < NearCount)
                Index = Near[NextNear++];
            else if (bNearAll)
                break;
            else if ((Index = VehicleNextWithinReach(Units, Index, this, Self, Bound)) == Units.size())
                break;
        }
        VehicleUnit* Other = Units[Index];
        if (!Other || Other == this)
            continue;
        const VehicleFlat D = VehicleFlatOf(Other->Position) - Self;
        const double Forward = VehicleDot(D, Steer);
        const double Lateral = std::abs(D.X * Steer.Z - D.Z * Steer.X);
        const double Hull = OwnRadius + Other->Radius;

        if (Forward > 0.0 && Forward < AheadLimit + Hull && Lateral < 0.72 * Hull) {
            const double Side = ChooseSide(D);
            const double Reach = std::max(36.0, 2.2 * Radius) + Hull;
            const double Strength = std::clamp((Reach - Forward) / std::max(Reach, 1.0), 0.0, 1.0);
            double Weight = Mass / std::max(Other->Mass, 0.05f) > 2.0f ? 0.45 : 1.85;
            const bool bBypassing = !WaypointQueue.empty() && StuckSeconds < 0.65f && VehicleLength(D) > Hull + 6.0;
            if (bBypassing)
                Weight *= 0.22;
            Sum += Right * (Side * Strength * Weight);
            UnitAvoidSeconds = 0.55f;
            if (!bBypassing && bDetourAvoidanceEnabled && !C.bNearFinal && (!bHasDetourTarget || DetourSeconds < 0.2f))
                PlanDetour(C, *Other, float(Side), float(Hull));
        }

        const VehicleFlat FutureOther = VehicleFlatOf(Other->Position) + VehicleFlatOf(Other->Velocity) * K;
        const VehicleFlat FutureOffset = FutureOther - FutureSelf;
        const double Crowd = CrowdBase + Hull;
        if (Crowd > 0.0 && VehicleDot(FutureOffset, FutureOffset) < Crowd * Crowd) {
            const double FutureDistance = VehicleLength(FutureOffset);
            const double Dist = std::max(VehicleLength(D), kVehicleTiny);
            const double Side = ChooseSide(D);
            const double Strength = (Crowd - FutureDistance) / Crowd;
            const double Separating = std::max(
                0.0, -VehicleDot(VehicleFlatOf(Velocity) - VehicleFlatOf(Other->Velocity), D * (1.0 / Dist)));
            const double Factor = Separating / std::max(double(MaxSpeed), 1.0) +
                                  (0.25 + Other->Mass) / (double(Other->Mass) + Mass + 0.5) * 1.25 + 0.8;
            Sum += Right * (Side * Strength * Factor);
            if (VehicleLength(VehicleFlatOf(Other->Velocity)) < 1.0 && Other->Mass < Mass)
                Sum += D * (-Strength * 0.35 / Dist);
        }
    }
    C.NearUnits = nullptr;
    C.NearCount = 0;
    if (VehicleLength(Sum) > 0.0001) {
        C.Steer += Sum;
        UnitAvoidSeconds = 0.35f;
        UnitAvoidYawBiasDeg = float(VehicleYawOf(Sum));
    } else if (UnitAvoidSeconds > 0.0f) {
        C.Steer += VehicleForward(UnitAvoidYawBiasDeg) * 0.2;
        UnitAvoidSeconds = float(std::max(0.0, UnitAvoidSeconds - C.Dt));
        if (UnitAvoidSeconds <= 0.0f && !bHasDetourTarget)
            UnitAvoidSide = 0.0f;
    }
}

void VehicleUnit::PlanDetour(UpdateContext& C, const VehicleUnit& Blocker, float Side, float HullDistance)
{
    const double Scale = std::clamp(double(Blocker.Radius) / std::max(double(Radius), 1.0), 1.0, 4.5);
    const double Forward = std::max(32.0, 2.7 * Radius) + 1.2 * Blocker.Radius;
    const double Aside = std::max(27.0, 1.18 * Radius) + HullDistance + (0.18 * Scale + 1.0) * Blocker.Radius;
    const VehicleFlat Start = VehicleFlatOf(Position);
    // Both curves are sampled first. A curve ends at its first sample outside the shrunk map,
    // with no room or too steep; all three tests are pure, so they may run in any order: the
    // map bounds give each curve a limit, one pass over the units lowers it to the first
    // sample a neighbour leaves no room at (the samples' bounding box, widened by the
    // neighbour's reach, rejects most of a crowd at once, and a neighbour only tests samples
    // before the limits), and the terrain is sampled only up to the limit.
    constexpr int kSamples = 6;
    constexpr double kSampleU[kSamples] = {0.2, 0.38, 0.56, 0.74, 0.9, 1.0};
    VehicleFlat Samples[2][kSamples];
    int Limit[2] = {kSamples, kSamples};
    double MinX = HUGE_VAL, MaxX = -HUGE_VAL, MinZ = HUGE_VAL, MaxZ = -HUGE_VAL;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        const double Sign = Attempt == 0 ? double(Side) : -double(Side);
        const VehicleFlat SideVector = VehicleRightOf(C.Steer) * Sign;
        const VehicleFlat End = Start + C.Steer * (2.02 * Forward) + SideVector * (0.22 * Aside);
        const VehicleFlat Control = Start + C.Steer * (0.76 * Forward) + SideVector * (1.54 * Aside);
        for (int K = 0; K < kSamples; ++K) {
            const double U = kSampleU[K];
            const VehicleFlat P = Start * ((1 - U) * (1 - U)) + Control * (2 * U * (1 - U)) + End * (U * U);
            Samples[Attempt][K] = P;
            if (K < Limit[Attempt] && !C.InsideShrunkMap(P, Radius))
                Limit[Attempt] = K;
            if (K < Limit[Attempt]) {
                MinX = std::min(MinX, P.X);
                MaxX = std::max(MaxX, P.X);
                MinZ = std::min(MinZ, P.Z);
                MaxZ = std::max(MaxZ, P.Z);
            }
        }
    }
    // A neighbour leaves no room closer than OwnRadius + its radius + 4; the box is widened by
    // |OwnRadius + 4| + 1 + |its radius|, which covers that with a pad against rounding.
    const double OwnRadius = Radius;
    const std::vector<VehicleUnit*>& Units = *C.Units;
    const auto Lower = [&](const VehicleUnit& Other) {
        for (int Attempt = 0; Attempt < 2; ++Attempt)
            for (int K = 0; K < Limit[Attempt]; ++K)
                if (VehicleCrowdsPoint(Other, OwnRadius, Samples[Attempt][K], bPairPruning)) {
                    Limit[Attempt] = K;
                    break;
                }
    };
    // The limits are the lowest over all units, so the order does not matter: the units
    // avoidance found near go first, and in a crowd they often end both curves at their first
    // sample before the whole list is seen (seeing them twice changes nothing).
    for (std::size_t Hint = 0; Hint < C.NearCount && (Limit[0] > 0 || Limit[1] > 0); ++Hint) {
        const VehicleUnit* Other = Units[C.NearUnits[Hint]];
        if (Other && Other != this && Other != &Blocker)
            Lower(*Other);
    }
    for (std::size_t Index = 0; Index < Units.size(); ++Index) {
        if (Limit[0] == 0 && Limit[1] == 0)
            break;
        if (bPairPruning) {
            Index = VehicleNextNearBox(Units, Index, this, &Blocker, MinX, MaxX, MinZ, MaxZ,
                                       std::abs(OwnRadius + 4.0) + 1.0);
            if (Index == Units.size())
                break;
        }
        const VehicleUnit* Other = Units[Index];
        if (Other && Other != this && Other != &Blocker)
            Lower(*Other);
    }
    // The first curve when it is complete, else whatever the second (which starts empty)
    // collected.
    int Attempt = 0;
    int Count = 0;
    for (;; ++Attempt) {
        Count = 0;
        while (Count < Limit[Attempt]) {
            const VehicleFlat P = Samples[Attempt][Count];
            if (C.SlopeAt(P.X, P.Z) > MaxSlopeDeg)
                break;
            ++Count;
        }
        if (Count == kSamples || Attempt == 1)
            break;
    }
    // Both sides blocked at their first sample: nothing to drive, plain avoidance goes on.
    if (Count == 0)
        return;
    const VehicleFlat* Points = Samples[Attempt];
    DetourTarget = Vec3D{Points[0].X, 0.0, Points[0].Z};
    DetourWaypoints.resize(std::size_t(Count - 1));
    for (int K = 1; K < Count; ++K)
        DetourWaypoints[std::size_t(K - 1)] = Vec3D{Points[K].X, 0.0, Points[K].Z};
    bHasDetourTarget = true;
    DetourSeconds = float(std::clamp(0.28 * Scale + 1.42, 1.55, 2.75));
}

void VehicleUnit::FinishUpdate(UpdateContext& C)
{
    // Stuck detection, the wiggle and the refresh request. Standing still because the ground
    // forbids driving is no progress: a unit pushed onto a wall would otherwise wait there
    // forever without asking for a new route.
    if (bHasTarget && C.Distance > 0.0) {
        const bool bProgress = LastTargetDistance < 0.0f || C.Distance < LastTargetDistance - 0.15 ||
                               (C.WantedSpeed <= 1.0 && !C.bSlopeHeld) || C.HorizontalSpeed >= 0.18 * MaxSpeed;
        StuckSeconds = bProgress ? float(std::max(0.0, StuckSeconds - 2.0 * C.Dt)) : float(StuckSeconds + C.Dt);
        LastTargetDistance = float(C.Distance);
        if (StuckSeconds > 0.75f) {
            const bool bOdd = (long long)std::floor(4.0 * StuckSeconds) % 2 != 0;
            YawDeg += float((bOdd ? 1.0 : -1.0) * TurnRateDegPerSec * C.Dt);
        }
        if (StuckSeconds > 1.15f && RouteRefreshCooldown <= 0.0f && !C.bNearFinal)
            bNeedsRouteRefresh = true;
    } else if (!bHasTarget) {
        StuckSeconds = 0.0f;
        LastTargetDistance = -1.0f;
    }

    // Integration.
    double Speed = C.HorizontalSpeed;
    if (C.WantedSpeed > Speed)
        Speed = std::min(C.WantedSpeed, Speed + AccelerationRate * C.Dt);
    else
        Speed = std::max(C.WantedSpeed, Speed - BrakeRate * C.Dt);
    Speed = std::min(std::max(Speed, 0.0), double(MaxSpeed));
    const VehicleFlat Heading = VehicleForward(YawDeg);
    Velocity = Vec3D{Heading.X * Speed, Velocity.Y - Gravity * C.Dt, Heading.Z * Speed};
    Position.X += (Velocity.X + ExternalVelocity.X) * C.Dt;
    Position.Y += Velocity.Y * C.Dt;
    Position.Z += (Velocity.Z + ExternalVelocity.Z) * C.Dt;
    const double Decay = std::exp(-4.8 * C.Dt);
    ExternalVelocity.X *= Decay;
    ExternalVelocity.Z *= Decay;
    if (VehicleLength(VehicleFlatOf(ExternalVelocity)) < 0.05)
        ExternalVelocity = Vec3D{};

    // Map bounds: outward motion stops at the edge.
    const auto Bound = [&](double& Coordinate, double Half, double& Drive, double& External) {
        if (Half <= Radius)
            return;
        if (Coordinate < Radius - Half) {
            Coordinate = Radius - Half;
            Drive = std::max(Drive, 0.0);
            External = std::max(External, 0.0);
        } else if (Coordinate > Half - Radius) {
            Coordinate = Half - Radius;
            Drive = std::min(Drive, 0.0);
            External = std::min(External, 0.0);
        }
    };
    Bound(Position.X, C.HalfW, Velocity.X, ExternalVelocity.X);
    Bound(Position.Z, C.HalfL, Velocity.Z, ExternalVelocity.Z);

    const double Ground = C.Terrain.GetTerrainHeight(float(Position.X), float(Position.Z)) + TerrainClearance;
    if (Position.Y < Ground) {
        Position.Y = Ground;
        Velocity.Y = std::max(Velocity.Y, 0.0);
    }
    Acceleration = Vec3D{(Velocity.X - C.VelocityBefore.X) / C.Dt, (Velocity.Y - C.VelocityBefore.Y) / C.Dt,
                         (Velocity.Z - C.VelocityBefore.Z) / C.Dt};

    // Attitude from the terrain under the hull.
    const Vec3D N = C.Terrain.GetTerrainNormal(float(Position.X), float(Position.Z));
    const VehicleFlat Forward = VehicleForward(YawDeg);
    const VehicleFlat Right = VehicleRightOf(Forward);
    const double Up = std::max(N.Y, 0.001);
    const double TargetPitch = VehicleDegrees(std::atan(-VehicleDot(Forward, VehicleFlatOf(N)) / Up));
    const double TargetRoll = -VehicleDegrees(std::atan(-VehicleDot(Right, VehicleFlatOf(N)) / Up));
    const double Blend = 1.0 - std::exp(-8.0 * C.Dt);
    PitchDeg += float((TargetPitch - PitchDeg) * Blend);
    RollDeg += float((TargetRoll - RollDeg) * Blend);
}

void VehicleUnit::ResolveObstacleCollisions(VehicleUnit& Vehicle, const std::vector<VehicleObstacle>& Obstacles)
{
    for (const VehicleObstacle& Obstacle : Obstacles) {
        const VehicleFlat Away = VehicleFlatOf(Vehicle.Position) - VehicleFlatOf(Obstacle.Position);
        const double D = VehicleLength(Away);
        const double Least = std::max(double(Obstacle.Radius), 0.0) + Vehicle.Radius;
        if (!(D < Least && D >= kVehicleTiny))
            continue;
        const VehicleFlat N = Away * (1.0 / D);
        Vehicle.Position.X = Obstacle.Position.X + N.X * Least;
        Vehicle.Position.Z = Obstacle.Position.Z + N.Z * Least;
        const double Outward = VehicleDot(VehicleFlatOf(Vehicle.Velocity), N);
        if (Outward < 0.0) {
            Vehicle.Velocity.X -= N.X * Outward;
            Vehicle.Velocity.Z -= N.Z * Outward;
        }
    }
}

bool VehicleUnit::bPairPruning = true;

void VehicleUnit::ResolveVehicleCollisions(std::vector<VehicleUnit*> Vehicles)
{
    const auto Move = [](VehicleUnit& Vehicle, VehicleFlat By) {
        Vehicle.Position.X += By.X;
        Vehicle.Position.Z += By.Z;
    };
    const auto AddVelocity = [](VehicleUnit& Vehicle, VehicleFlat By) {
        Vehicle.Velocity.X += By.X;
        Vehicle.Velocity.Z += By.Z;
    };
    // Most pairs of a crowd are far apart: they are rejected from a compact copy of the
    // positions and radii (kept in step with every correction) before a unit is touched.
    std::vector<VehicleBody> Bodies(Vehicles.size(), VehicleBody{0.0, 0.0, 0.0});
    for (std::size_t I = 0; I < Vehicles.size(); ++I)
        if (Vehicles[I])
            Bodies[I] = VehicleBody{Vehicles[I]->Position.X, Vehicles[I]->Position.Z, double(Vehicles[I]->Radius)};
    const auto Rejected = [&](std::size_t I, std::size_t J) {
        const double Reach = Bodies[I].Radius + Bodies[J].Radius + 8.0;
        const double OX = Bodies[J].X - Bodies[I].X;
        const double OZ = Bodies[J].Z - Bodies[I].Z;
        return Reach >= 0.0 && OX * OX + OZ * OZ > Reach * Reach;
    };
    const auto Resolve = [&](std::size_t I, std::size_t J, int Pass) {
        if (!Vehicles[J] || Vehicles[I] == Vehicles[J])
            return;
        VehicleUnit& A = *Vehicles[I];
        VehicleUnit& B = *Vehicles[J];
        const VehicleFlat Offset = VehicleFlatOf(B.Position) - VehicleFlatOf(A.Position);
        const double Contact = double(A.Radius) + B.Radius;
        const double DistanceSquared = VehicleDot(Offset, Offset);
        const double D = std::sqrt(DistanceSquared);
        const VehicleFlat N = D > kVehicleTiny ? Offset * (1.0 / D)
                                                : VehicleFlat{(I + J) % 2 == 1 ? 1.0 : -1.0, 0.0};
        const VehicleFlat RelativeBefore = VehicleFlatOf(B.Velocity) - VehicleFlatOf(A.Velocity);
        const double Approach = VehicleDot(RelativeBefore, N);
        const VehicleFlat DirA = VehicleFlatOf(A.DriveDirection);
        const VehicleFlat DirB = VehicleFlatOf(B.DriveDirection);
        const bool bPushing = std::max(A.DriveIntent, B.DriveIntent) > 0.05f &&
                              VehicleDot(DirA, DirA) + VehicleDot(DirB, DirB) > 0.1 && D < Contact + 1.0;
        if (D > Contact + 8.0)
            return;
        const bool bApproaching = Approach < 0.0;
        if (!bApproaching && D >= Contact && !bPushing)
            return;

        const double MassA = std::max(A.Mass, 0.05f);
        const double MassB = std::max(B.Mass, 0.05f);
        const double InvA = 1.0 / MassA;
        const double InvB = 1.0 / MassB;
        const double InvSum = std::max(InvA + InvB, 0.000001);
        const double Overlap = std::max(Contact - D, 0.0);
        const double Pressure =
            bPushing ? std::min(std::max(A.DriveIntent, B.DriveIntent) * 5.5 + 0.18 * Overlap, 10.0) : 0.0;
        const double Ratio =
            std::clamp(std::max(A.Mass, B.Mass) / std::max(std::min(A.Mass, B.Mass), 0.05f), 1.0f, 8.0f);
        double Bias = 0.0;
        if (bApproaching)
            Bias = std::min(-Approach * 0.036 * std::sqrt(Ratio) + Pressure, 9.0);
        else if (bPushing)
            Bias = std::min(Pressure, 9.0);
        const double Correction = 1.18 * Overlap + Bias;
        Move(A, N * (-Correction * InvA / InvSum));
        Move(B, N * (Correction * InvB / InvSum));
        Bodies[I].X = A.Position.X;
        Bodies[I].Z = A.Position.Z;
        Bodies[J].X = B.Position.X;
        Bodies[J].Z = B.Position.Z;

        if (Pass < 2) {
            const double Share = 0.7 * (Contact > 1.0 ? Overlap / Contact : Overlap);
            const double PressureA = (std::max(VehicleDot(DirA, N), 0.0) + Share) * A.DriveIntent;
            const double PressureB = (std::max(-VehicleDot(DirB, N), 0.0) + Share) * B.DriveIntent;
            const auto Shove = [&](VehicleUnit& Pusher, VehicleUnit& Pushed, double PusherMass, double PushedMass,
                                   double PusherInv, double PushedInv, double PushPressure, VehicleFlat Normal) {
                const double Priority = std::clamp(
                    double(Pusher.MovementPriority) / std::max(double(Pushed.MovementPriority), 0.1), 0.35, 2.75);
                const double Force = std::min(
                    std::sqrt(PusherMass / PushedMass) * Pusher.MaxSpeed * 0.078 * PushPressure * Priority, 18.0);
                VehiclePush(Pushed, Normal * (Force * PushedInv / InvSum));
                VehiclePush(Pusher, Normal * (Force * -0.12 * PusherInv / InvSum));
            };
            if (PressureA > 0.05) {
                Shove(A, B, MassA, MassB, InvA, InvB, PressureA, N);
                if (A.MovementPriority >= 0.75f * B.MovementPriority) {
                    const double Sign = DirA.X * N.Z - DirA.Z * N.X >= 0.0 ? 1.0 : -1.0;
                    VehicleAskToGiveWay(B, VehicleRightOf(DirA) * (1.05 * Sign) + N * 0.62);
                }
            }
            if (PressureB > 0.05) {
                Shove(B, A, MassB, MassA, InvB, InvA, PressureB, N * -1.0);
                if (B.MovementPriority >= 0.75f * A.MovementPriority) {
                    const double Sign = DirB.X * N.Z - DirB.Z * N.X < 0.0 ? 1.0 : -1.0;
                    VehicleAskToGiveWay(A, VehicleRightOf(DirB) * (1.05 * Sign) - N * 0.62);
                }
            }
        }

        if (bApproaching) {
            const double Impulse = -1.08 * Approach / InvSum;
            const VehicleFlat ChangeA = N * (-Impulse * InvA);
            const VehicleFlat ChangeB = N * (Impulse * InvB);
            AddVelocity(A, ChangeA);
            AddVelocity(B, ChangeB);
            VehiclePush(A, ChangeA * 0.65);
            VehiclePush(B, ChangeB * 0.65);
            const VehicleFlat T{N.Z, -N.X};
            const double Friction = std::clamp(VehicleDot(RelativeBefore, T) / InvSum, -0.34 * Impulse, 0.34 * Impulse);
            const VehicleFlat FrictionA = T * (Friction * InvA);
            const VehicleFlat FrictionB = T * (-Friction * InvB);
            AddVelocity(A, FrictionA);
            AddVelocity(B, FrictionB);
            VehiclePush(A, FrictionA * 0.35);
            VehiclePush(B, FrictionB * 0.35);
        }
    };

    // Pair pruning: bodies binned at the start of a pass; while none has moved more than
    // the slack since, every J within reach of I lies within reach + 2 slack of where I was
    // binned. A body pushed further: bin again, a few times per pass at most, then the plain
    // loop finishes the pass.
    VehicleGrid Grid;
    std::vector<VehicleBody> Binned;
    std::vector<std::size_t> Near;
    double MaxRadius = 0.0;
    bool bRadiiFit = bPairPruning && Vehicles.size() >= kVehicleGridMinimum;
    for (std::size_t I = 0; I < Vehicles.size() && bRadiiFit; ++I)
        if (Vehicles[I]) {
            bRadiiFit = Bodies[I].Radius >= 0.0 && std::isfinite(Bodies[I].Radius);
            MaxRadius = std::max(MaxRadius, Bodies[I].Radius);
        }
    const double Slack = 4.0 + 0.25 * MaxRadius;
    // Cells a little wider than the padded reach: a query touches at most 3 × 3 of them.
    const auto Bin = [&] {
        Binned = Bodies;
        return Grid.Build(Binned, Vehicles, 2.0 * MaxRadius + 8.0 + 2.0 * Slack + 2.0);
    };
    const auto Moved = [&](std::size_t I) {
        const double DX = Bodies[I].X - Binned[I].X, DZ = Bodies[I].Z - Binned[I].Z;
        return !(DX * DX + DZ * DZ <= Slack * Slack);
    };
    for (int Pass = 0; Pass < 6; ++Pass) {
        int Builds = 0;
        bool bGrid = bRadiiFit && Bin();
        bool bStale = false;
        for (std::size_t I = 0; I < Vehicles.size(); ++I) {
            if (!Vehicles[I])
                continue;
            if (bGrid && bStale) {
                bGrid = ++Builds <= 4 && Bin();
                bStale = false;
            }
            std::size_t From = I + 1;
            if (bGrid) {
                Grid.Near(Binned[I].X, Binned[I].Z, Binned[I].Radius + MaxRadius + 8.0 + 2.0 * Slack, I + 1, Near);
                From = Vehicles.size();
                for (const std::size_t J : Near) {
                    if (Rejected(I, J))
                        continue;
                    Resolve(I, J, Pass);
                    if (Moved(I) || Moved(J)) {
                        bStale = true;
                        From = J + 1;
                        break;
                    }
                }
            }
            for (std::size_t J = From; J < Vehicles.size(); ++J)
                if (!Rejected(I, J))
                    Resolve(I, J, Pass);
        }
    }
}
