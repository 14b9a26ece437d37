// Terrain preparation: SpringMapRenderer::PrepareMap on maps the fixture writer puts in a
// temporary folder (512², 1024² and 2048² squares with a full set of distinct SMT tiles, 4096²
// without SMT), with its shares timed apart: the file read (SpringMapLoader::Load), the SMT
// rebuild (ReconstructSMTTerrainTexture) and the mesh (PrepareMap without SMT less the read:
// decimation, normals and the minimap copy). Then LoadPrepared on headless EGL (mesh copy,
// upload, mipmaps, up to glFinish). Side by side, the SMT share against libsquish decoding the
// same DXT1 blocks laid out as one image into a fresh image (the SMT share also reads the tile
// file, which libsquish is spared). Best of three wall times; peak resident memory per
// map from VmHWM after resetting it.
// Prints "terrain_prepare squares=N seconds=… smt=… mesh=… upload=… rss_mb=… read=…" and
// "ratio terrain_prepare smt<N> ours/squish=<x>". --quick runs 512² only.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <squish.h>

#include "bench_args.h"
#include "gl_fixture.h"
#include "spring/springmap_renderer.h"
#include "spring_map_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;

double TerrainBestOf(int Runs, const std::function<void()>& Work)
{
    double Best = 1e30;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = std::chrono::steady_clock::now();
        Work();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

// Peak resident set since the last reset, in MiB.
double TerrainPeakMiB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::stod(Line.substr(6)) / 1024.0;
    return 0.0;
}

void TerrainResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct TerrainMap
{
    std::string Path;
    std::vector<std::uint8_t> ImageBlocks; // the SMT's DXT1 blocks as one image, row of blocks by row
};

// Tiles of varied two-colour blocks, so that every palette entry is decoded.
TerrainMap TerrainWriteMap(const std::string& Folder, int Squares, bool bSMT)
{
    TerrainMap Out;
    const std::string Stem = Folder + "/maps/m" + std::to_string(Squares);
    Out.Path = Stem + ".smf";
    SmfMap Map;
    Map.SquaresX = Squares;
    Map.SquaresY = Squares;
    Map.MaxHeight = 600.0f;
    Map.Heights.resize(std::size_t(Squares + 1) * std::size_t(Squares + 1));
    for (std::size_t At = 0; At < Map.Heights.size(); ++At)
        Map.Heights[At] = std::uint16_t((At * 2654435761u) >> 16);
    if (bSMT) {
        const int TilesSide = Squares / 4;
        const std::size_t Tiles = std::size_t(TilesSide) * std::size_t(TilesSide);
        SmtFile Smt;
        Smt.Tiles.resize(Tiles);
        std::uint64_t State = 0x9E3779B97F4A7C15ull;
        for (auto& Tile : Smt.Tiles)
            for (DXT1Block& Block : Tile)
                for (std::uint8_t& Byte : Block) {
                    State ^= State << 13;
                    State ^= State >> 7;
                    State ^= State << 17;
                    Byte = std::uint8_t(State);
                }
        SmfTileFile Reference;
        Reference.TileCount = std::int32_t(Tiles);
        Reference.Name = Stem.substr(Stem.rfind('/') + 1) + ".smt";
        Map.TileFiles.push_back(Reference);
        WriteSmt(Stem + ".smt", Smt);
        // Tile t holds 8 × 8 blocks; block (bx, by) of the image is block (bx % 8, by % 8) of
        // tile (bx / 8, by / 8).
        const int BlocksSide = TilesSide * 8;
        Out.ImageBlocks.resize(std::size_t(BlocksSide) * std::size_t(BlocksSide) * 8);
        for (int BY = 0; BY < BlocksSide; ++BY)
            for (int BX = 0; BX < BlocksSide; ++BX) {
                const auto& Tile = Smt.Tiles[std::size_t(BY / 8) * TilesSide + std::size_t(BX / 8)];
                std::memcpy(&Out.ImageBlocks[(std::size_t(BY) * BlocksSide + BX) * 8], Tile[(BY % 8) * 8 + BX % 8].data(), 8);
            }
    }
    WriteSmf(Out.Path, Map);
    return Out;
}

void TerrainRun(const std::string& Folder, int Squares, bool bSMT, int Runs)
{
    TerrainMap Map = TerrainWriteMap(Folder, Squares, bSMT);
    TerrainResetPeak();

    const double Read = TerrainBestOf(Runs, [&] {
        SpringMapLoader Loader;
        Loader.Load(Map.Path);
    });
    SpringMapLoader Loaded;
    Loaded.Load(Map.Path);
    double Smt = 0.0;
    if (bSMT)
        Smt = TerrainBestOf(Runs, [&] {
            std::vector<std::uint8_t> RGBA;
            int Width = 0;
            int Height = 0;
            if (!Loaded.ReconstructSMTTerrainTexture(RGBA, Width, Height))
                std::fprintf(stderr, "SMT rebuild failed at %d squares\n", Squares);
        });
    const double WithoutSMT = TerrainBestOf(Runs, [&] { SpringMapRenderer::PrepareMap(Map.Path, false); });
    const double Seconds = TerrainBestOf(Runs, [&] { SpringMapRenderer::PrepareMap(Map.Path, true); });

    double Upload = 1e30;
    for (int Run = 0; Run < Runs; ++Run) {
        SpringMapRenderer::PreparedMap Prepared = SpringMapRenderer::PrepareMap(Map.Path, true);
        SpringMapRenderer Renderer;
        const auto Start = std::chrono::steady_clock::now();
        const bool bLoaded = Renderer.LoadPrepared(std::move(Prepared));
        glFinish();
        Upload = std::min(Upload, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        if (!bLoaded || !Renderer.GetLastError().empty())
            std::fprintf(stderr, "LoadPrepared at %d squares: %s\n", Squares, Renderer.GetLastError().c_str());
    }
    const double PeakMiB = TerrainPeakMiB();

    std::printf("terrain_prepare squares=%d seconds=%.4f smt=%.4f mesh=%.4f upload=%.4f rss_mb=%.0f read=%.4f\n", Squares,
                Seconds, Smt, std::max(0.0, WithoutSMT - Read), Upload, PeakMiB, Read);
    if (bSMT) {
        // A fresh image each run, as the rebuild hands out a new texture every time.
        const int Side = Squares * 8;
        const double Squish = TerrainBestOf(Runs, [&] {
            std::vector<std::uint8_t> RGBA(std::size_t(Side) * std::size_t(Side) * 4);
            squish::DecompressImage(RGBA.data(), Side, Side, Map.ImageBlocks.data(), squish::kDxt1);
        });
        std::printf("terrain_prepare_squish squares=%d seconds=%.4f\n", Squares, Squish);
        std::printf("ratio terrain_prepare smt%d ours/squish=%.3f\n", Squares, Squish > 0 ? Smt / Squish : 0.0);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    tarvik_test::HeadlessGL GL(4, 5, 64, 64);
    if (!GL.Ok()) {
        std::fprintf(stderr, "headless GL: %s\n", GL.ErrorText().c_str());
        return 1;
    }
    tarvik_test::TempDir Dir("tarvik-terrain-bench");
    const int Runs = 3;
    TerrainRun(Dir.Path() + "/512", 512, true, Runs);
    if (!bQuick) {
        TerrainRun(Dir.Path() + "/1024", 1024, true, Runs);
        TerrainRun(Dir.Path() + "/2048", 2048, true, Runs);
        TerrainRun(Dir.Path() + "/4096", 4096, false, Runs);
    }
    ReleaseSpringMapRenderResources();
    return 0;
}
