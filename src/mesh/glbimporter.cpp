// GLBImporter: lifecycle, bounds and the CPU load. The load itself is in glbimporter_load.
#include "mesh/glbimporter.h"

#include <algorithm>
#include <limits>

bool GLBImporter::LoadFileCpu(const std::string& FilePath)
{
    if (!ResetForCpuLoad())
        return false;
    return LoadFileInternal(FilePath, false);
}

bool GLBImporter::ResetForCpuLoad()
{
    // Textures can only be deleted on the GL thread, so a CPU load must not drop them.
    if (!UploadedTextureIDs.empty()) {
        SetError("CPU GLB load cannot reuse an importer that owns OpenGL textures");
        return false;
    }
    SourcePath.clear();
    LastError.clear();
    Primitives.clear();
    PendingTextureUploads.clear();
    bLoaded = false;
    std::fill(std::begin(BoundsMin), std::end(BoundsMin), 0.0f);
    std::fill(std::begin(BoundsMax), std::end(BoundsMax), 0.0f);
    return true;
}

void GLBImporter::SetError(const std::string& Message)
{
    LastError = Message;
    bLoaded = false;
}

void GLBImporter::RecalculateBounds()
{
    constexpr float Largest = std::numeric_limits<float>::max();
    float Min[3] = {Largest, Largest, Largest};
    float Max[3] = {-Largest, -Largest, -Largest};
    bool bAny = false;
    for (const GLBPrimitive& Primitive : Primitives) {
        const std::size_t VertexCount = Primitive.Vertices.size();
        for (const std::uint32_t Index : Primitive.Indices) {
            if (Index >= VertexCount)
                continue;
            const GLBVertex& V = Primitive.Vertices[Index];
            const float P[3] = {V.PX, V.PY, V.PZ};
            for (int Axis = 0; Axis < 3; ++Axis) {
                Min[Axis] = std::min(Min[Axis], P[Axis]);
                Max[Axis] = std::max(Max[Axis], P[Axis]);
            }
            bAny = true;
        }
    }
    for (int Axis = 0; Axis < 3; ++Axis) {
        BoundsMin[Axis] = bAny ? Min[Axis] : 0.0f;
        BoundsMax[Axis] = bAny ? Max[Axis] : 0.0f;
    }
}
