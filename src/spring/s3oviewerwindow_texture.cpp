/*
 * Finds a model's diffuse texture, turns it into RGBA8 pixels with the team colour mixed in, and
 * hands them to OpenGL. LoadDiffuseTexture does the file and memory half: it walks the list from
 * TextureCandidates, decodes the first usable file, bakes the colour and sets
 * bDiffuseTextureDirty. UploadDiffuseTextureIfNeeded does the OpenGL half and acts only while that
 * flag is set, so loading has to come before uploading. The DDS functions need no window state:
 * the header is checked first, then the top level is decoded block by block. Baking uses up the
 * alpha channel, so a new team colour goes back to the file.
 */
#include "spring/s3oviewerwindow_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <GL/gl.h>

#include "core/core.h"
#include "gfx/image_decode.h"
#include "services/app_paths.h"
#include "spring/s3oviewerwindow.h"
#include "spring/springmap_files.h"
#include "text/glcolor.h"
#include "widgets/gltexture_upload.h"

namespace fs = std::filesystem;

namespace tarvik_spring {

namespace {

constexpr std::size_t DDSHeaderBytes = 128;

std::uint32_t DDSReadU32(const std::uint8_t* Data)
{
    // Assembled byte by byte, so the result doesn't depend on the host's byte order or on the
    // alignment of Data. The casts come before the shifts to keep the top byte out of signed
    // arithmetic.
    return std::uint32_t(Data[0]) | (std::uint32_t(Data[1]) << 8) | (std::uint32_t(Data[2]) << 16) |
           (std::uint32_t(Data[3]) << 24);
}

// Filled by DDSParseHeader, which writes nothing here until every check that can refuse the header
// has passed.
struct DDSLayout
{
    int Width = 0;
    int Height = 0;
    int BlockBytes = 0; // 8 for DXT1, 16 for DXT3 and DXT5
    int Format = 0;     // 1, 3 or 5
    std::uint64_t TopLevelBytes = 0;
};

// The header checks in their order; Size is what is held of the file.
bool DDSParseHeader(const std::uint8_t* Data, std::size_t Size, DDSLayout& Out, std::string& Error)
{
    if (!Data || Size < DDSHeaderBytes || std::memcmp(Data, "DDS ", 4) != 0) {
        Error = "invalid DDS header";
        return false;
    }
    const std::uint32_t Height = DDSReadU32(Data + 12);
    const std::uint32_t Width = DDSReadU32(Data + 16);
    // Compared while still unsigned: a huge value would turn negative as an int and slip past an
    // upper bound. The later int casts and size products rely on this range.
    if (Width < 1 || Width > std::uint32_t(DDSMaxSide) || Height < 1 || Height > std::uint32_t(DDSMaxSide)) {
        Error = "DDS has invalid dimensions";
        return false;
    }
    if ((DDSReadU32(Data + 80) & 0x4u) == 0) {
        Error = "DDS is not FourCC/compressed";
        return false;
    }
    const std::uint8_t* FourCC = Data + 84;
    if (std::memcmp(FourCC, "DXT1", 4) == 0) {
        Out.Format = 1;
        Out.BlockBytes = 8;
    } else if (std::memcmp(FourCC, "DXT3", 4) == 0) {
        Out.Format = 3;
        Out.BlockBytes = 16;
    } else if (std::memcmp(FourCC, "DXT5", 4) == 0) {
        Out.Format = 5;
        Out.BlockBytes = 16;
    } else {
        Error = "unsupported DDS FourCC";
        return false;
    }
    Out.Width = int(Width);
    Out.Height = int(Height);
    // Partial blocks at the right and bottom count as whole ones. A 5x4 DXT1 image has 2 x 1
    // blocks of 8 bytes, so 16 bytes. The first cast makes the whole product 64-bit.
    Out.TopLevelBytes = std::uint64_t((Width + 3) / 4) * ((Height + 3) / 4) * std::uint64_t(Out.BlockBytes);
    return true;
}

// RGBA8 packed with red in the lowest byte, as the pixel buffer holds it in memory.
inline std::uint32_t DDSPack(std::uint32_t R, std::uint32_t G, std::uint32_t B, std::uint32_t A)
{
    return R | (G << 8) | (B << 16) | (A << 24);
}

// The four colours of a colour block; the three-colour mode only for DXT1.
inline void DDSColourPalette(const std::uint8_t* Block, bool bDXT1, std::uint32_t Palette[4])
{
    const std::uint32_t C0 = std::uint32_t(Block[0]) | (std::uint32_t(Block[1]) << 8);
    const std::uint32_t C1 = std::uint32_t(Block[2]) | (std::uint32_t(Block[3]) << 8);
    std::uint32_t R[4], G[4], B[4];
    // Bit replication: the top bits fill the low ones, so 31 and 63 become 255.
    R[0] = ((C0 >> 11) & 31) << 3 | ((C0 >> 13) & 7);
    // Green has six bits, so only its top two are repeated: 32 becomes 128 | 2 = 130. Red and blue
    // have five bits and repeat three: 16 becomes 128 | 4 = 132.
    G[0] = ((C0 >> 5) & 63) << 2 | ((C0 >> 9) & 3);
    B[0] = (C0 & 31) << 3 | ((C0 >> 2) & 7);
    R[1] = ((C1 >> 11) & 31) << 3 | ((C1 >> 13) & 7);
    G[1] = ((C1 >> 5) & 63) << 2 | ((C1 >> 9) & 3);
    B[1] = (C1 & 31) << 3 | ((C1 >> 2) & 7);
    Palette[0] = DDSPack(R[0], G[0], B[0], 255);
    Palette[1] = DDSPack(R[1], G[1], B[1], 255);
    // In DXT1 the order of the two stored colours selects the mode, and equal colours fall into
    // the three-colour one. DXT3 and DXT5 carry their own alpha, so the order means nothing there.
    if (!bDXT1 || C0 > C1) {
        // Entries 2 and 3 lie at one third and two thirds of the way from colour 0 to colour 1:
        // 255 and 0 give 170 and 85.
        Palette[2] = DDSPack((2 * R[0] + R[1]) / 3, (2 * G[0] + G[1]) / 3, (2 * B[0] + B[1]) / 3, 255);
        Palette[3] = DDSPack((R[0] + 2 * R[1]) / 3, (G[0] + 2 * G[1]) / 3, (B[0] + 2 * B[1]) / 3, 255);
    } else {
        Palette[2] = DDSPack((R[0] + R[1]) / 2, (G[0] + G[1]) / 2, (B[0] + B[1]) / 2, 255);
        Palette[3] = 0; // transparent black
    }
}

// One block into 16 packed pixels, row by row.
inline void DDSDecodeBlock(const std::uint8_t* Block, int Format, std::uint32_t Out[16])
{
    // DXT3 and DXT5 blocks start with eight bytes of alpha, and the colour part follows.
    const std::uint8_t* ColourPart = Format == 1 ? Block : Block + 8;
    std::uint32_t Palette[4];
    DDSColourPalette(ColourPart, Format == 1, Palette);
    // Two bits per pixel, the first pixel lowest: a low byte of 0xE4 gives the first row entries
    // 0, 1, 2, 3.
    const std::uint32_t Indices = DDSReadU32(ColourPart + 4);
    for (int I = 0; I < 16; ++I)
        Out[I] = Palette[(Indices >> (2 * I)) & 3];
    if (Format == 3) {
        for (int I = 0; I < 16; ++I) {
            // Four bits of alpha per pixel, low nibble first. Multiplying by 17 spreads 0..15 over
            // 0..255: byte 0x8F gives 255 to the first pixel and 136 to the second.
            const std::uint32_t Nibble = (Block[I / 2] >> ((I & 1) * 4)) & 15;
            Out[I] = (Out[I] & 0x00FFFFFFu) | ((Nibble * 17) << 24);
        }
    } else if (Format == 5) {
        const std::uint32_t A0 = Block[0], A1 = Block[1];
        std::uint32_t Alpha[8] = {A0, A1};
        // The order of the end values picks the ramp. 255 then 0 gives six steps between them,
        // from 218 down to 36. 0 then 255 gives four, 51, 102, 153 and 204, and leaves the last
        // two entries for exact 0 and 255.
        if (A0 > A1) {
            for (std::uint32_t K = 1; K <= 6; ++K)
                Alpha[1 + K] = ((7 - K) * A0 + K * A1) / 7;
        } else {
            for (std::uint32_t K = 1; K <= 4; ++K)
                Alpha[1 + K] = ((5 - K) * A0 + K * A1) / 5;
            Alpha[6] = 0;
            Alpha[7] = 255;
        }
        // The sixteen 3-bit indices are gathered into one 48-bit number because some straddle
        // bytes: the third pixel's index uses bits 6 to 8.
        std::uint64_t Bits = 0;
        for (int K = 0; K < 6; ++K)
            Bits |= std::uint64_t(Block[2 + K]) << (8 * K);
        for (int I = 0; I < 16; ++I)
            Out[I] = (Out[I] & 0x00FFFFFFu) | (Alpha[(Bits >> (3 * I)) & 7] << 24);
    }
}

// Compares whole path components, so "a..b.dds" passes while "x/../y.dds" does not.
bool DDSHasParentComponent(const fs::path& Name)
{
    for (const fs::path& Part : Name)
        if (Part == "..")
            return true;
    return false;
}

void TextureAddBaseCandidates(std::vector<std::string>& Out, const fs::path& Base, const fs::path& Texture)
{
    // Joined to an empty base, the name would be looked up relative to the working directory.
    if (Base.empty())
        return;
    Out.push_back((Base / Texture).string());
    Out.push_back((Base / "unittextures" / Texture).string());
    Out.push_back((Base / "unittextures" / "tatex" / Texture).string());
    Out.push_back((Base / "textures" / Texture).string());
}

} // namespace

// The output arguments are written only after the whole image is decoded, so on failure just Error
// changes. Bytes after the top level are ignored.
bool DecodeDDSBytes(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& OutPixels,
                    int& OutWidth, int& OutHeight, std::string& Error)
{
    DDSLayout Layout;
    if (!DDSParseHeader(Data, Size, Layout, Error))
        return false;
    // The subtraction can't wrap, since the header check has already required at least
    // DDSHeaderBytes. This test also keeps Block inside Data throughout the loop.
    if (Size - DDSHeaderBytes < Layout.TopLevelBytes) {
        Error = "DDS top mip data is truncated";
        return false;
    }
    const int W = Layout.Width, H = Layout.Height;
    std::vector<std::uint8_t> Pixels;
    try {
        Pixels.assign(std::size_t(W) * std::size_t(H) * 4, 255);
    } catch (const std::bad_alloc&) {
        Error = "DDS image does not fit in memory";
        return false;
    }
    const int BlocksX = (W + 3) / 4, BlocksY = (H + 3) / 4;
    const std::uint8_t* Block = Data + DDSHeaderBytes;
    std::uint32_t Texels[16];
    const std::size_t RowBytes = std::size_t(W) * 4;
    for (int BY = 0; BY < BlocksY; ++BY) {
        const int Rows = std::min(4, H - BY * 4);
        for (int BX = 0; BX < BlocksX; ++BX, Block += Layout.BlockBytes) {
            DDSDecodeBlock(Block, Layout.Format, Texels);
            // With a width of 5, the second block of each row supplies one column.
            const int Columns = std::min(4, W - BX * 4);
            std::uint8_t* Dest = Pixels.data() + std::size_t(BY) * 4 * RowBytes + std::size_t(BX) * 16;
            // Pixels of edge blocks outside the image are dropped.
            for (int R = 0; R < Rows; ++R)
                std::memcpy(Dest + std::size_t(R) * RowBytes, Texels + 4 * R, std::size_t(Columns) * 4);
        }
    }
    OutPixels = std::move(Pixels);
    OutWidth = W;
    OutHeight = H;
    return true;
}

bool DecodeDDSFile(const std::string& Path, std::vector<std::uint8_t>& OutPixels, int& OutWidth,
                   int& OutHeight, std::string& Error)
{
    // The header first, so that only the top level is ever read, whatever the file holds.
    std::vector<std::uint8_t> Bytes;
    if (!ReadMapFileBytes(Path, DDSHeaderBytes, false, Bytes)) {
        Error = "failed to open DDS";
        return false;
    }
    DDSLayout Layout;
    if (!DDSParseHeader(Bytes.data(), Bytes.size(), Layout, Error))
        return false;
    // DecodeDDSBytes parses the header again from this second read, so its size check applies to
    // the bytes actually held even if the file changed in between.
    if (!ReadMapFileBytes(Path, DDSHeaderBytes + Layout.TopLevelBytes, false, Bytes)) {
        Error = "failed to open DDS";
        return false;
    }
    return DecodeDDSBytes(Bytes.data(), Bytes.size(), OutPixels, OutWidth, OutHeight, Error);
}

// Alpha is the mask for the team colour: 0 keeps the texture's colour, 255 replaces it. A channel
// of 100 with alpha 51 and a team value of 1.0 becomes 80 + 51 = 131. Run it once per decoded
// image: alpha ends as 255, so a second pass would paint everything in the team colour.
void BakeTeamColor(std::vector<std::uint8_t>& Pixels, const GLColor& Team)
{
    const double TeamRGB[3] = {255.0 * double(Team.R), 255.0 * double(Team.G), 255.0 * double(Team.B)};
    for (std::size_t I = 0; I + 3 < Pixels.size(); I += 4) {
        const double A = Pixels[I + 3] / 255.0;
        for (int C = 0; C < 3; ++C) {
            const double Value = std::round(Pixels[I + C] * (1.0 - A) + TeamRGB[C] * A);
            // A team component outside 0..1 would otherwise give a value that doesn't fit a byte.
            Pixels[I + C] = std::uint8_t(std::clamp(Value, 0.0, 255.0));
        }
        Pixels[I + 3] = 255;
    }
}

// The order is the priority, because the caller takes the first path that decodes. Nothing is
// checked on disk here.
std::vector<std::string> TextureCandidates(const std::string& Texture, const std::string& ModelPath,
                                           const std::string& CachePath)
{
    std::vector<std::string> Out;
    const fs::path Name(Texture);
    // Joining a rooted name to a base would discard the base, and ".." would climb out of it, so
    // both give an empty list.
    if (Texture.empty() || Name.has_root_directory() || DDSHasParentComponent(Name))
        return Out;

    const fs::path ModelFolder = fs::path(ModelPath).parent_path();
    TextureAddBaseCandidates(Out, ModelFolder, Name);
    // Climbs from the model's folder to the top, so "/g/objects3d/a.s3o" also finds
    // "/g/unittextures". An absolute path ends at the root, which is its own parent; a relative
    // one ends when the parent is empty.
    for (fs::path Folder = ModelFolder; !Folder.empty();) {
        Out.push_back((Folder / "unittextures" / Name).string());
        Out.push_back((Folder / "unittextures" / "tatex" / Name).string());
        const fs::path Parent = Folder.parent_path();
        if (Parent == Folder)
            break;
        Folder = Parent;
    }
    const fs::path Runtime(AppPaths::RuntimeDir());
    // An empty Runtime joined with "s3o" would no longer be empty and would pass the helper's own
    // check.
    if (!Runtime.empty())
        TextureAddBaseCandidates(Out, Runtime / "s3o", Name);
    TextureAddBaseCandidates(Out, Runtime, Name);
    if (!CachePath.empty()) {
        const fs::path Cache(CachePath);
        Out.push_back((Cache / "unittextures" / Name).string());
        Out.push_back((Cache / "unittextures" / "tatex" / Name).string());
        Out.push_back((Cache / "textures" / Name).string());
    }
    return Out;
}

// Links are followed, so a link to a regular file counts. A missing path or a failed query gives
// false instead of an exception.
bool IsRegularFileAfterLinks(const std::string& Path)
{
    std::error_code Error;
    return !Path.empty() && fs::is_regular_file(fs::path(Path), Error) && !Error;
}

} // namespace tarvik_spring

