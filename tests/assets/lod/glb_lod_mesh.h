#pragma once
// A GLB file as the simplifier's input: the importer's scene-space primitives in its order,
// each remembering its position as the material slot. Stands in for the LOD cache's own
// loader in the tests and the benchmark.

#include <string>

#include "assets/asset_lod.h"
#include "mesh/glbimporter.h"

namespace lod_test {

// Debian's assimp-testmodels, which the tests require (they fail, not skip, without it).
inline const std::string kGLBModels = "/usr/share/assimp/models/glTF2/";
inline const std::string kTwoCylinderEngine = kGLBModels + "2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
inline const std::string kBoxWithInfinites = kGLBModels + "BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb";

// False with the importer's message in Error when the file does not load.
inline bool LoadGLBAsLODMesh(const std::string& Path, tarvik::asset_library::AssetLODMesh& Mesh, std::string& Error)
{
    GLBImporter Importer;
    if (!Importer.LoadFileCpu(Path)) {
        Error = Importer.GetLastError().empty() ? "CPU GLB load failed" : Importer.GetLastError();
        return false;
    }
    Mesh.primitives.clear();
    const auto& Primitives = Importer.GetPrimitives();
    for (std::size_t Slot = 0; Slot < Primitives.size(); ++Slot) {
        const GLBPrimitive& Source = Primitives[Slot];
        tarvik::asset_library::AssetLODPrimitive Primitive;
        Primitive.mode = Source.Mode;
        Primitive.sourcePrimitive = Source.PrimitiveIndex;
        Primitive.nodeIndex = Source.NodeIndex;
        Primitive.meshIndex = Source.MeshIndex;
        Primitive.materialSlot = static_cast<std::uint32_t>(Slot);
        Primitive.vertices.reserve(Source.Vertices.size());
        for (const GLBVertex& V : Source.Vertices)
            Primitive.vertices.push_back({V.PX, V.PY, V.PZ, V.NX, V.NY, V.NZ, V.U, V.V, V.TX, V.TY, V.TZ, V.TW});
        Primitive.indices = Source.Indices;
        Mesh.primitives.push_back(std::move(Primitive));
    }
    return true;
}

} // namespace lod_test
