// Image decoding.
//
// [SECTION] Errors
// [SECTION] Header sizes: PNG, BMP, GIF and JPEG read before decoding
// [SECTION] SDL surfaces to RGBA8
// [SECTION] SVG through librsvg and cairo
// [SECTION] Entry points
//
// Every size and offset is computed in size_t: sides are capped at kMaxImageSide, so
// width x height x 4 stays below 2^30 and no product overflows.
#include "gfx/image_decode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/types.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/sdl_compat.h"
#include "platform/sdl_compat_image.h"

namespace {

// [SECTION] Errors

constexpr const char* kErrorSvgOpen = "could not open SVG";
constexpr const char* kErrorSvgRender = "could not render SVG";
constexpr const char* kErrorInvalidDimensions = "decoded image has invalid dimensions";
constexpr const char* kErrorInvalidBytes = "invalid image bytes";
constexpr const char* kErrorBufferTooLarge = "image byte buffer too large";
constexpr const char* kErrorTooLarge = "image too large";
// SDL_image fails some inputs (a GIF without frames) without saying why.
constexpr const char* kErrorUndecodable = "could not decode image";

// SDL2's memory streams take an int length.
constexpr std::size_t kMaxImageBytes = std::size_t(1) << 31;

void SetError(std::string* outError, const std::string& Text)
{
    if (outError)
        *outError = Text;
}

// SDL's text for the call that just failed; never empty, so a failure always says something.
std::string SdlError()
{
    std::string Text = sdl_compat::LastError();
    return Text.empty() ? kErrorUndecodable : Text;
}

bool SideTooLarge(std::uint64_t Width, std::uint64_t Height)
{
    return Width > std::uint64_t(kMaxImageSide) || Height > std::uint64_t(kMaxImageSide);
}

// [SECTION] Header sizes
//
// PNG and JPEG (the formats models embed), BMP and GIF (common in user folders and game
// archives, and decoded by SDL_image into a surface of the header's size before any pixel
// is read) are read here; others are checked on the decoded surface. Anything malformed
// yields "unknown" and SDL_image gives its own verdict.

// Reads Count bytes at Offset into Out; false when the source ends first.
using ReadAtFn = std::function<bool(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count)>;

struct HeaderSize
{
    bool Known = false;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

std::uint32_t BigEndian32(const std::uint8_t* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 24) | (std::uint32_t(Bytes[1]) << 16) | (std::uint32_t(Bytes[2]) << 8) |
           std::uint32_t(Bytes[3]);
}

std::uint32_t BigEndian16(const std::uint8_t* Bytes)
{
    return (std::uint32_t(Bytes[0]) << 8) | std::uint32_t(Bytes[1]);
}

std::uint32_t LittleEndian16(const std::uint8_t* Bytes)
{
    return std::uint32_t(Bytes[0]) | (std::uint32_t(Bytes[1]) << 8);
}

std::uint32_t LittleEndian32(const std::uint8_t* Bytes)
{
    return std::uint32_t(Bytes[0]) | (std::uint32_t(Bytes[1]) << 8) | (std::uint32_t(Bytes[2]) << 16) |
           (std::uint32_t(Bytes[3]) << 24);
}

// PNG: 8-byte signature, then the IHDR chunk (length, "IHDR", width, height, all big-endian).
HeaderSize ProbePng(const ReadAtFn& Read)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::uint8_t Head[24];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) || std::memcmp(Head, kSignature, 8) != 0 ||
        std::memcmp(Head + 12, "IHDR", 4) != 0)
        return Result;
    Result.Known = true;
    Result.Width = BigEndian32(Head + 16);
    Result.Height = BigEndian32(Head + 20);
    return Result;
}

// BMP: "BM", then after the file header the DIB header: its size, then the sides, 16-bit
// unsigned in the 12-byte OS/2 header, else 32-bit signed (a negative height means rows run
// top-down). SDL allocates and clears the whole surface before reading any pixel, so a
// 78-byte file can ask for gigabytes.
HeaderSize ProbeBmp(const ReadAtFn& Read)
{
    std::uint8_t Head[26];
    HeaderSize Result;
    if (!Read(0, Head, 22) || Head[0] != 'B' || Head[1] != 'M')
        return Result;
    const std::uint32_t InfoSize = LittleEndian32(Head + 14);
    if (InfoSize == 12) {
        Result.Known = true;
        Result.Width = LittleEndian16(Head + 18);
        Result.Height = LittleEndian16(Head + 20);
        return Result;
    }
    if (InfoSize < 40 || !Read(22, Head + 22, 4))
        return Result;
    const auto Magnitude = [](std::uint32_t Raw) {
        const std::int64_t Signed = static_cast<std::int32_t>(Raw);
        return static_cast<std::uint32_t>(Signed < 0 ? -Signed : Signed);
    };
    Result.Known = true;
    Result.Width = Magnitude(LittleEndian32(Head + 18));
    Result.Height = Magnitude(LittleEndian32(Head + 22));
    return Result;
}

