// SpringMapRenderer: preparing a map off the GL thread (mesh, normals, texture choice), taking
// it over on the GL thread, and the terrain queries. Drawing is in springmap_renderer_view.cpp.
#include "spring/springmap_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "mesh/core_mesh_renderer.h"
#include "widgets/gltexture_upload.h"

static_assert(sizeof(SpringMapRenderer::Vertex) == sizeof(CoreMeshRenderer::Vertex));
static_assert(offsetof(SpringMapRenderer::Vertex, x) == offsetof(CoreMeshRenderer::Vertex, Position));
static_assert(offsetof(SpringMapRenderer::Vertex, nx) == offsetof(CoreMeshRenderer::Vertex, Normal));
static_assert(offsetof(SpringMapRenderer::Vertex, u) == offsetof(CoreMeshRenderer::Vertex, UV));

namespace {

// The mesh is decimated so that its longer side has at most this many cells plus one.
constexpr int kSpringMeshMaxPreviewGrid = 257;
// The largest count one GL draw call takes.
constexpr std::int64_t kSpringMeshMaxIndices = 2147483647;
constexpr int kSpringMinimapSide = 1024;
// SMT textures are sharp enough at close range; levels past 3 only blur the tiles together.
constexpr int kSpringSMTMaxMipLevel = 3;

bool SpringRealSMTStep(const SpringMapLoader& Map, std::vector<std::uint8_t>& RGBA, int& Width, int& Height)
{
    return Map.ReconstructSMTTerrainTexture(RGBA, Width, Height);
}

springmap_renderer_detail::SMTStep gSpringSMTStep = &SpringRealSMTStep;

// The heightmap as the loader holds it is usable for meshes and queries.
bool SpringHeightMapUsable(const SpringMapLoader& Map)
{
    const std::int64_t X = Map.GetMapSquaresX();
    const std::int64_t Y = Map.GetMapSquaresY();
    return X + 1 > 1 && Y + 1 > 1 && std::int64_t(Map.GetHeightMap().size()) == (X + 1) * (Y + 1);
}

struct SpringMeshGrid
{
    std::int64_t Step = 1, MeshW = 0, MeshH = 0;
};

// The decimation: the longer side gets at most kSpringMeshMaxPreviewGrid + 1 vertices.
SpringMeshGrid SpringMeshGridOf(const SpringMapLoader& Map)
{
    const std::int64_t X = Map.GetMapSquaresX();
    const std::int64_t Y = Map.GetMapSquaresY();
    const std::int64_t Longest = std::max(X, Y) + 1;
    SpringMeshGrid Grid;
    Grid.Step = Longest <= kSpringMeshMaxPreviewGrid
                    ? 1
                    : (Longest + kSpringMeshMaxPreviewGrid - 1) / kSpringMeshMaxPreviewGrid;
    Grid.MeshW = (X + Grid.Step - 1) / Grid.Step;
    Grid.MeshH = (Y + Grid.Step - 1) / Grid.Step;
    return Grid;
}

// The kept mesh is laid out for Mesa's draw module, which shades each vertex once per run of
// about a thousand indices and keeps shaded vertices in slots chosen by index modulo 256. The
// cells go in blocks of kSpringKeptBlock × kSpringKeptBlock, so a run reuses most of its
// vertices, and rows are kept kSpringKeptRowResidue records apart modulo 256 (unused records
// at their end), so a block's vertices never share a slot. In the order of the prepared mesh,
// with 257 vertices a row, the vertex right of a cell and the one below it shared a slot, and
// each vertex was shaded about four times a frame. The triangles and every referenced vertex
// stay the same.
constexpr std::int64_t kSpringKeptBlock = 8;
constexpr std::int64_t kSpringKeptRowResidue = 16;
// Below this the vertex stage is cheap in any order, and the mesh is kept as it came.
constexpr std::int64_t kSpringKeptMinColumns = 65;

std::int64_t SpringKeptRowPitch(std::int64_t Columns)
{
    constexpr std::int64_t kSlots = 256;
    const std::int64_t Residue = Columns % kSlots;
    // Block rows at this spacing leave every block column its own slot.
    if (Residue > kSpringKeptBlock && Residue * kSpringKeptBlock + kSpringKeptBlock < kSlots)
        return Columns;
    return Columns + (kSlots + kSpringKeptRowResidue - Residue) % kSlots;
}

// World height of sample (Row, Column); the product first keeps the range's ends exact, and
// in double it cannot overflow for any range a float holds.
float SpringSampleHeight(const SpringMapLoader& Map, int Row, int Column)
{
    const std::size_t Stride = std::size_t(Map.GetMapSquaresX()) + 1;
    const double Sample = double(Map.GetHeightMap()[std::size_t(Row) * Stride + std::size_t(Column)]);
    const double Low = Map.GetMinHeight();
    return float(Low + Sample * (double(Map.GetMaxHeight()) - Low) / 65535.0);
}

void SpringBuildMesh(const SpringMapLoader& Map, int Step, int MeshW, int MeshH,
                     std::vector<SpringMapRenderer::Vertex>& Vertices, std::vector<std::uint32_t>& Indices)
{
    const int X = Map.GetMapSquaresX();
    const int Y = Map.GetMapSquaresY();
    const float S = float(Map.GetSquareSize());
    const float Run = 2.0f * S * float(Step);
    Vertices.resize(std::size_t(MeshW + 1) * std::size_t(MeshH + 1));
    std::size_t At = 0;
    for (int I = 0; I <= MeshH; ++I) {
        const int SY = I == MeshH ? Y : I * Step;
        for (int J = 0; J <= MeshW; ++J) {
            const int SX = J == MeshW ? X : J * Step;
            SpringMapRenderer::Vertex& V = Vertices[At++];
            V.x = (float(SX) - float(X) / 2.0f) * S;
            V.y = SpringSampleHeight(Map, SY, SX);
            V.z = (float(SY) - float(Y) / 2.0f) * S;
            // In double, as the height queries do: the square of a height step of a map whose
            // range is near a float's limit does not fit a float.
            const double DX = double(SpringSampleHeight(Map, SY, std::min(SX + Step, X))) -
                              double(SpringSampleHeight(Map, SY, std::max(SX - Step, 0)));
            const double DZ = double(SpringSampleHeight(Map, std::min(SY + Step, Y), SX)) -
                              double(SpringSampleHeight(Map, std::max(SY - Step, 0), SX));
            const double Length = std::sqrt(DX * DX + double(Run) * Run + DZ * DZ);
            V.nx = float(-DX / Length);
            V.ny = float(Run / Length);
            V.nz = float(-DZ / Length);
            V.u = float(SX) / float(X);
            V.v = float(SY) / float(Y);
        }
    }
    Indices.resize(std::size_t(6) * std::size_t(MeshW) * std::size_t(MeshH));
    At = 0;
    for (int I = 0; I < MeshH; ++I) {
        for (int J = 0; J < MeshW; ++J) {
            const std::uint32_t A = std::uint32_t(I) * std::uint32_t(MeshW + 1) + std::uint32_t(J);
            const std::uint32_t B = A + std::uint32_t(MeshW) + 1;
            const std::uint32_t Cell[6] = {A, B, A + 1, A + 1, B, B + 1};
            for (std::uint32_t Index : Cell)
                Indices[At++] = Index;
        }
    }
}

// The SMT texture, or false. Runs on job workers: the up to 1 GiB texture may be refused
// anywhere in the step, which must not end the program.
bool SpringTrySMTTexture(SpringMapRenderer::PreparedMap& Out)
{
    try {
        if (gSpringSMTStep(Out.Map, Out.TextureRGBA, Out.TextureWidth, Out.TextureHeight))
            return true;
    } catch (const std::bad_alloc&) {
    }
    std::vector<std::uint8_t>().swap(Out.TextureRGBA);
    return false;
}

} // namespace

