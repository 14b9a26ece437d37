#pragma once
// Spring maps built in memory for the route planner's tests and benchmark: a height rule in
// world units sampled at every heightmap vertex, and the field generator of the comparison
// with Boost Graph (ridges with gaps, pits and walled rings on rolling ground).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "math/math3d.h"
#include "spring/springmap_loader.h"

namespace route_test {

// Height(X, Z) is clamped to MinHeight..MaxHeight; the map is centred on the origin.
inline SpringMapLoader MakeRouteMap(int SquaresX, int SquaresY, int SquareSize, float MinHeight, float MaxHeight,
                                    const std::function<double(double X, double Z)>& Height)
{
    SpringMapLoader Map;
    Map.bLoaded = true;
    Map.MapSquaresX = SquaresX;
    Map.MapSquaresY = SquaresY;
    Map.SquareSize = SquareSize;
    Map.MinHeight = MinHeight;
    Map.MaxHeight = MaxHeight;
    Map.HeightMap.resize(std::size_t(SquaresX + 1) * std::size_t(SquaresY + 1));
    const double Range = std::max(double(MaxHeight) - double(MinHeight), 1e-9);
    for (int Row = 0; Row <= SquaresY; ++Row)
        for (int Column = 0; Column <= SquaresX; ++Column) {
            const double X = (Column - SquaresX * 0.5) * SquareSize, Z = (Row - SquaresY * 0.5) * SquareSize;
            const double H = std::clamp(Height ? Height(X, Z) : 0.0, double(MinHeight), double(MaxHeight));
            Map.HeightMap[std::size_t(Row) * std::size_t(SquaresX + 1) + std::size_t(Column)] =
                std::uint16_t(std::lround((H - MinHeight) / Range * 65535.0));
        }
    return Map;
}

inline SpringMapLoader MakeFlatRouteMap(int SquaresX = 64, int SquaresY = 64, int SquareSize = 8)
{
    return MakeRouteMap(SquaresX, SquaresY, SquareSize, 0.0f, 100.0f, nullptr);
}

// Rolling ground with steep features; the same seed gives the same field. WalledCentre, when
// given, receives the centre of the first wall ring (ground walled in all round).
inline SpringMapLoader MakeRandomRouteField(std::uint32_t Seed, int Squares, int SquareSize,
                                           Vec3D* WalledCentre = nullptr)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<double> Unit(0.0, 1.0);
    const double Half = Squares * SquareSize * 0.5;
    struct Ridge
    {
        double X0, Z0, X1, Z1, Width, GapT, GapHalf;
    };
    struct Ring
    {
        double X, Z, Radius, Width;
        bool bWall; // a wall ring, else a pit
    };
    std::vector<Ridge> Ridges;
    std::vector<Ring> Rings;
    const int RidgeCount = 1 + int(Unit(Random) * 4), RingCount = 1 + int(Unit(Random) * 3);
    for (int i = 0; i < RidgeCount; ++i) {
        Ridge R{};
        R.X0 = (Unit(Random) * 2 - 1) * Half, R.Z0 = (Unit(Random) * 2 - 1) * Half;
        R.X1 = (Unit(Random) * 2 - 1) * Half, R.Z1 = (Unit(Random) * 2 - 1) * Half;
        R.Width = SquareSize * (1.5 + Unit(Random) * 3);
        R.GapT = Unit(Random), R.GapHalf = 0.08 + Unit(Random) * 0.12;
        Ridges.push_back(R);
    }
    for (int i = 0; i < RingCount; ++i) {
        Ring R{};
        R.X = (Unit(Random) * 2 - 1) * Half * 0.7, R.Z = (Unit(Random) * 2 - 1) * Half * 0.7;
        R.Radius = SquareSize * (6 + Unit(Random) * 14);
        R.Width = SquareSize * (1.5 + Unit(Random) * 2);
        R.bWall = i == 0 || Unit(Random) < 0.5;
        Rings.push_back(R);
    }
    if (WalledCentre)
        *WalledCentre = Vec3D{Rings.front().X, 0.0, Rings.front().Z};
    const double WaveX = 0.01 + Unit(Random) * 0.02, WaveZ = 0.01 + Unit(Random) * 0.02;
    return MakeRouteMap(Squares, Squares, SquareSize, -200.0f, 300.0f, [&](double X, double Z) {
        double H = 6.0 * std::sin(X * WaveX) + 6.0 * std::cos(Z * WaveZ);
        for (const Ridge& R : Ridges) {
            const double DX = R.X1 - R.X0, DZ = R.Z1 - R.Z0, L2 = std::max(DX * DX + DZ * DZ, 1e-9);
            const double T = std::clamp(((X - R.X0) * DX + (Z - R.Z0) * DZ) / L2, 0.0, 1.0);
            if (std::fabs(T - R.GapT) < R.GapHalf)
                continue;
            if (std::hypot(X - (R.X0 + T * DX), Z - (R.Z0 + T * DZ)) < R.Width)
                H += 150.0;
        }
        for (const Ring& R : Rings) {
            const double D = std::hypot(X - R.X, Z - R.Z);
            if (R.bWall && std::fabs(D - R.Radius) < R.Width)
                H += 150.0;
            else if (!R.bWall && D < R.Radius)
                H -= 120.0 * (1.0 - D / R.Radius);
        }
        return H;
    });
}

} // namespace route_test
