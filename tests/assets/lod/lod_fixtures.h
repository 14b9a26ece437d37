#pragma once
// Fixtures of the LOD tests: the real GLB models they require and small synthetic meshes.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "assets/asset_lod.h"

namespace lod_test {

// Debian's assimp-testmodels, which the tests require (they fail, not skip, without it).
inline const std::string kGLBModels = "/usr/share/assimp/models/glTF2/";
inline const std::string kTwoCylinderEngine = kGLBModels + "2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
inline const std::string kBoxWithInfinites = kGLBModels + "BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb";
// A GLB of container version 1, which the importer refuses.
inline const std::string kBoxTexturedVersion1 = "/usr/share/assimp/models/glTF/BoxTextured-glTF-Binary/BoxTextured.glb";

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
