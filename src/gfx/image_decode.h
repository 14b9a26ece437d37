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
// Stateless; any thread may call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoded images wider or taller than this are refused with "image too large" (256
// megapixels at most). Every raster format SDL_image allocates from its header (PNG, JPEG,
// BMP, GIF, PCX, PNM, QOI, TGA, TIFF, XCF, ILBM, XPM, XV, ICO/CUR, WebP) is refused from
// that header before decoding. An XCF file whose structure leads outside the file, and an XPM
// file whose colour lines or pixels SDL_image would read unsafely, are refused with
// "image damaged".
inline constexpr int kMaxImageSide = 16384;

// SVG output sides lie in 1..kMaxSvgSide: the document's intrinsic size (else its viewBox,
// else 512 x 512), shrunk so that the longer side is at most this.
inline constexpr int kMaxSvgSide = 2048;

// Decodes the file at Path. A path whose extension is ".svg" or ".svgz" (any case) is
// rasterised; anything else goes to SDL_image, which recognises the format itself, except
// that SVG or SVGZ bytes under another name are refused with "SVG images are decoded only
// from .svg and .svgz files".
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
