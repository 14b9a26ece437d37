// The unit texture's DDS decoder against libsquish's on the same DXT1 and DXT5 files from the
// tests' writer (4096 x 4096; --quick 512 x 512), best of three runs each. Prints Mpixels/s
// and "ratio dds_decode <format> ours/squish=X" (times, so below 1 is faster).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <squish.h>

#include "bench_args.h"
#include "dds_writer.h"
#include "spring/s3oviewerwindow_texture.h"

namespace {

// Builds one RGBA image, encodes it once per format and lets both decoders unpack the same bytes
// into separate buffers. The timing helper runs a callable three times and keeps the shortest
// time. The two outputs are compared after the timing, and a difference adds a line to the report
// without holding back the figures.
template <typename Fn>
double DDSBenchBest(Fn&& Run)
{
    // Larger than a real run can take, so the first run always replaces it.
    double Best = 1e30;
    for (int I = 0; I < 3; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Run();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

std::vector<std::uint8_t> DDSBenchImage(int Side)
{
    // Smooth gradients with a ripple, so blocks are neither flat nor noise.
    std::vector<std::uint8_t> Rgba(std::size_t(Side) * Side * 4);
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            std::uint8_t* P = &Rgba[(std::size_t(Y) * Side + X) * 4];
            // The product stays within int (4095 * 255 = 1,044,225), and the result ends just
            // short of full: 511 * 255 / 512 is 254.
            P[0] = std::uint8_t(X * 255 / Side);
            P[1] = std::uint8_t(Y * 255 / Side);
            P[2] = std::uint8_t((X ^ Y) & 0xFF);
            // Alpha wraps at 256, so X = 100, Y = 100 gives 300 & 0xFF = 44; it varies within a
            // block and gives DXT5's alpha part real work.
            P[3] = std::uint8_t((X + 2 * Y) & 0xFF);
        }
    return Rgba;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Side = bQuick ? 512 : 4096;
    const std::vector<std::uint8_t> Image = DDSBenchImage(Side);
    const double MPixels = double(Side) * Side / 1e6;
    struct Format
    {
        const char* Name;
        const char* FourCC;
        int SquishFlag;
    } Formats[] = {{"dxt1", "DXT1", squish::kDxt1}, {"dxt5", "DXT5", squish::kDxt5}};
    for (const Format& F : Formats) {
        const std::string File = tarvik_test::DDSFromRGBA(F.FourCC, Image, Side, Side);
        const auto* Bytes = reinterpret_cast<const std::uint8_t*>(File.data());
        // squish writes into memory the caller has already sized, while Ours starts empty and is
        // filled by the decoder.
        std::vector<std::uint8_t> Ours, Theirs(std::size_t(Side) * Side * 4);
        int W = 0, H = 0;
        std::string Error;
        bool bOk = true;
        const double OursSeconds = DDSBenchBest([&] {
            // The decoder stands left of && so that it still runs after an earlier failure;
            // swapped, the later runs would time nothing. One failure keeps bOk false.
            bOk = tarvik_spring::DecodeDDSBytes(Bytes, File.size(), Ours, W, H, Error) && bOk;
        });
        const double SquishSeconds = DDSBenchBest([&] {
            // squish takes bare blocks, so the 4-byte magic and the 124-byte DDS header are
            // skipped.
            squish::DecompressImage(Theirs.data(), Side, Side, Bytes + 128, F.SquishFlag);
        });
        // Vector comparison includes the size, so Ours must hold exactly Side * Side * 4 bytes as
        // well as equal pixels.
        if (!bOk || Ours != Theirs)
            std::printf("dds_decode %s: decodes differ (%s)\n", F.Name, Error.c_str());
        std::printf("dds_decode %s %dx%d ours: %.2f ms, %.1f Mpixels/s\n", F.Name, Side, Side, OursSeconds * 1e3,
                    MPixels / OursSeconds);
        std::printf("dds_decode %s %dx%d squish: %.2f ms, %.1f Mpixels/s\n", F.Name, Side, Side,
                    SquishSeconds * 1e3, MPixels / SquishSeconds);
        std::printf("ratio dds_decode %s ours/squish=%.3f\n", F.Name, OursSeconds / SquishSeconds);
    }
    return 0;
}
