// GLB bytes from anywhere, through the same load as LoadFileCpu: the load must end (no
// crash, hang or unbounded allocation) and leave the importer consistent: a failure carries
// a message, a success carries primitives whose indices stay inside their vertices, and the
// decoded images wait as pending uploads (no GL texture), one per texture and colour space.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "mesh/glbimporter.h"
#include "mesh/glbimporter_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    GLBImporter Importer;
    const bool bLoaded = GLBImporterInternal::LoadGLBBytesCpu(Importer, Data, Size, "fuzz.glb");
    if (bLoaded != Importer.IsLoaded() || !Importer.GetUploadedTextureIDs().empty())
        std::abort();
    std::set<std::pair<int, bool>> Pending;
    for (const GLBImporter::PendingTextureUpload& Image : Importer.GetPendingTextureUploads())
        if (Image.Width <= 0 || Image.Height <= 0 ||
            Image.Pixels.size() != std::size_t(Image.Width) * std::size_t(Image.Height) * 4 ||
            !Pending.emplace(Image.TextureIndex, Image.SRGB).second)
            std::abort();
    if (!bLoaded) {
        if (Importer.GetLastError().empty())
            std::abort();
        return 0;
    }
    if (!Importer.GetLastError().empty() || Importer.GetPrimitives().empty())
        std::abort();
    for (const GLBPrimitive& Primitive : Importer.GetPrimitives()) {
        for (const std::uint32_t Index : Primitive.Indices)
            if (Index >= Primitive.Vertices.size())
                std::abort();
        for (const GLBVertex& Vertex : Primitive.Vertices)
            if (Vertex.TW != 1.0f && Vertex.TW != -1.0f)
                std::abort();
    }
    return 0;
}