// GIF: the logical screen's sides follow the signature; SDL_image allocates the first
// frame at its image descriptor's sides. The walk to that descriptor mirrors SDL_image's
// own: extension blocks are stepped over, any other byte is skipped, the trailer ends it.
// Both sizes are judged. Little-endian 16-bit throughout.
HeaderSize ProbeGif(const ReadAtFn& Read)
{
    std::uint8_t Head[13];
    HeaderSize Result;
    if (!Read(0, Head, sizeof Head) ||
        (std::memcmp(Head, "GIF87a", 6) != 0 && std::memcmp(Head, "GIF89a", 6) != 0))
        return Result;
    Result.Known = true;
    Result.Width = LittleEndian16(Head + 6);
    Result.Height = LittleEndian16(Head + 8);

    std::uint64_t Offset = sizeof Head;
    if (Head[10] & 0x80)
        Offset += 3u << ((Head[10] & 0x07) + 1); // global colour table
    // Every read moves on, so the walk ends at the end of the data: in a well-formed file
    // the first descriptor comes within a few blocks.
    std::uint8_t Introducer = 0;
    while (Read(Offset++, &Introducer, 1)) {
        if (Introducer == 0x3B) // trailer
            return Result;
        if (Introducer == 0x21) { // extension: label, then sub-blocks up to an empty one
            ++Offset;
            std::uint8_t Size = 1;
            while (Size != 0) {
                if (!Read(Offset++, &Size, 1))
                    return Result;
                Offset += Size;
            }
        } else if (Introducer == 0x2C) { // image descriptor: left, top, width, height
            std::uint8_t Descriptor[8];
            if (Read(Offset, Descriptor, sizeof Descriptor)) {
                Result.Width = std::max(Result.Width, LittleEndian16(Descriptor + 4));
                Result.Height = std::max(Result.Height, LittleEndian16(Descriptor + 6));
            }
            return Result;
        }
    }
    return Result;
}

// Start-of-frame markers carry the frame size; C4 (DHT), C8 (JPG) and CC (DAC) do not.
bool IsStartOfFrame(std::uint8_t Marker)
{
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

// JPEG: walk the marker segments after SOI up to the first SOF (precision, height, width).
// Stops at the scan or the end of the image, so a file without a frame header is unknown.
HeaderSize ProbeJpeg(const ReadAtFn& Read)
{
    HeaderSize Result;
    std::uint64_t Offset = 2;
    // Each step moves at least two bytes on; the cap bounds the work on a crafted file.
    for (int Segment = 0; Segment < 4096; ++Segment) {
        std::uint8_t Byte = 0;
        if (!Read(Offset, &Byte, 1) || Byte != 0xFF)
            return Result;
        // Any number of 0xFF fill bytes may precede the marker.
        do {
            if (!Read(++Offset, &Byte, 1))
                return Result;
        } while (Byte == 0xFF);
        const std::uint8_t Marker = Byte;
        ++Offset;
        if (Marker == 0x01 || Marker == 0xD8 || (Marker >= 0xD0 && Marker <= 0xD7))
            continue; // standalone markers have no length
        if (Marker == 0xD9 || Marker == 0xDA)
            return Result;
        std::uint8_t Length[2];
        if (!Read(Offset, Length, 2))
            return Result;
        const std::uint32_t SegmentLength = BigEndian16(Length);
        if (SegmentLength < 2)
            return Result;
        if (IsStartOfFrame(Marker)) {
            std::uint8_t Frame[5];
            if (!Read(Offset + 2, Frame, 5))
                return Result;
            Result.Known = true;
            Result.Height = BigEndian16(Frame + 1);
            Result.Width = BigEndian16(Frame + 3);
            return Result;
        }
        Offset += SegmentLength;
    }
    return Result;
}

HeaderSize ProbeHeaderSize(const ReadAtFn& Read)
{
    if (const HeaderSize Png = ProbePng(Read); Png.Known)
        return Png;
    if (const HeaderSize Bmp = ProbeBmp(Read); Bmp.Known)
        return Bmp;
    if (const HeaderSize Gif = ProbeGif(Read); Gif.Known)
        return Gif;
    std::uint8_t Soi[2];
    if (Read(0, Soi, 2) && Soi[0] == 0xFF && Soi[1] == 0xD8)
        return ProbeJpeg(Read);
    return {};
}

bool HeaderTooLarge(const std::uint8_t* Bytes, std::size_t ByteCount)
{
    const HeaderSize Size = ProbeHeaderSize([&](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
        if (Offset > ByteCount || Count > ByteCount - Offset)
            return false;
        std::memcpy(Out, Bytes + Offset, Count);
        return true;
    });
    return Size.Known && SideTooLarge(Size.Width, Size.Height);
}

// A file that cannot be opened is not judged here; SDL_image reports it.
bool HeaderTooLarge(const std::string& Path)
{
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File)
        return false;
    const HeaderSize Size = ProbeHeaderSize([&](std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
        if (Offset > std::uint64_t(INT64_MAX) || ::fseeko(File, static_cast<off_t>(Offset), SEEK_SET) != 0)
            return false;
        return std::fread(Out, 1, Count, File) == Count;
    });
    std::fclose(File);
    return Size.Known && SideTooLarge(Size.Width, Size.Height);
}

