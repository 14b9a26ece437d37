// A downloaded map's files are outside data: the input is split into an SMF file, an optional
// mapinfo.lua or .smd text and one SMT tile file ("tiles.smt"), written into a private folder,
// then loaded and turned into a terrain texture, and prepared as terrain (mesh and texture
// choice). None may crash, hang or reserve more than the bytes can justify, and what they hand
// back keeps its stated sizes. Seeds come from the
// test fixture writers (spring_test::SmfMapFuzzSeeds).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spring/springmap_loader.h"
#include "spring/springmap_renderer.h"
#include "work_folder.h"

namespace {

void SmfFuzzCheck(bool bOk);

// The terrain PrepareMap builds: at most 258 vertices a side, finite, indices inside the grid.
void SmfFuzzCheckPrepared(const std::filesystem::path& MapPath, bool bLoads)
{
    const SpringMapRenderer::PreparedMap Prepared = SpringMapRenderer::PrepareMap(MapPath.string(), true);
    SmfFuzzCheck(bLoads == Prepared.Error.empty());
    if (!Prepared.Error.empty()) {
        SmfFuzzCheck(Prepared.Vertices.empty() && Prepared.Indices.empty() && !Prepared.bHasTexture);
        return;
    }
    SmfFuzzCheck(!Prepared.Vertices.empty() && Prepared.Vertices.size() <= 258u * 258u);
    SmfFuzzCheck(!Prepared.Indices.empty() && Prepared.Indices.size() % 6 == 0);
    for (std::uint32_t Index : Prepared.Indices)
        SmfFuzzCheck(Index < Prepared.Vertices.size());
    for (const SpringMapRenderer::Vertex& V : Prepared.Vertices)
        SmfFuzzCheck(std::isfinite(V.x) && std::isfinite(V.z) && std::isfinite(V.ny) && V.u >= 0.0f && V.u <= 1.0f &&
                     V.v >= 0.0f && V.v <= 1.0f);
    if (Prepared.bHasTexture)
        SmfFuzzCheck(Prepared.TextureWidth > 0 && Prepared.TextureHeight > 0 &&
                     Prepared.TextureRGBA.size() ==
                         std::size_t(Prepared.TextureWidth) * std::size_t(Prepared.TextureHeight) * 4);
    else
        SmfFuzzCheck(Prepared.TextureRGBA.empty());
}

void SmfFuzzCheck(bool bOk)
{
    if (!bOk)
        std::abort();
}

// A 32-bit little-endian length, then at most that many bytes (fewer when the input ends).
std::string SmfFuzzTake(const std::uint8_t*& At, const std::uint8_t* End)
{
    std::uint32_t Length = 0;
    for (int Shift = 0; Shift < 32 && At < End; Shift += 8)
        Length |= std::uint32_t(*At++) << Shift;
    const std::size_t Count = std::min<std::size_t>(Length, std::size_t(End - At));
    std::string Out(reinterpret_cast<const char*>(At), Count);
    At += Count;
    return Out;
}

void SmfFuzzWrite(const std::filesystem::path& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    SmfFuzzCheck(bool(Out));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::filesystem::path Root = [] {
        const std::filesystem::path Folder = FuzzWorkFolder("smf-map");
        std::filesystem::create_directories(Folder / "maps");
        return Folder;
    }();
    const std::filesystem::path MapPath = Root / "maps/map.smf";
    std::error_code Ignored;
    std::filesystem::remove(Root / "mapinfo.lua", Ignored);
    std::filesystem::remove(Root / "maps/map.smd", Ignored);

    const std::uint8_t* At = Data;
    const std::uint8_t* End = Data + Size;
    const int HintKind = Size > 0 ? *At++ % 3 : 0;
    const std::string Smf = SmfFuzzTake(At, End);
    const std::string Hint = SmfFuzzTake(At, End);
    SmfFuzzWrite(MapPath, Smf);
    if (HintKind == 1)
        SmfFuzzWrite(Root / "mapinfo.lua", Hint);
    else if (HintKind == 2)
        SmfFuzzWrite(Root / "maps/map.smd", Hint);
    SmfFuzzWrite(Root / "maps/tiles.smt", std::string(reinterpret_cast<const char*>(At), std::size_t(End - At)));

    SpringMapLoader Loader;
    if (!Loader.Load(MapPath.string())) {
        SmfFuzzCheck(!Loader.IsLoaded() && !Loader.GetLastError().empty() && Loader.GetHeightMap().empty());
        std::vector<std::uint8_t> RGBA;
        int Width = 0;
        int Height = 0;
        SmfFuzzCheck(!Loader.ReconstructSMTTerrainTexture(RGBA, Width, Height));
        SmfFuzzCheckPrepared(MapPath, false);
        return 0;
    }
    const std::size_t X = std::size_t(Loader.GetMapSquaresX());
    const std::size_t Y = std::size_t(Loader.GetMapSquaresY());
    SmfFuzzCheck(X >= 1 && X <= 16384 && Y >= 1 && Y <= 16384 && Loader.GetSquareSize() > 0);
    SmfFuzzCheck(Loader.GetHeightMap().size() == (X + 1) * (Y + 1));
    SmfFuzzCheck(!(Loader.GetMinHeight() > Loader.GetMaxHeight()));
    SmfFuzzCheck(Loader.GetMinimapRGBA().empty() || Loader.GetMinimapRGBA().size() == 1024u * 1024u * 4u);
    SmfFuzzCheck(Loader.GetTileIndices().empty() || Loader.GetTileIndices().size() == ((X + 3) / 4) * ((Y + 3) / 4));
    SmfFuzzCheck(Loader.GetTileFiles().size() <= 1024);

    // A copy answers alike.
    const SpringMapLoader Copy = Loader;
    std::vector<std::uint8_t> RGBA;
    int Width = 0;
    int Height = 0;
    if (Copy.ReconstructSMTTerrainTexture(RGBA, Width, Height)) {
        SmfFuzzCheck(Width == int(8 * X) && Height == int(8 * Y));
        SmfFuzzCheck(RGBA.size() == std::size_t(Width) * std::size_t(Height) * 4);
        for (std::size_t Texel = 3; Texel < RGBA.size(); Texel += 4)
            SmfFuzzCheck(RGBA[Texel] == 255);
    }
    SmfFuzzCheckPrepared(MapPath, true);
    return 0;
}