namespace springmap_renderer_detail {

void SetSMTStepForTesting(SMTStep Step)
{
    gSpringSMTStep = Step ? Step : &SpringRealSMTStep;
}

} // namespace springmap_renderer_detail

SpringMapRenderer::~SpringMapRenderer()
{
    Destroy();
}

SpringMapRenderer::PreparedMap SpringMapRenderer::PrepareMap(const std::string& Path, bool bPreferSMTTexture)
{
    return PrepareMap(Path, bPreferSMTTexture, std::nullopt);
}

SpringMapRenderer::PreparedMap SpringMapRenderer::PrepareMap(const std::string& Path, bool bPreferSMTTexture,
                                                             std::optional<std::pair<float, float>> HeightRangeOverride)
{
    PreparedMap Out;
    if (!Out.Map.Load(Path)) {
        Out.Error = Out.Map.GetLastError();
        return Out;
    }
    if (HeightRangeOverride)
        Out.Map.SetHeightRange(HeightRangeOverride->first, HeightRangeOverride->second);
    if (!SpringHeightMapUsable(Out.Map)) {
        Out.Error = "Invalid Spring heightmap";
        return Out;
    }

    const SpringMeshGrid Grid = SpringMeshGridOf(Out.Map);
    if (6 * Grid.MeshW * Grid.MeshH > kSpringMeshMaxIndices) {
        Out.Error = "Spring map mesh exceeds GL index limit";
        return Out;
    }
    SpringBuildMesh(Out.Map, int(Grid.Step), int(Grid.MeshW), int(Grid.MeshH), Out.Vertices, Out.Indices);

    Out.TextureWidth = kSpringMinimapSide;
    Out.TextureHeight = kSpringMinimapSide;
    if (bPreferSMTTexture && SpringTrySMTTexture(Out)) {
        Out.bHasTexture = true;
        Out.TextureMaxMipLevel = kSpringSMTMaxMipLevel;
    } else if (!Out.Map.GetMinimapRGBA().empty()) {
        Out.TextureRGBA = Out.Map.GetMinimapRGBA();
        Out.TextureWidth = kSpringMinimapSide;
        Out.TextureHeight = kSpringMinimapSide;
        Out.bHasTexture = true;
    }
    return Out;
}