bool TechAUnitBrowserWindow::LoadDiffuseTexture()
{
    // Dropped before the search, so a failed load doesn't leave the previous model's texture in
    // place.
    ReleaseTexture();
    const std::string& Texture = LoadedModel.Texture1;
    if (Texture.empty())
        return false;
    std::string LastError;
    for (const std::string& Candidate : tarvik_spring::TextureCandidates(Texture, LoadedModel.FilePath, TechACachePath)) {
        // A FIFO or a link to a device named like the texture is not a texture.
        if (!tarvik_spring::IsRegularFileAfterLinks(Candidate))
            continue;
        // Lower case, so that ".DDS" reaches the DDS decoder too.
        std::string Extension = fs::path(Candidate).extension().string();
        std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                       [](unsigned char C) { return char(std::tolower(C)); });
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        std::string Error;
        const bool bDecoded = Extension == ".dds"
                                  ? tarvik_spring::DecodeDDSFile(Candidate, Pixels, Width, Height, Error)
                                  : LoadImageRGBAFromFile(Candidate, Pixels, Width, Height, &Error);
        // A file that doesn't decode doesn't end the search; its reason is kept for the final log
        // line.
        if (!bDecoded || Pixels.empty() || Width <= 0 || Height <= 0) {
            if (!Error.empty())
                LastError = Error;
            continue;
        }
        tarvik_spring::BakeTeamColor(Pixels, TeamColor);
        DiffuseTexturePath = Candidate;
        DiffuseTexturePixels = std::move(Pixels);
        DiffuseTextureWidth = Width;
        DiffuseTextureHeight = Height;
        bDiffuseTextureDirty = true;
        return true;
    }
    Core::Info("(WW) S3O diffuse texture '%s' could not be loaded for '%s'%s%s\n", Texture.c_str(),
               LoadedModel.FilePath.c_str(), LastError.empty() ? "" : ": ", LastError.c_str());
    return false;
}

