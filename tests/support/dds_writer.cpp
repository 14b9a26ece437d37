/*
 * Turns RGBA8 pixels or ready-made block parts into the bytes of a DDS texture, with std::string
 * as the byte buffer. DDSFromRGBA takes the full path: EncodeDDSBlocks walks the picture in 4 x 4
 * blocks and encodes each one, then WriteDDSBytes puts the 128-byte header in front. The functions
 * share no state. Numbers are written byte by byte, lowest first, so the output does not depend on
 * the host's byte order.
 */
#include "dds_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvik_test {

namespace {

// Overwrites four bytes that Out must already hold; it does not grow the string. The value 124 at
// offset 4 becomes the bytes 7C 00 00 00.
void DDSPutU32(std::string& Out, std::size_t At, std::uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Out[At + I] = char((Value >> (8 * I)) & 0xFF);
}

void DDSAppendU16(std::string& Out, std::uint16_t Value)
{
    Out.push_back(char(Value & 0xFF));
    Out.push_back(char(Value >> 8));
}

void DDSAppendU32(std::string& Out, std::uint32_t Value)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(char((Value >> (8 * I)) & 0xFF));
}

// Adding 127 before the division rounds to the nearest step: red 128 gives (128 * 31 + 127) / 255
// = 16. Channels must lie in 0..255, or they spill into their neighbour's bits.
std::uint16_t DDSTo565(int R, int G, int B)
{
    return std::uint16_t(((R * 31 + 127) / 255) << 11 | ((G * 63 + 127) / 255) << 5 | ((B * 31 + 127) / 255));
}

// Refills the lost low bits from the top ones, so that full scale stays full scale: red 31 becomes
// 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
std::array<int, 3> DDSFrom565(std::uint16_t C)
{
    const int R = (C >> 11) & 31, G = (C >> 5) & 63, B = C & 31;
    return {R << 3 | R >> 2, G << 2 | G >> 4, B << 3 | B >> 2};
}

// The block's 16 pixels, edge pixels repeated from the nearest inside one.
std::array<std::array<int, 4>, 16> DDSGatherBlock(const std::vector<std::uint8_t>& Rgba, int Width, int Height,
                                                  int BX, int BY)
{
    std::array<std::array<int, 4>, 16> Out{};
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X) {
            // The clamp serves sizes that are not multiples of 4: at Width 5, the second block
            // reads column 4 four times.
            const int PX = std::min(BX * 4 + X, Width - 1), PY = std::min(BY * 4 + Y, Height - 1);
            const std::size_t At = (std::size_t(PY) * Width + PX) * 4;
            for (int C = 0; C < 4; ++C)
                Out[Y * 4 + X][C] = Rgba[At + C];
        }
    return Out;
}

// Four-colour mode (c0 > c1); a block of one colour uses index 0 throughout.
std::string DDSEncodeColour(const std::array<std::array<int, 4>, 16>& Px)
{
    // Lo and Hi are positions of the darkest and brightest pixel by a weighted sum; on a tie the
    // earlier pixel stays.
    int Lo = 0, Hi = 0;
    auto Luma = [&](int I) { return Px[I][0] * 3 + Px[I][1] * 6 + Px[I][2]; };
    for (int I = 1; I < 16; ++I) {
        if (Luma(I) < Luma(Lo))
            Lo = I;
        if (Luma(I) > Luma(Hi))
            Hi = I;
    }
    std::uint16_t C0 = DDSTo565(Px[Hi][0], Px[Hi][1], Px[Hi][2]);
    std::uint16_t C1 = DDSTo565(Px[Lo][0], Px[Lo][1], Px[Lo][2]);
    // The brighter colour need not have the larger 565 value: pure green outweighs pure red in
    // Luma, yet 0x07E0 is below 0xF800. Without the swap such a block would leave four-colour
    // mode.
    if (C0 < C1)
        std::swap(C0, C1);
    std::uint32_t Indices = 0;
    if (C0 != C1) {
        const auto A = DDSFrom565(C0), B = DDSFrom565(C1);
        std::array<std::array<int, 3>, 4> Palette = {A, B, {}, {}};
        for (int C = 0; C < 3; ++C) {
            // The entries lie a third of the way from either end: 255 and 0 give 170 and 85.
            Palette[2][C] = (2 * A[C] + B[C]) / 3;
            Palette[3][C] = (A[C] + 2 * B[C]) / 3;
        }
        for (int I = 0; I < 16; ++I) {
            int Best = 0, BestDistance = 1 << 30;
            for (int K = 0; K < 4; ++K) {
                int Distance = 0;
                for (int C = 0; C < 3; ++C)
                    Distance += (Px[I][C] - Palette[K][C]) * (Px[I][C] - Palette[K][C]);
                if (Distance < BestDistance) {
                    BestDistance = Distance;
                    Best = K;
                }
            }
            // Pixel 0 takes the lowest two bits; pixel 5 with index 3 sets bits 10 and 11.
            Indices |= std::uint32_t(Best) << (2 * I);
        }
    }
    std::string Out;
    DDSAppendU16(Out, C0);
    DDSAppendU16(Out, C1);
    DDSAppendU32(Out, Indices);
    return Out;
}

