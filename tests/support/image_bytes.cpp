/*
 * Builds small image and gzip files in memory by appending bytes to strings. PNG and gzip share
 * the stored deflate blocks and the CRC; BMP and GIF need only the little-endian writer. EncodePNG
 * puts a filter byte before each row, wraps the rows as a zlib stream and places that in a chunk
 * after the header. The encoders read Pixels by offset without checking its size, except
 * EncodeGIF, which walks to the end of it.
 */
#include "image_bytes.h"

#include <algorithm>
#include <array>

namespace tarvik_test {

void PutBig32(std::string& Out, std::uint32_t Value)
{
    // Highest byte first: 0x01020304 is written as 01 02 03 04.
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(static_cast<char>(Value >> Shift));
}

void PutLittle(std::string& Out, std::uint32_t Value, int Bytes)
{
    // Writes only the lowest Bytes bytes, lowest first: 258 in 2 bytes becomes 02 01.
    for (int Index = 0; Index < Bytes; ++Index)
        Out.push_back(static_cast<char>(Value >> (8 * Index)));
}

std::uint32_t Crc32(const std::string& Bytes)
{
    std::uint32_t Crc = 0xFFFFFFFFu;
    for (unsigned char Byte : Bytes) {
        Crc ^= Byte;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch. Empty input yields 0.
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    return ~Crc;
}

std::string StoredDeflate(const std::string& Raw)
{
    std::string Out;
    std::size_t Offset = 0;
    // The body runs once even for empty input, because a deflate stream needs a final block.
    do {
        // The length field has 16 bits, so 70000 bytes become a block of 65535 and a final one of
        // 4465.
        const std::size_t Length = std::min<std::size_t>(Raw.size() - Offset, 65535);
        // The low bit marks the last block and the two zero bits above it mean stored. A whole
        // byte can be written because stored data starts on a byte boundary.
        Out.push_back(Offset + Length == Raw.size() ? 1 : 0);
        PutLittle(Out, static_cast<std::uint32_t>(Length), 2);
        // The format repeats the length with its bits inverted, which lets a decoder detect a
        // damaged header.
        PutLittle(Out, static_cast<std::uint32_t>(~Length & 0xFFFF), 2);
        Out.append(Raw, Offset, Length);
        Offset += Length;
    } while (Offset < Raw.size());
    return Out;
}

std::string Gzip(const std::string& Raw)
{
    // The explicit length is needed, since the string would otherwise end at its first zero byte.
    std::string Out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    Out += StoredDeflate(Raw);
    PutLittle(Out, Crc32(Raw), 4);
    // Gzip keeps the size modulo 2^32, which is what the cast gives.
    PutLittle(Out, static_cast<std::uint32_t>(Raw.size()), 4);
    return Out;
}

void PutPngChunk(std::string& Out, const char* Type, const std::string& Data)
{
    PutBig32(Out, static_cast<std::uint32_t>(Data.size()));
    // The CRC covers type and data but not the length before them. Type must have at least four
    // characters.
    const std::string Body = std::string(Type, 4) + Data;
    Out += Body;
    PutBig32(Out, Crc32(Body));
}

std::string PngHeader(std::uint32_t Width, std::uint32_t Height)
{
    std::string Out("\x89PNG\r\n\x1a\n", 8);
    std::string Ihdr;
    PutBig32(Ihdr, Width);
    PutBig32(Ihdr, Height);
    Ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    PutPngChunk(Out, "IHDR", Ihdr);
    return Out;
}

std::string EncodePNG(int Width, int Height, const std::vector<std::uint8_t>& Pixels)
{
    // Pixels must hold Width x Height x 4 bytes, as each row is copied from its offset.
    const std::size_t RowBytes = std::size_t(Width) * 4;
    std::string Raw;
    Raw.reserve(std::size_t(Height) * (RowBytes + 1));
    for (int Y = 0; Y < Height; ++Y) {
        Raw.push_back(0); // filter: none
        Raw.append(reinterpret_cast<const char*>(Pixels.data()) + std::size_t(Y) * RowBytes, RowBytes);
    }
    // zlib: header, stored blocks, then the Adler-32 of the raw bytes.
    std::string Zlib("\x78\x01", 2);
    Zlib += StoredDeflate(Raw);
    std::uint32_t A = 1, B = 0;
    for (const unsigned char Byte : Raw) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half. A
        // single zero byte gives A = 1 and B = 1.
        A = (A + Byte) % 65521;
        B = (B + A) % 65521;
    }
    // The zlib checksum is big-endian, unlike the gzip trailer.
    PutBig32(Zlib, (B << 16) | A);
    std::string Out = PngHeader(static_cast<std::uint32_t>(Width), static_cast<std::uint32_t>(Height));
    PutPngChunk(Out, "IDAT", Zlib);
    PutPngChunk(Out, "IEND", "");
    return Out;
}

std::string SolidPNG(int Width, int Height, std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A)
{
    std::vector<std::uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 4);
    for (std::size_t Index = 0; Index < Pixels.size(); Index += 4) {
        Pixels[Index] = R;
        Pixels[Index + 1] = G;
        Pixels[Index + 2] = B;
        Pixels[Index + 3] = A;
    }
    return EncodePNG(Width, Height, Pixels);
}

