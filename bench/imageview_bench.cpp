// Image view loading: a 4096 x 4096 PNG (written here, a gradient with noise so that it does
// not compress to nothing) decoded by our decoder (LoadImageRGBAFromFile) against ImageMagick
// decoding the same file to raw RGBA bytes (`stream -map rgba -storage-type char`, process
// start included), side by side in one run; then the texture upload of the decoded pixels
// and the whole GLImage::SetImage in a headless GL context (llvmpipe here). Medians of 5.
//   ratio imageview decode_4096 ours/imagemagick=<x>
//   imageview upload_4096 ms=<x>
//   imageview setimage_4096 ms=<x>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/core.h"
#include "gfx/image_decode.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "temp_dir.h"
#include "widgets/glimage.h"
#include "widgets/gltexture_upload.h"

namespace {

constexpr int kSide = 4096;

double MedianMs(int Runs, const std::function<void()>& Fn)
{
    std::vector<double> Ms;
    for (int I = 0; I < Runs; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Fn();
        Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Ms.begin(), Ms.end());
    return Ms[Ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    bench::Args(argc, argv, {});
    tarvik_test::TempDir Dir("tarvik-imageview-bench");
    const std::string Path = Dir / "big.png";
    {
        std::vector<tarvik_test::RGBA8> Pixels(std::size_t(kSide) * kSide);
        std::uint32_t Seed = 12345;
        for (int Y = 0; Y < kSide; ++Y)
            for (int X = 0; X < kSide; ++X) {
                Seed = Seed * 1664525u + 1013904223u;
                const std::uint8_t Noise = std::uint8_t((Seed >> 24) & 15);
                Pixels[std::size_t(Y) * kSide + X] = {std::uint8_t(X / 16 + Noise), std::uint8_t(Y / 16 + Noise),
                                                      std::uint8_t((X + Y) / 32), 255};
            }
        if (!tarvik_test::WritePng(Path, Pixels, kSide, kSide)) {
            std::fprintf(stderr, "cannot write %s\n", Path.c_str());
            return 1;
        }
    }

    std::vector<std::uint8_t> Decoded;
    int W = 0, H = 0;
    const double Ours = MedianMs(5, [&] {
        std::string Error;
        if (!LoadImageRGBAFromFile(Path, Decoded, W, H, &Error))
            std::fprintf(stderr, "decode failed: %s\n", Error.c_str());
    });
    const std::string Command = "stream -map rgba -storage-type char '" + Path + "' /dev/null";
    bool bMagick = true;
    const double Theirs = MedianMs(5, [&] { bMagick = bMagick && std::system(Command.c_str()) == 0; });
    std::printf("imageview decode_4096: ours %.1f ms, imagemagick %.1f ms\n", Ours, Theirs);
    if (bMagick && Theirs > 0.0)
        std::printf("ratio imageview decode_4096 ours/imagemagick=%.3f\n", Ours / Theirs);
    else
        std::fprintf(stderr, "ImageMagick's stream failed (scripts/install-deps.sh installs imagemagick)\n");

    tarvik_test::HeadlessGL GL(3, 3, 64, 64);
    if (!GL.Ok()) {
        std::fprintf(stderr, "no headless GL: %s\n", GL.ErrorText().c_str());
        return 1;
    }
    const double Upload = MedianMs(5, [&] {
        std::string Reason;
        unsigned Texture = GLTextureUpload::Upload(Decoded, W, H, true, Reason);
        glFinish();
        GLTextureUpload::Delete(Texture);
    });
    std::printf("imageview upload_4096 ms=%.3f\n", Upload);

    CoreSDL Screen;
    Screen.Width = 1920;
    Screen.Height = 1080;
    Core Root;
    Root.pCoreSDL = &Screen;
    p = &Root;
    GLImage Img(1);
    Img.Init();
    const double SetImage = MedianMs(5, [&] {
        Img.SetImage(Path);
        glFinish();
    });
    std::printf("imageview setimage_4096 ms=%.3f\n", SetImage);
    Img.Destroy();
    p = nullptr;
    return 0;
}