// [SECTION] SDL surfaces to RGBA8

// Converts a decoded surface, dropping any row padding; Surface stays owned by the caller.
bool SurfaceToRGBA(SDL_Surface* Surface, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
                   std::string* outError)
{
    outPixels.clear();
    outWidth = 0;
    outHeight = 0;

    // Formats without a header probe are caught here, before the conversion allocates.
    const sdl_compat::SurfacePixels Decoded = sdl_compat::PixelsOf(Surface);
    if (SideTooLarge(static_cast<std::uint32_t>(std::max(Decoded.Width, 0)),
                     static_cast<std::uint32_t>(std::max(Decoded.Height, 0)))) {
        SetError(outError, kErrorTooLarge);
        return false;
    }

    SDL_Surface* Converted = sdl_compat::ConvertToRGBA32(Surface);
    if (!Converted) {
        SetError(outError, SdlError());
        return false;
    }
    const sdl_compat::SurfacePixels Rgba = sdl_compat::PixelsOf(Converted);
    outWidth = Rgba.Width;
    outHeight = Rgba.Height;
    if (Rgba.Width <= 0 || Rgba.Height <= 0 || !Rgba.Pixels) {
        SetError(outError, kErrorInvalidDimensions);
        sdl_compat::DestroySurface(Converted);
        return false;
    }

    const std::size_t Width = static_cast<std::size_t>(Rgba.Width);
    const std::size_t Height = static_cast<std::size_t>(Rgba.Height);
    const std::size_t RowBytes = Width * 4;
    outPixels.resize(RowBytes * Height);
    for (std::size_t Row = 0; Row < Height; ++Row)
        std::memcpy(outPixels.data() + Row * RowBytes, Rgba.Pixels + Row * static_cast<std::size_t>(Rgba.Pitch),
                    RowBytes);
    sdl_compat::DestroySurface(Converted);
    return true;
}

// [SECTION] SVG through librsvg and cairo

// The extension as std::filesystem defines it (".svg" as a whole name has none), lowered
// byte by byte.
bool HasSvgExtension(const std::string& Path)
{
    std::string Extension = std::filesystem::path(Path).extension().string();
    for (char& Byte : Extension)
        Byte = static_cast<char>(std::tolower(static_cast<unsigned char>(Byte)));
    return Extension == ".svg" || Extension == ".svgz";
}

bool UsableSide(double Side)
{
    return std::isfinite(Side) && Side > 0.0;
}

// Intrinsic pixel size, else the viewBox, else 512 x 512.
void ChooseSvgSize(RsvgHandle* Handle, double& Width, double& Height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(Handle, &Width, &Height) && UsableSide(Width) &&
        UsableSide(Height))
        return;
    gboolean HasViewBox = FALSE;
    RsvgRectangle ViewBox{};
    rsvg_handle_get_intrinsic_dimensions(Handle, nullptr, nullptr, nullptr, nullptr, &HasViewBox, &ViewBox);
    if (HasViewBox && UsableSide(ViewBox.width) && UsableSide(ViewBox.height)) {
        Width = ViewBox.width;
        Height = ViewBox.height;
        return;
    }
    Width = 512.0;
    Height = 512.0;
}

// Only larger documents shrink; a side that rounds to 0 becomes 1.
int ScaledSvgSide(double Side, double Scale)
{
    return static_cast<int>(std::clamp(std::lround(Side * Scale), 1L, long(kMaxSvgSide)));
}

