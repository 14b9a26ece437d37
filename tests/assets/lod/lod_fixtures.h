#pragma once
// Fixtures of the LOD tests: the real GLB models they require and small synthetic meshes.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/asset_lod.h"

namespace lod_test {

// Debian's assimp-testmodels, which the tests require (they fail, not skip, without it).
inline const std::string kGLBModels = "/usr/share/assimp/models/glTF2/";
inline const std::string kTwoCylinderEngine = kGLBModels + "2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
inline const std::string kBoxWithInfinites = kGLBModels + "BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb";
// A GLB of container version 1, which the importer refuses.
inline const std::string kBoxTexturedVersion1 = "/usr/share/assimp/models/glTF/BoxTextured-glTF-Binary/BoxTextured.glb";

// A point of the icosphere below.
struct IcoPoint
{
    double x = 0, y = 0, z = 0;
};
inline IcoPoint Unit(IcoPoint P)
{
    const double S = 1.0 / std::sqrt(P.x * P.x + P.y * P.y + P.z * P.z);
    return {P.x * S, P.y * S, P.z * S};
}

// The unit icosphere of 20 x 4^Subdivisions triangles as one primitive: normals along the
// radius, a planar texture projection without seams, tangents around the z axis (the bench's
// and the level digests' large input).
inline tarvik::asset_library::AssetLODMesh Icosphere(int Subdivisions)
{
    const double T = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<IcoPoint> Points = {{-1, T, 0}, {1, T, 0}, {-1, -T, 0}, {1, -T, 0}, {0, -1, T}, {0, 1, T},
                                    {0, -1, -T}, {0, 1, -T}, {T, 0, -1}, {T, 0, 1}, {-T, 0, -1}, {-T, 0, 1}};
    for (IcoPoint& P : Points)
        P = Unit(P);
    std::vector<std::uint32_t> Faces = {0, 11, 5, 0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                        4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9,  4, 3,  4,  2, 3, 2, 6, 3,
                                        6, 8,  3, 8, 9,  4, 9, 5, 2, 4, 11, 6, 2, 10, 8,  6, 7, 9, 8, 1};
    for (int Step = 0; Step < Subdivisions; ++Step) {
        std::unordered_map<std::uint64_t, std::uint32_t> Midpoints;
        auto Midpoint = [&](std::uint32_t A, std::uint32_t B) {
            const std::uint64_t Key = A < B ? (std::uint64_t(A) << 32) | B : (std::uint64_t(B) << 32) | A;
            const auto [It, Added] = Midpoints.try_emplace(Key, std::uint32_t(Points.size()));
            if (Added)
                Points.push_back(
                    Unit(IcoPoint{Points[A].x + Points[B].x, Points[A].y + Points[B].y, Points[A].z + Points[B].z}));
            return It->second;
        };
        std::vector<std::uint32_t> Next;
        Next.reserve(Faces.size() * 4);
        for (std::size_t F = 0; F < Faces.size(); F += 3) {
            const std::uint32_t A = Faces[F], B = Faces[F + 1], C = Faces[F + 2];
            const std::uint32_t AB = Midpoint(A, B), BC = Midpoint(B, C), CA = Midpoint(C, A);
            Next.insert(Next.end(), {A, AB, CA, B, BC, AB, C, CA, BC, AB, BC, CA});
        }
        Faces = std::move(Next);
    }
    tarvik::asset_library::AssetLODPrimitive Primitive;
    for (const IcoPoint& P : Points) {
        tarvik::asset_library::AssetLODVertex V;
        V.px = float(P.x), V.py = float(P.y), V.pz = float(P.z);
        V.nx = V.px, V.ny = V.py, V.nz = V.pz;
        // A planar projection: continuous over the whole sphere, so no texture seam.
        V.u = float(0.5 + 0.5 * P.x), V.v = float(0.5 + 0.5 * P.y);
        const IcoPoint Tangent = std::fabs(P.z) < 0.999 ? Unit(IcoPoint{-P.y, P.x, 0}) : IcoPoint{1, 0, 0};
        V.tx = float(Tangent.x), V.ty = float(Tangent.y), V.tz = float(Tangent.z), V.tw = 1.0f;
        Primitive.vertices.push_back(V);
    }
    Primitive.indices = std::move(Faces);
    tarvik::asset_library::AssetLODMesh Mesh;
    Mesh.primitives.push_back(std::move(Primitive));
    return Mesh;
}

using tarvik::asset_library::AssetLODPrimitive;
using tarvik::asset_library::AssetLODVertex;

// A vertex facing +z with a zero texture coordinate and a +x tangent of positive handedness.
inline AssetLODVertex Vertex(float X, float Y, float Z = 0.0f)
{
    AssetLODVertex V;
    V.px = X;
    V.py = Y;
    V.pz = Z;
    V.nz = 1.0f;
    V.tx = 1.0f;
    V.tw = 1.0f;
    return V;
}

// The unit square as two triangles (0,1,2) and (0,2,3) around the diagonal 0-2.
inline AssetLODPrimitive UnitQuad()
{
    AssetLODPrimitive Quad;
    Quad.vertices = {Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
    Quad.indices = {0, 1, 2, 0, 2, 3};
    return Quad;
}

// A flat grid of Columns x Rows cells in the z = 0 plane, two triangles per cell.
inline AssetLODPrimitive Grid(std::uint32_t Columns, std::uint32_t Rows)
{
    AssetLODPrimitive Mesh;
    for (std::uint32_t Y = 0; Y <= Rows; ++Y)
        for (std::uint32_t X = 0; X <= Columns; ++X)
            Mesh.vertices.push_back(Vertex(float(X), float(Y)));
    for (std::uint32_t Y = 0; Y < Rows; ++Y) {
        for (std::uint32_t X = 0; X < Columns; ++X) {
            const std::uint32_t I = Y * (Columns + 1) + X;
            const std::uint32_t Up = I + Columns + 1;
            Mesh.indices.insert(Mesh.indices.end(), {I, I + 1, Up + 1, I, Up + 1, Up});
        }
    }
    return Mesh;
}

// A closed unit sphere of 2 x Slices x (Rings - 1) triangles: two pole fans and Rings - 2
// bands of quads. Normals point outward; texture coordinates are all zero, so no texture seam
// stands in the way.
inline AssetLODPrimitive Sphere(std::uint32_t Slices, std::uint32_t Rings)
{
    AssetLODPrimitive Mesh;
    auto Add = [&Mesh](double Theta, double Phi) {
        const float X = float(std::sin(Theta) * std::cos(Phi));
        const float Y = float(std::sin(Theta) * std::sin(Phi));
        const float Z = float(std::cos(Theta));
        AssetLODVertex V = Vertex(X, Y, Z);
        V.nx = X;
        V.ny = Y;
        V.nz = Z;
        Mesh.vertices.push_back(V);
    };
    Add(0.0, 0.0); // north pole, index 0
    for (std::uint32_t Ring = 1; Ring < Rings; ++Ring)
        for (std::uint32_t Slice = 0; Slice < Slices; ++Slice)
            Add(std::numbers::pi * Ring / Rings, 2.0 * std::numbers::pi * Slice / Slices);
    Add(std::numbers::pi, 0.0); // south pole
    const std::uint32_t South = static_cast<std::uint32_t>(Mesh.vertices.size() - 1);
    auto At = [Slices](std::uint32_t Ring, std::uint32_t Slice) { return 1 + (Ring - 1) * Slices + Slice % Slices; };
    for (std::uint32_t Slice = 0; Slice < Slices; ++Slice) {
        Mesh.indices.insert(Mesh.indices.end(), {0, At(1, Slice), At(1, Slice + 1)});
        for (std::uint32_t Ring = 1; Ring + 1 < Rings; ++Ring) {
            const std::uint32_t A = At(Ring, Slice), B = At(Ring, Slice + 1);
            const std::uint32_t C = At(Ring + 1, Slice), D = At(Ring + 1, Slice + 1);
            Mesh.indices.insert(Mesh.indices.end(), {A, C, D, A, D, B});
        }
        Mesh.indices.insert(Mesh.indices.end(), {South, At(Rings - 1, Slice + 1), At(Rings - 1, Slice)});
    }
    return Mesh;
}

} // namespace lod_test
