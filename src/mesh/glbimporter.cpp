// GLBImporter: lifecycle, bounds, texture creation and the hand-over between threads. The
// load itself is in glbimporter_load.
#include "mesh/glbimporter.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <GL/gl.h>
#include <GL/glext.h>

#include "mesh/glbrenderer.h"

namespace {

void ZeroBounds(float (&Min)[3], float (&Max)[3])
{
    std::fill(std::begin(Min), std::end(Min), 0.0f);
    std::fill(std::begin(Max), std::end(Max), 0.0f);
}

bool IsMipmapFilter(int Filter)
{
    // The four mipmap enumerants are contiguous, so a range test covers them; plain GL_NEAREST and
    // GL_LINEAR lie below the range.
    return Filter >= GL_NEAREST_MIPMAP_NEAREST && Filter <= GL_LINEAR_MIPMAP_LINEAR;
}

} // namespace

bool GLBImporter::LoadFile(const std::string& FilePath)
{
    // The previous model and its textures are gone before the file is opened, so a failed load
    // does not bring them back.
    Clear();
    return LoadFileInternal(FilePath, true);
}

void GLBImporter::Clear()
{
    // The renderer's cache is keyed by the primitives' array storage, which goes away below.
    GLBRenderer::InvalidateModelCache(*this);
    for (const std::uint32_t Name : UploadedTextureIDs)
        if (Name != 0)
            glDeleteTextures(1, &Name);
    UploadedTextureIDs.clear();
    PendingTextureUploads.clear();
    SourcePath.clear();
    LastError.clear();
    Primitives.clear();
    bLoaded = false;
    ZeroBounds(BoundsMin, BoundsMax);
}

bool GLBImporter::AdoptLoadedData(GLBImporter& Other)
{
    // Checked before Clear, which would otherwise wipe the very data to be adopted, or drop the
    // current model for an Other with nothing loaded.
    if (&Other == this || !Other.bLoaded)
        return false;
    // Must run before the moves: overwriting UploadedTextureIDs first would lose the only record
    // of the old names, and those textures could no longer be deleted.
    Clear();
    SourcePath = std::move(Other.SourcePath);
    LastError = std::move(Other.LastError);
    Primitives = std::move(Other.Primitives);
    bLoaded = Other.bLoaded;
    UploadedTextureIDs = std::move(Other.UploadedTextureIDs);
    PendingTextureUploads = std::move(Other.PendingTextureUploads);
    std::copy(std::begin(Other.BoundsMin), std::end(Other.BoundsMin), BoundsMin);
    std::copy(std::begin(Other.BoundsMax), std::end(Other.BoundsMax), BoundsMax);

    // Moved-from containers are only valid-but-unspecified; the giver must own nothing.
    Other.SourcePath.clear();
    Other.LastError.clear();
    Other.Primitives.clear();
    Other.bLoaded = false;
    Other.UploadedTextureIDs.clear();
    Other.PendingTextureUploads.clear();
    ZeroBounds(Other.BoundsMin, Other.BoundsMax);
    return true;
}

std::uint32_t GLBImporter::UploadTexture(const PendingTextureUpload& Image)
{
    GLuint Name = 0;
    glGenTextures(1, &Name);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Image.WrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Image.WrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Image.MinFilter);
    // Magnification has no mipmap filters; glTF files still store them there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, IsMipmapFilter(Image.MagFilter) ? GL_LINEAR : Image.MagFilter);
    // Rows are packed at Width * 4 bytes. With an alignment of 8 left over from elsewhere, a
    // 3-pixel row of 12 bytes would be read as 16 and skew the image. The setting stays in force
    // after return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL reads Width * Height * 4 bytes from Pixels without checking its size. The sRGB format
    // makes sampling return linear colour; data maps use plain RGBA8 so their values arrive
    // unchanged.
    glTexImage2D(GL_TEXTURE_2D, 0, Image.SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8, Image.Width, Image.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, Image.Pixels.data());
    // Has to follow the upload, since the smaller levels are computed from level 0.
    if (Image.GenerateMipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    // Recorded even when Name is 0, so each call adds exactly one entry; the caller removes a
    // zero.
    UploadedTextureIDs.push_back(Name);
    return Name;
}