void TechAUnitBrowserWindow::UploadDiffuseTextureIfNeeded()
{
    if (!bDiffuseTextureDirty)
        return;
    // The flag is cleared here and also after a failed upload, so the same pixels aren't tried
    // again on each call. Only another load sets it.
    if (DiffuseTexturePixels.empty() || DiffuseTextureWidth <= 0 || DiffuseTextureHeight <= 0) {
        bDiffuseTextureDirty = false;
        return;
    }
    GLTextureUpload::Delete(DiffuseTextureID);
    // Binding and wrap settings act on the active texture unit, so unit 0 is chosen first.
    glActiveTexture(GL_TEXTURE0);
    std::string Reason;
    const unsigned Texture =
        GLTextureUpload::Upload(DiffuseTexturePixels, DiffuseTextureWidth, DiffuseTextureHeight, true, Reason);
    if (Texture != 0) {
        // Unit textures tile: UVs of S3O models may leave 0..1.
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    bDiffuseTextureDirty = false;
    DiffuseTextureID = Texture;
    if (DiffuseTextureID == 0) {
        Core::Info("(WW) S3O diffuse texture upload failed: '%s'\n", DiffuseTexturePath.c_str());
        return;
    }
    Core::Info("S3O diffuse texture uploaded: '%s' %dx%d id=%u\n", DiffuseTexturePath.c_str(), DiffuseTextureWidth,
               DiffuseTextureHeight, DiffuseTextureID);
    SetStatusBarText("Loaded " + tarvik_spring::FileNameOnly(LoadedModel.FilePath) +
                     ": pieces=" + std::to_string(LoadedModel.PieceCount) +
                     ", vertices=" + std::to_string(LoadedModel.VertexCount) +
                     ", triangles=" + std::to_string(LoadedModel.TriangleCount) + ", textured");
}

void TechAUnitBrowserWindow::EnsureDiffuseTextureUploaded()
{
    UploadDiffuseTextureIfNeeded();
}

void TechAUnitBrowserWindow::ReleaseTexture()
{
    if (DiffuseTextureID != 0)
        GLTextureUpload::Delete(DiffuseTextureID);
    DiffuseTextureID = 0;
    DiffuseTexturePath.clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The pixels stay held after an upload until this point.
    std::vector<std::uint8_t>().swap(DiffuseTexturePixels);
    DiffuseTextureWidth = 0;
    DiffuseTextureHeight = 0;
    bDiffuseTextureDirty = false;
}

void TechAUnitBrowserWindow::SetTeamColor(const GLColor& Color)
{
    // Alpha isn't compared, and baking doesn't use it, so a change of alpha alone returns here.
    if (std::fabs(Color.R - TeamColor.R) < 0.0001f && std::fabs(Color.G - TeamColor.G) < 0.0001f &&
        std::fabs(Color.B - TeamColor.B) < 0.0001f)
        return;
    TeamColor.R = Color.R;
    TeamColor.G = Color.G;
    TeamColor.B = Color.B;
    TeamColor.Alpha = Color.Alpha;
    // Without a model the colour is just stored, and the next load bakes it in.
    if (LoadedModel.FilePath.empty())
        return;
    // The file is decoded again because the held pixels have lost their mask. The upload must
    // follow, since loading has already released the old texture.
    LoadDiffuseTexture();
    EnsureDiffuseTextureUploaded();
    // Set last, as a successful upload writes its own status text.
    SetStatusBarText("TechA Unit Browser: team colour applied.");
}
