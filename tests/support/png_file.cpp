#include "png_file.h"

#include <cstddef>
#include <cstdint>

#include <cairo.h>

namespace tarvik_test {

// Through cairo, whose images are premultiplied native-endian ARGB.
bool WritePng(const std::string& Path, const std::vector<RGBA8>& Pixels, int W, int H)
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    const int Stride = cairo_image_surface_get_stride(Surface);
    unsigned char* Data = cairo_image_surface_get_data(Surface);
    cairo_surface_flush(Surface);
    for (int Y = 0; Y < H; ++Y) {
        auto* Row = reinterpret_cast<std::uint32_t*>(Data + std::size_t(Y) * Stride);
        for (int X = 0; X < W; ++X) {
            const RGBA8& P = Pixels[std::size_t(H - 1 - Y) * W + X];
            const auto Premultiply = [&](std::uint8_t C) { return std::uint32_t(C * P.A / 255); };
            Row[X] = std::uint32_t(P.A) << 24 | Premultiply(P.R) << 16 | Premultiply(P.G) << 8 | Premultiply(P.B);
        }
    }
    cairo_surface_mark_dirty(Surface);
    const bool Ok = cairo_surface_write_to_png(Surface, Path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(Surface);
    return Ok;
}

} // namespace tarvik_test