bool GLBImporter::UploadPendingTextures()
{
    if (!bLoaded)
        return false;
    // Pending entry i becomes UploadedTextureIDs[First + i].
    const std::size_t First = UploadedTextureIDs.size();
    for (const PendingTextureUpload& Image : PendingTextureUploads)
        if (UploadTexture(Image) == 0) {
            UploadedTextureIDs.pop_back(); // nothing was created to own
            glBindTexture(GL_TEXTURE_2D, 0);
            // Textures created earlier in the loop stay in UploadedTextureIDs for Clear to delete.
            // SetError also resets bLoaded, so calling again returns false at once.
            SetError("Failed creating a prefetched GLB texture");
            return false;
        }
    glBindTexture(GL_TEXTURE_2D, 0);

    // One glTF texture can be pending twice, as sRGB and as linear, so both parts must match. With
    // First 0, pending (3, sRGB), (3, linear) and names 7, 8, base colour source 3 gets 7 and
    // normal source 3 gets 8. No match gives 0, meaning no texture.
    const auto NameFor = [&](std::int32_t Source, bool bSRGB) -> std::uint32_t {
        if (Source < 0)
            return 0;
        for (std::size_t I = 0; I < PendingTextureUploads.size(); ++I)
            if (PendingTextureUploads[I].TextureIndex == Source && PendingTextureUploads[I].SRGB == bSRGB)
                return UploadedTextureIDs[First + I];
        return 0;
    };
    for (GLBPrimitive& Primitive : Primitives) {
        GLBMaterial& M = Primitive.Material;
        M.BaseColorTextureID = NameFor(M.BaseColorTextureSource, true);
        M.MetallicRoughnessTextureID = NameFor(M.MetallicRoughnessTextureSource, false);
        M.NormalTextureID = NameFor(M.NormalTextureSource, false);
        M.OcclusionTextureID = NameFor(M.OcclusionTextureSource, false);
        M.EmissiveTextureID = NameFor(M.EmissiveTextureSource, true);
    }
    PendingTextureUploads.clear();
    return true;
}

bool GLBImporter::SetBorrowedGeometry(const std::vector<GLBPrimitive>& InPrimitives)
{
    if (!UploadedTextureIDs.empty())
        return false;
    // Comes before the assignment, which may free or overwrite the arrays whose addresses key the
    // cached buffers.
    GLBRenderer::InvalidateModelCache(*this);
    // The copied names are not added to UploadedTextureIDs, so Clear on this importer leaves the
    // lender's textures alone.
    Primitives = InPrimitives;
    RecalculateBounds();
    LastError.clear();
    // An empty list still returns true but leaves the importer unloaded.
    bLoaded = !Primitives.empty();
    return true;
}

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
    ZeroBounds(BoundsMin, BoundsMax);
    return true;
}

void GLBImporter::SetError(const std::string& Message)
{
    // Primitives and textures are kept; only the loaded flag drops, which makes AdoptLoadedData
    // and UploadPendingTextures refuse this importer.
    LastError = Message;
    bLoaded = false;
}

void GLBImporter::RecalculateBounds()
{
    constexpr float Largest = std::numeric_limits<float>::max();
    // The box starts inverted, so the first vertex replaces both ends on each axis.
    float Min[3] = {Largest, Largest, Largest};
    float Max[3] = {-Largest, -Largest, -Largest};
    bool bAny = false;
    for (const GLBPrimitive& Primitive : Primitives) {
        const std::size_t VertexCount = Primitive.Vertices.size();
        // Walking indices rather than vertices leaves out unused ones: with x values 0, 5 and 100
        // and indices 0, 1, the box spans 0 to 5.
        for (const std::uint32_t Index : Primitive.Indices) {
            if (Index >= VertexCount)
                continue;
            const GLBVertex& V = Primitive.Vertices[Index];
            const float P[3] = {V.PX, V.PY, V.PZ};
            for (int Axis = 0; Axis < 3; ++Axis) {
                // The running value is the first argument on purpose of order: a NaN coordinate
                // compares false and leaves it unchanged.
                Min[Axis] = std::min(Min[Axis], P[Axis]);
                Max[Axis] = std::max(Max[Axis], P[Axis]);
            }
            bAny = true;
        }
    }
    for (int Axis = 0; Axis < 3; ++Axis) {
        // Without bAny, a model with no usable index would store the inverted start values as its
        // box.
        BoundsMin[Axis] = bAny ? Min[Axis] : 0.0f;
        BoundsMax[Axis] = bAny ? Max[Axis] : 0.0f;
    }
}
