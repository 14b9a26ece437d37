// OBJImporter: the load around the GL-free parser, the material textures and Clear.
#include "mesh/objimporter.h"

#include <algorithm>
#include <fstream>

#include <GL/gl.h>

#include "gfx/image_decode.h"
#include "mesh/objimporter_internal.h"

namespace {

// Turns an OBJ path into a loaded model in two stages: ParseOBJ reads the text without GL, then
// LoadFile uploads one texture per library material and moves the results into the members. The
// texture names go into UploadedTextureIDs, from which Clear deletes them, so each load starts
// with Clear. The side below must equal the one in MakeFallbackImage, since UploadTexture reads
// Width * Height * 4 bytes.
constexpr int kFallbackSide = 32;

// Only level 0 is uploaded, so the minifying filter must be one without mipmaps; GL's default
// needs them and would leave the texture incomplete. Afterwards texture 0 is bound and the unpack
// alignment stays 1.
GLuint UploadTexture(const std::uint8_t* Pixels, int Width, int Height)
{
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Texture;
}

} // namespace

bool OBJImporter::LoadFile(const std::string& FilePath)
{
    using namespace OBJImporterInternal;

    Clear();
    SourcePath = FilePath;
    std::ifstream In(FilePath, std::ios::binary);
    if (!In) {
        SetError("Failed to open OBJ: " + FilePath);
        return false;
    }

    const OBJFilters Filters{bEnableObjectNameFilter, ObjectNameContainsFilter, bEnableObjectNameExcludeFilter,
                             ObjectNameExcludeFilter};
    OBJParseResult Parsed;
    std::string ParseError;
    // Parsing finishes before the first upload, so a malformed face creates no texture.
    if (!ParseOBJ(In, ParentDir(FilePath), Filters, LoadMTL, Parsed, &ParseError)) {
        SetError(ParseError);
        return false;
    }

    // Every library material gets a texture: its image, or a checkerboard of its colour.
    for (auto& [Name, Material] : Parsed.Materials) {
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        const bool Decoded = !Material.DiffuseMapPath.empty() &&
                             LoadImageRGBAFromFile(Material.DiffuseMapPath, Pixels, Width, Height);
        if (!Decoded) {
            Pixels = MakeFallbackImage(Material);
            Width = Height = kFallbackSide;
        }
        Material.DiffuseTextureID = UploadTexture(Pixels.data(), Width, Height);
        // Primitives only copy the name; this list is what Clear deletes from, once per texture
        // however many primitives share it.
        UploadedTextureIDs.push_back(Material.DiffuseTextureID);
    }
    // PrimitiveGroup runs parallel to Primitives, so this must come before the move. A name that
    // no library defines keeps texture 0.
    for (std::size_t Index = 0; Index < Parsed.Primitives.size(); ++Index) {
        const auto Material = Parsed.Materials.find(Parsed.PrimitiveGroup[Index]);
        if (Material != Parsed.Materials.end())
            Parsed.Primitives[Index].Material.DiffuseTextureID = Material->second.DiffuseTextureID;
    }

    Primitives = std::move(Parsed.Primitives);
    ObjectStats = std::move(Parsed.ObjectStats);
    PreflightWarnings = std::move(Parsed.Warnings);
    std::copy(Parsed.BoundsMin, Parsed.BoundsMin + 3, BoundsMin);
    std::copy(Parsed.BoundsMax, Parsed.BoundsMax + 3, BoundsMax);

    // Tested after the moves, so statistics and warnings stay readable when the filters leave no
    // triangle.
    if (Primitives.empty()) {
        SetError("No renderable geometry parsed from OBJ");
        return false;
    }
    LoadRevision += 1;
    bLoaded = true;
    return true;
}

void OBJImporter::Clear()
{
    for (const std::uint32_t Texture : UploadedTextureIDs) {
        if (Texture != 0) {
            const GLuint Name = Texture;
            glDeleteTextures(1, &Name);
        }
    }
    UploadedTextureIDs.clear();
    SourcePath.clear();
    LastError.clear();
    Primitives.clear();
    ObjectStats.clear();
    PreflightWarnings.clear();
    bLoaded = false;
    std::fill(BoundsMin, BoundsMin + 3, 0.0f);
    std::fill(BoundsMax, BoundsMax + 3, 0.0f);
}

// Leaves the other members as they are; only Clear empties them.
void OBJImporter::SetError(const std::string& Message)
{
    LastError = Message;
    bLoaded = false;
}
