#pragma once
// Image files and in-memory images to tightly packed RGBA8 pixels: exactly
// width x height x 4 bytes, rows from top to bottom without padding, each pixel the bytes
// red, green, blue, alpha.
//
// Alpha differs by route, so a texture uploader must pick its blend function per source:
//   - SVG and SVGZ files (librsvg + cairo) give PREMULTIPLIED alpha, as cairo renders them;
//   - every other image (SDL_image) gives STRAIGHT alpha, as the format stores it.
//
// Errors: false, and *outError (when not null) replaced by one text; success leaves it alone.
// Any thread may call. The only state is the list of SVG files refused by the draw bound
// (below), under a mutex.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Decoded images wider or taller than this are refused with "image too large" (256
// megapixels at most). Every raster format SDL_image allocates from its header (PNG, JPEG,
// BMP, GIF, PCX, PNM, QOI, TGA, TIFF, XCF, ILBM, XPM, XV, ICO/CUR, WebP) is refused from
// that header before decoding, and so is a header whose size is more than the file or buffer
// holds by the rule below. An XCF file whose structure leads outside the file, and an XPM
// file whose colour lines or pixels SDL_image would read unsafely, are refused with
// "image damaged".
inline constexpr int kMaxImageSide = 16384;

// What a picture's header may claim of the bytes that hold it, for the image decoder and the
// video players alike. Up to 8K UHD (8192 x 4608) any input may claim its picture; beyond, a
// picture comes from at least one byte for every 1024 of its pixels (64 KiB at 8192 x 8192,
// where real files take megabytes), so a few bytes claiming a huge picture are refused before
// anything is allocated for it. The decoder refuses such a header with "image header claims
// W × H pixels but holds N bytes".
inline constexpr std::int64_t kPicturePixelsOfAnyInput = 8192LL * 4608;
inline constexpr std::int64_t kPicturePixelsPerHeldByte = 1024;

// The most pixels a picture held in HeldBytes bytes may claim (0 or less: unknown, 8K UHD).
constexpr std::int64_t PicturePixelsHeldBy(std::int64_t HeldBytes)
{
    if (HeldBytes <= 0)
        return kPicturePixelsOfAnyInput;
    if (HeldBytes > std::numeric_limits<std::int64_t>::max() / kPicturePixelsPerHeldByte)
        return std::numeric_limits<std::int64_t>::max();
    return std::max(kPicturePixelsOfAnyInput, HeldBytes * kPicturePixelsPerHeldByte);
}

// True when Width x Height pixels are more than HeldBytes bytes can hold by that rule.
constexpr bool PictureClaimsMoreThanHeld(std::uint64_t Width, std::uint64_t Height, std::int64_t HeldBytes)
{
    const std::uint64_t Most = static_cast<std::uint64_t>(PicturePixelsHeldBy(HeldBytes));
    return Width != 0 && (Width > Most || Height > Most / Width);
}

// SVG output sides lie in 1..kMaxSvgSide: the document's intrinsic size (else its viewBox,
// else 512 x 512), shrunk so that the longer side is at most this.
inline constexpr int kMaxSvgSide = 2048;

// Decodes the file at Path. A path whose extension is ".svg" or ".svgz" (any case) is
// rasterised; anything else goes to SDL_image, which recognises the format itself, except
// that SVG or SVGZ bytes under another name are refused with "SVG images are decoded only
// from .svg and .svgz files".
// One SVG draw is bounded: it runs in a forked child that must answer within about a second
// and may map at most 96 MiB beyond what it inherited; past that the file is refused with
// "SVG takes too long to draw" or "SVG takes too much memory to draw" (a librsvg error when
// librsvg itself fails the allocation), and the same unchanged file is refused at once on
// later calls. The call stays synchronous. Nothing in the process may draw with librsvg
// itself: a child would inherit its thread pool without the threads.
// A failing SVG empties the buffer and sets the sizes to 0. A raster image that fails before
// decoding (unreadable, unknown format, header too large) leaves the outputs as they were;
// one refused once decoded (too large, not convertible) empties them.
bool LoadImageRGBAFromFile(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth,
                           int& outHeight, std::string* outError = nullptr);

// Decodes an encoded image held in memory, e.g. textures embedded in model files: any raster
// format SDL_image decodes. SVG or SVGZ bytes (also behind white space or a byte order mark,
// or in UTF-16) are refused with "SVG images are decoded only from .svg and .svgz files"
// before any decoder sees them. Null or empty bytes, 2^31 bytes or more, SVG,
// undecodable bytes and a header too large leave the outputs as they were; an image refused
// once decoded empties them.
bool LoadImageRGBAFromMemory(const void* Bytes, std::size_t ByteCount, std::vector<std::uint8_t>& outPixels,
                             int& outWidth, int& outHeight, std::string* outError = nullptr);