// Uses the block's largest and smallest alpha as end points and gives each pixel the 3-bit index
// of the nearest table entry: two end point bytes, then six index bytes.
std::string DDSEncodeAlpha5(const std::array<std::array<int, 4>, 16>& Px)
{
    int A0 = 0, A1 = 255;
    for (const auto& P : Px) {
        A0 = std::max(A0, P[3]);
        A1 = std::min(A1, P[3]);
    }
    std::array<int, 8> Table{A0, A1};
    // Alphas 255 and 0 give 218 at index 2 down to 36 at index 7. With equal end points every
    // pixel keeps index 0, since a later entry must be strictly nearer to be chosen.
    if (A0 > A1)
        for (int K = 1; K <= 6; ++K)
            Table[1 + K] = ((7 - K) * A0 + K * A1) / 7;
    else
        std::fill(Table.begin() + 2, Table.end(), A0);
    std::uint64_t Bits = 0;
    for (int I = 0; I < 16; ++I) {
        int Best = 0;
        for (int K = 1; K < 8; ++K)
            if (std::abs(Table[K] - Px[I][3]) < std::abs(Table[Best] - Px[I][3]))
                Best = K;
        Bits |= std::uint64_t(Best) << (3 * I);
    }
    std::string Out;
    Out.push_back(char(A0));
    Out.push_back(char(A1));
    for (int K = 0; K < 6; ++K)
        Out.push_back(char((Bits >> (8 * K)) & 0xFF));
    return Out;
}

std::string DDSEncodeAlpha3(const std::array<std::array<int, 4>, 16>& Px)
{
    std::string Out(8, '\0');
    for (int I = 0; I < 16; ++I) {
        // Rounds to the nearest of 16 levels, which lie 17 apart: alpha 128 gives 136 / 17 = 8.
        // Even pixels take the low half of a byte, odd ones the high half.
        const int Nibble = (Px[I][3] + 8) / 17;
        Out[I / 2] = char(std::uint8_t(Out[I / 2]) | (Nibble << ((I & 1) * 4)));
    }
    return Out;
}

} // namespace

std::string WriteDDSBytes(const DDSWriterHeader& Header, const std::string& Blocks)
{
    // Starting from zeros lets the fields not written below stay zero, and pads a short Magic or
    // FourCC.
    std::string Out(128, '\0');
    std::memcpy(Out.data(), Header.Magic.data(), std::min<std::size_t>(4, Header.Magic.size()));
    DDSPutU32(Out, 4, 124);
    DDSPutU32(Out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (Header.MipCount > 1 ? 0x20000 : 0));
    DDSPutU32(Out, 12, Header.HeightField.value_or(std::uint32_t(Header.Height)));
    DDSPutU32(Out, 16, Header.WidthField.value_or(std::uint32_t(Header.Width)));
    DDSPutU32(Out, 20, std::uint32_t(Blocks.size()));
    DDSPutU32(Out, 28, Header.MipCount);
    DDSPutU32(Out, 76, 32);
    DDSPutU32(Out, 80, Header.PixelFormatFlags);
    std::memcpy(Out.data() + 84, Header.FourCC.data(), std::min<std::size_t>(4, Header.FourCC.size()));
    DDSPutU32(Out, 108, 0x1000 | (Header.MipCount > 1 ? 0x400008 : 0));
    Out += Blocks;
    // The cut comes last, so it can fall inside the header or the blocks. A CutAt at or beyond the
    // full length leaves the file whole.
    if (Header.CutAt && *Header.CutAt < Out.size())
        Out.resize(*Header.CutAt);
    return Out;
}

// Block counts round up, so 5 pixels need (5 + 3) / 4 = 2 blocks. A FourCC other than DXT3 or DXT5
// gets colour alone, 8 bytes a block instead of 16. Rgba must hold Width * Height * 4 bytes.
std::string EncodeDDSBlocks(const std::string& FourCC, const std::vector<std::uint8_t>& Rgba, int Width, int Height)
{
    std::string Out;
    for (int BY = 0; BY < (Height + 3) / 4; ++BY)
        for (int BX = 0; BX < (Width + 3) / 4; ++BX) {
            const auto Px = DDSGatherBlock(Rgba, Width, Height, BX, BY);
            if (FourCC == "DXT3")
                Out += DDSEncodeAlpha3(Px);
            else if (FourCC == "DXT5")
                Out += DDSEncodeAlpha5(Px);
            Out += DDSEncodeColour(Px);
        }
    return Out;
}

std::string DDSFromRGBA(const std::string& FourCC, const std::vector<std::uint8_t>& Rgba, int Width, int Height)
{
    DDSWriterHeader Header;
    Header.FourCC = FourCC;
    Header.Width = Width;
    Header.Height = Height;
    return WriteDDSBytes(Header, EncodeDDSBlocks(FourCC, Rgba, Width, Height));
}

// Keeps the end points in the order given, so a block with C0 < C1, which DDSEncodeColour never
// makes, can be built.
std::string DXT1Block(std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices)
{
    std::string Out;
    DDSAppendU16(Out, C0);
    DDSAppendU16(Out, C1);
    DDSAppendU32(Out, Indices);
    return Out;
}

// Pixel 0's alpha is the lowest nibble, in the same order as DDSEncodeAlpha3 writes.
std::string DXT3Block(std::uint64_t AlphaNibbles, std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices)
{
    std::string Out;
    for (int K = 0; K < 8; ++K)
        Out.push_back(char((AlphaNibbles >> (8 * K)) & 0xFF));
    return Out + DXT1Block(C0, C1, Indices);
}

// Only the low 48 bits of AlphaIndices48 are written. A0 may be below A1, which DDSEncodeAlpha5
// never produces.
std::string DXT5Block(std::uint8_t A0, std::uint8_t A1, std::uint64_t AlphaIndices48, std::uint16_t C0,
                      std::uint16_t C1, std::uint32_t Indices)
{
    std::string Out;
    Out.push_back(char(A0));
    Out.push_back(char(A1));
    for (int K = 0; K < 6; ++K)
        Out.push_back(char((AlphaIndices48 >> (8 * K)) & 0xFF));
    return Out + DXT1Block(C0, C1, Indices);
}

} // namespace tarvik_test