bool LoadSvg(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth, int& outHeight,
             std::string* outError)
{
    outPixels.clear();
    outWidth = 0;
    outHeight = 0;

    GError* Error = nullptr;
    RsvgHandle* Handle = rsvg_handle_new_from_file(Path.c_str(), &Error);
    if (!Handle) {
        SetError(outError, Error && Error->message ? Error->message : kErrorSvgOpen);
        g_clear_error(&Error);
        return false;
    }
    g_clear_error(&Error);

    double DocWidth = 0.0, DocHeight = 0.0;
    ChooseSvgSize(Handle, DocWidth, DocHeight);
    const double Scale = std::min(double(kMaxSvgSide) / std::max(DocWidth, DocHeight), 1.0);
    const int Width = ScaledSvgSide(DocWidth, Scale);
    const int Height = ScaledSvgSide(DocHeight, Scale);

    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* Context = cairo_create(Surface);
    cairo_set_source_rgba(Context, 0.0, 0.0, 0.0, 0.0);
    cairo_set_operator(Context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(Context);
    cairo_set_operator(Context, CAIRO_OPERATOR_OVER);
    const RsvgRectangle Viewport{0.0, 0.0, double(Width), double(Height)};
    const bool Rendered = rsvg_handle_render_document(Handle, Context, &Viewport, &Error);
    cairo_destroy(Context);

    if (!Rendered || cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
        SetError(outError, Error && Error->message ? Error->message : kErrorSvgRender);
        g_clear_error(&Error);
        cairo_surface_destroy(Surface);
        g_object_unref(Handle);
        return false;
    }
    g_clear_error(&Error);

    // ARGB32 is a native-endian word per pixel (alpha in the high byte), already
    // premultiplied; the bytes are reordered only, never divided.
    cairo_surface_flush(Surface);
    const unsigned char* Source = cairo_image_surface_get_data(Surface);
    const std::size_t Stride = static_cast<std::size_t>(cairo_image_surface_get_stride(Surface));
    const std::size_t Columns = static_cast<std::size_t>(Width);
    const std::size_t Rows = static_cast<std::size_t>(Height);
    outPixels.resize(Columns * Rows * 4);
    std::uint8_t* Out = outPixels.data();
    for (std::size_t Row = 0; Row < Rows; ++Row, Source += Stride) {
        for (std::size_t Column = 0; Column < Columns; ++Column) {
            std::uint32_t Pixel;
            std::memcpy(&Pixel, Source + Column * 4, 4);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 16);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 8);
            *Out++ = static_cast<std::uint8_t>(Pixel);
            *Out++ = static_cast<std::uint8_t>(Pixel >> 24);
        }
    }
    outWidth = Width;
    outHeight = Height;
    cairo_surface_destroy(Surface);
    g_object_unref(Handle);
    return true;
}

} // namespace

// [SECTION] Entry points

bool LoadImageRGBAFromFile(const std::string& Path, std::vector<std::uint8_t>& outPixels, int& outWidth,
                           int& outHeight, std::string* outError)
{
    if (HasSvgExtension(Path))
        return LoadSvg(Path, outPixels, outWidth, outHeight, outError);

    if (HeaderTooLarge(Path)) {
        SetError(outError, kErrorTooLarge);
        return false;
    }
    SDL_Surface* Decoded = sdl_compat::LoadImageFile(Path.c_str());
    if (!Decoded) {
        SetError(outError, SdlError());
        return false;
    }
    const bool Ok = SurfaceToRGBA(Decoded, outPixels, outWidth, outHeight, outError);
    sdl_compat::DestroySurface(Decoded);
    return Ok;
}

bool LoadImageRGBAFromMemory(const void* Bytes, std::size_t ByteCount, std::vector<std::uint8_t>& outPixels,
                             int& outWidth, int& outHeight, std::string* outError)
{
    if (!Bytes || ByteCount == 0) {
        SetError(outError, kErrorInvalidBytes);
        return false;
    }
    if (ByteCount >= kMaxImageBytes) {
        SetError(outError, kErrorBufferTooLarge);
        return false;
    }
    if (HeaderTooLarge(static_cast<const std::uint8_t*>(Bytes), ByteCount)) {
        SetError(outError, kErrorTooLarge);
        return false;
    }
    SDL_Surface* Decoded = sdl_compat::LoadImageMemory(Bytes, ByteCount);
    if (!Decoded) {
        SetError(outError, SdlError());
        return false;
    }
    const bool Ok = SurfaceToRGBA(Decoded, outPixels, outWidth, outHeight, outError);
    sdl_compat::DestroySurface(Decoded);
    return Ok;
}