bool SpringMapRenderer::LoadPrepared(PreparedMap&& Prepared)
{
    Destroy();
    if (!Prepared.Error.empty()) {
        LastError = Prepared.Error;
        return false;
    }
    Map = std::move(Prepared.Map);
    if (Prepared.Vertices.empty() || Prepared.Indices.empty()) {
        LastError = "Spring map mesh is empty";
        return false;
    }
    if (std::int64_t(Prepared.Indices.size()) > kSpringMeshMaxIndices) {
        LastError = "Spring map mesh exceeds GL index limit";
        return false;
    }
    DropCachedMesh();
    KeepMesh(Prepared);
    IndexCount = int(RenderIndices.size());

    if (!Prepared.bHasTexture) {
        LastError = "Map loaded; terrain texture unavailable";
        return true;
    }
    if (UploadPreparedTexture(Prepared.TextureRGBA, Prepared.TextureWidth, Prepared.TextureHeight,
                              Prepared.TextureMaxMipLevel))
        return true;
    // A refused SMT texture (above the GPU's limit, out of memory) still leaves the minimap.
    const bool bWasSMT = Prepared.TextureMaxMipLevel >= 0;
    if (bWasSMT && !Map.GetMinimapRGBA().empty() &&
        UploadPreparedTexture(Map.GetMinimapRGBA(), kSpringMinimapSide, kSpringMinimapSide, -1))
        return true;
    LastError = "Map loaded; prepared terrain texture upload failed";
    return true;
}

bool SpringMapRenderer::LoadMap(const std::string& Path)
{
    return LoadPrepared(PrepareMap(Path, bPreferSMTTexture));
}

void SpringMapRenderer::Destroy()
{
    DropCachedMesh();
    GLTextureUpload::Delete(Texture);
    IndexCount = 0;
    std::vector<Vertex>().swap(RenderVertices);
    std::vector<std::uint32_t>().swap(RenderIndices);
    Map.Clear();
    LastError.clear();
}

void SpringMapRenderer::KeepMesh(const PreparedMap& Prepared)
{
    RenderVertices.clear();
    RenderIndices.clear();
    // Only the grid PrepareMap builds for this map is laid out anew; any other mesh is kept
    // as it came.
    const SpringMeshGrid Grid = SpringMeshGridOf(Map);
    const std::int64_t Columns = Grid.MeshW + 1;
    const bool bGrid = SpringHeightMapUsable(Map) && Columns >= kSpringKeptMinColumns &&
                       std::int64_t(Prepared.Vertices.size()) == Columns * (Grid.MeshH + 1) &&
                       std::int64_t(Prepared.Indices.size()) == 6 * Grid.MeshW * Grid.MeshH &&
                       std::all_of(Prepared.Indices.begin(), Prepared.Indices.end(),
                                   [&](std::uint32_t I) { return I < Prepared.Vertices.size(); });
    if (!bGrid) {
        RenderVertices = Prepared.Vertices;
        RenderIndices = Prepared.Indices;
        return;
    }
    const std::int64_t Pitch = SpringKeptRowPitch(Columns);
    RenderVertices.reserve(std::size_t(Pitch * (Grid.MeshH + 1)));
    for (std::int64_t Row = 0; Row <= Grid.MeshH; ++Row) {
        const auto First = Prepared.Vertices.begin() + Row * Columns;
        RenderVertices.insert(RenderVertices.end(), First, First + Columns);
        // Never referenced; a copy of the row's last vertex keeps the buffer finite.
        RenderVertices.insert(RenderVertices.end(), std::size_t(Pitch - Columns), *(First + Columns - 1));
    }
    // Each cell's six indices as prepared, cells block by block.
    RenderIndices.reserve(Prepared.Indices.size());
    for (std::int64_t BlockRow = 0; BlockRow < Grid.MeshH; BlockRow += kSpringKeptBlock)
        for (std::int64_t BlockColumn = 0; BlockColumn < Grid.MeshW; BlockColumn += kSpringKeptBlock)
            for (std::int64_t Row = BlockRow; Row < std::min(BlockRow + kSpringKeptBlock, Grid.MeshH); ++Row)
                for (std::int64_t Column = BlockColumn;
                     Column < std::min(BlockColumn + kSpringKeptBlock, Grid.MeshW); ++Column) {
                    const auto Cell = Prepared.Indices.begin() + 6 * (Row * Grid.MeshW + Column);
                    for (auto It = Cell; It != Cell + 6; ++It)
                        RenderIndices.push_back(std::uint32_t(std::int64_t(*It) / Columns * Pitch +
                                                              std::int64_t(*It) % Columns));
                }
}