std::string EncodeBMP(int Width, int Height, const std::vector<std::uint8_t>& Pixels)
{
    // Rounds the row up to a multiple of 4: 3 pixels take 9 bytes and are stored as 12, while 4
    // pixels fill 12 exactly.
    const std::uint32_t RowBytes = (static_cast<std::uint32_t>(Width) * 3 + 3) & ~3u;
    const std::uint32_t ImageBytes = RowBytes * static_cast<std::uint32_t>(Height);
    std::string Out = "BM";
    // Pixel data starts after the 14-byte file header and the 40-byte info header, hence 54.
    PutLittle(Out, 54 + ImageBytes, 4);
    PutLittle(Out, 0, 4);
    PutLittle(Out, 54, 4);
    PutLittle(Out, 40, 4);
    PutLittle(Out, static_cast<std::uint32_t>(Width), 4);
    PutLittle(Out, static_cast<std::uint32_t>(Height), 4); // positive: bottom-up rows
    PutLittle(Out, 1, 2);
    PutLittle(Out, 24, 2);
    PutLittle(Out, 0, 4);
    PutLittle(Out, ImageBytes, 4);
    PutLittle(Out, 2835, 4);
    PutLittle(Out, 2835, 4);
    PutLittle(Out, 0, 4);
    PutLittle(Out, 0, 4);
    for (int Y = Height - 1; Y >= 0; --Y) {
        std::string Row;
        for (int X = 0; X < Width; ++X) {
            const std::uint8_t* P = Pixels.data() + (static_cast<std::size_t>(Y) * Width + X) * 4;
            // BMP stores blue, green, red, so the RGB order is reversed.
            Row += {char(P[2]), char(P[1]), char(P[0])};
        }
        Row.resize(RowBytes, '\0');
        Out += Row;
    }
    return Out;
}

// LZW with a code size of 2 (3-bit codes): a clear code before every two pixels keeps the
// table from growing, so each pixel is its own colour index.
std::string EncodeGIF(int Width, int Height, const std::vector<std::uint8_t>& Pixels)
{
    std::vector<std::array<std::uint8_t, 3>> Palette;
    std::vector<std::uint32_t> Indices;
    for (std::size_t At = 0; At + 3 < Pixels.size(); At += 4) {
        const std::array<std::uint8_t, 3> Colour{Pixels[At], Pixels[At + 1], Pixels[At + 2]};
        auto Found = std::find(Palette.begin(), Palette.end(), Colour);
        // Colours enter the palette in order of first appearance. Once it holds four, a new colour
        // is not found and the min below gives it index 3.
        if (Found == Palette.end() && Palette.size() < 4) {
            Palette.push_back(Colour);
            Found = Palette.end() - 1;
        }
        Indices.push_back(static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(Found - Palette.begin(), 3)));
    }
    // The header announces four entries, so an image with fewer colours is filled up with black.
    Palette.resize(4, {0, 0, 0});

    std::string Out = "GIF89a";
    PutLittle(Out, static_cast<std::uint32_t>(Width), 2);
    PutLittle(Out, static_cast<std::uint32_t>(Height), 2);
    Out += {char(0x81), 0, 0}; // global table of 4 colours
    for (const auto& Colour : Palette)
        Out += {char(Colour[0]), char(Colour[1]), char(Colour[2])};
    Out += ',';
    PutLittle(Out, 0, 4);
    PutLittle(Out, static_cast<std::uint32_t>(Width), 2);
    PutLittle(Out, static_cast<std::uint32_t>(Height), 2);
    Out += {0, 2};

    // Colour indices take codes 0 to 3; clear and end follow directly after them.
    constexpr std::uint32_t kClear = 4, kEnd = 5;
    std::string Codes;
    std::uint32_t Bits = 0, Count = 0;
    const auto Put = [&](std::uint32_t Code) {
        // Codes are packed from the low bit up. Codes 4, 1, 2 give 4 + 8 + 128 = 0x8C as the first
        // byte, with one bit left over for the next.
        Bits |= Code << Count;
        for (Count += 3; Count >= 8; Count -= 8, Bits >>= 8)
            Codes.push_back(static_cast<char>(Bits & 0xFF));
    };
    for (std::size_t At = 0; At < Indices.size(); ++At) {
        if (At % 2 == 0)
            Put(kClear);
        Put(Indices[At]);
    }
    Put(kEnd);
    // Writes the last, partly filled byte; its unused high bits are zero.
    if (Count > 0)
        Codes.push_back(static_cast<char>(Bits & 0xFF));
    // Each sub-block begins with a one-byte length, hence at most 255 bytes; the zero written
    // after the loop ends the series.
    for (std::size_t At = 0; At < Codes.size(); At += 255) {
        const std::size_t Length = std::min<std::size_t>(255, Codes.size() - At);
        Out.push_back(static_cast<char>(Length));
        Out.append(Codes, At, Length);
    }
    Out += {0, ';'};
    return Out;
}

std::vector<EncodedImage> EncodeEveryWrittenFormat(int Width, int Height, const std::vector<std::uint8_t>& Pixels)
{
    return {{"png", EncodePNG(Width, Height, Pixels)},
            {"bmp", EncodeBMP(Width, Height, Pixels)},
            {"gif", EncodeGIF(Width, Height, Pixels)}};
}

} // namespace tarvik_test