void SpringMapRenderer::DropCachedMesh()
{
    if (RenderVertices.empty() || RenderIndices.empty())
        return;
    MeshRenderer().InvalidateMesh(RenderVertices.data(), std::uint32_t(RenderVertices.size()), RenderIndices.data(),
                                  std::uint32_t(RenderIndices.size()));
}

bool SpringMapRenderer::UploadPreparedTexture(const std::vector<std::uint8_t>& Pixels, int Width, int Height,
                                              int MaxMipLevel)
{
    if (Pixels.empty() || Width <= 0 || Height <= 0)
        return false;
    GLTextureUpload::Options With;
    With.bMipmaps = true;
    With.MaxMipLevel = MaxMipLevel;
    With.bAnisotropic = true;
    std::string Reason;
    GLTextureUpload::Delete(Texture);
    Texture = GLTextureUpload::Upload(Pixels, Width, Height, With, Reason);
    return Texture != 0;
}

float SpringMapRenderer::GetTerrainHeight(float WorldX, float WorldZ) const
{
    return SpringMapTerrainHeight(Map, WorldX, WorldZ);
}

float SpringMapTerrainHeight(const SpringMapLoader& Map, float WorldX, float WorldZ)
{
    if (!Map.IsLoaded() || !SpringHeightMapUsable(Map))
        return 0.0f;
    const int X = Map.GetMapSquaresX();
    const int Y = Map.GetMapSquaresY();
    const float S = float(std::max(Map.GetSquareSize(), 1));
    const float GX = std::clamp(WorldX / S + float(X) / 2.0f, 0.0f, float(X));
    const float GZ = std::clamp(WorldZ / S + float(Y) / 2.0f, 0.0f, float(Y));
    int X0 = std::max(int(std::floor(GX)), 0);
    int X1 = X0 + 1;
    if (X0 >= X - 1) {
        X0 = X - 1;
        X1 = X;
    }
    int Z0 = std::max(int(std::floor(GZ)), 0);
    int Z1 = Z0 + 1;
    if (Z0 >= Y - 1) {
        Z0 = Y - 1;
        Z1 = Y;
    }
    const float TX = GX - float(X0);
    const float TZ = GZ - float(Z0);
    const float H00 = SpringSampleHeight(Map, Z0, X0);
    const float Top = H00 + (SpringSampleHeight(Map, Z0, X1) - H00) * TX;
    const float H10 = SpringSampleHeight(Map, Z1, X0);
    const float Bottom = H10 + (SpringSampleHeight(Map, Z1, X1) - H10) * TX;
    return Top + (Bottom - Top) * TZ;
}

Vec3D SpringMapRenderer::GetTerrainNormal(float WorldX, float WorldZ) const
{
    return SpringMapTerrainNormal(Map, WorldX, WorldZ);
}

Vec3D SpringMapTerrainNormal(const SpringMapLoader& Map, float WorldX, float WorldZ)
{
    const float Step = Map.GetSquareSize() > 0 ? float(Map.GetSquareSize()) : 1.0f;
    const double DX = double(SpringMapTerrainHeight(Map, WorldX + Step, WorldZ)) -
                      double(SpringMapTerrainHeight(Map, WorldX - Step, WorldZ));
    const double DZ = double(SpringMapTerrainHeight(Map, WorldX, WorldZ + Step)) -
                      double(SpringMapTerrainHeight(Map, WorldX, WorldZ - Step));
    const double Run = 2.0 * double(Step);
    const double Length = std::sqrt(DX * DX + DZ * DZ + Run * Run);
    if (Length > 1e-8)
        return Vec3D{-DX / Length, Run / Length, -DZ / Length};
    return Vec3D{0.0, 1.0, 0.0};
}
