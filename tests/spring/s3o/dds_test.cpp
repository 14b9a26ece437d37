// The DDS decoder: hand-made DXT1, DXT3 and DXT5 blocks, edge blocks, every header fault
// with its message, and files written by ImageMagick decoded against ImageMagick's own reading.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dds_writer.h"
#include "spring/s3oviewerwindow_texture.h"
#include "temp_dir.h"

namespace {

using Pixel = std::array<int, 4>;

// Lets the in-memory tests pass the string that WriteDDSBytes returns to a decoder that takes
// unsigned bytes. The two tests that work on files call DecodeDDSFile instead, so opening and
// reading are tested apart from decoding.
bool DDSDecodeString(const std::string& Bytes, std::vector<std::uint8_t>& Pixels, int& W, int& H, std::string& Error)
{
    return tarvik_spring::DecodeDDSBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), Pixels,
                                         W, H, Error);
}

// Pixels are rows of four bytes, red first, with no padding between rows. Width is the width of
// the image, not of a block: in the 5 x 3 image, pixel (4, 1) starts at byte (1 * 5 + 4) * 4 = 36.
// Nothing here checks bounds, so callers assert that decoding succeeded and check the dimensions
// first.
Pixel DDSPixelAt(const std::vector<std::uint8_t>& Pixels, int Width, int X, int Y)
{
    const std::size_t At = (std::size_t(Y) * Width + X) * 4;
    return {Pixels[At], Pixels[At + 1], Pixels[At + 2], Pixels[At + 3]};
}

// Pixel i of a block gets colour index Index[i] (2 bits each).
std::uint32_t DDSIndices(std::initializer_list<int> Index)
{
    // The first value lands in the lowest two bits, so {0, 1, 2, 3} gives 0 + 4 + 32 + 192 = 0xE4.
    // Pixels not listed keep index 0 and take c0. Values must be 0 to 3, or they spill into the
    // next pixel, and a block has room for 16 of them.
    std::uint32_t Bits = 0;
    int I = 0;
    for (int Value : Index)
        Bits |= std::uint32_t(Value) << (2 * I++);
    return Bits;
}

// As numbers Red565 is greater than Blue565, and a DXT1 block picks its mode by comparing its end
// points. The order of the arguments therefore chooses the mode: (Blue565, Red565) gives three
// colours and transparent black, (Red565, Blue565) gives four colours.
constexpr std::uint16_t Red565 = 0xF800, Blue565 = 0x001F;

} // namespace

TEST(dds, HandMadeBlocksDecodeAsTheFormatsSay)
{
    // Three-bit DXT5 alpha indices of pixels 0..7 are 0..7.
    std::uint64_t AlphaRamp = 0;
    // Three bits per pixel, lowest first, so one block shows all eight alpha entries and a row
    // picks one through PixelIndex. Pixels 8 to 15 keep index 0.
    for (int I = 0; I < 8; ++I)
        AlphaRamp |= std::uint64_t(I) << (3 * I);
    struct Case
    {
        const char* Name;
        std::string FourCC;
        std::string Block;
        // Counted along the rows of the 4 x 4 block, so 5 is column 1 of row 1.
        int PixelIndex;
        // Blends are weighted means of the end points. Colour entry 2 of four is (2 * 255 + 0) / 3
        // = 170. With alphas 200 and 60, entry 2 is (6 * 200 + 60) / 7 = 180 and entry 7 is (200 +
        // 6 * 60) / 7 = 80. With 60 and 200, entry 2 is (4 * 60 + 200) / 5 = 88 and entry 5 is (60
        // + 4 * 200) / 5 = 172.
        Pixel Expected;
    } Cases[] = {
        // c0 <= c1 in DXT1: three colours and transparent black
        {"dxt1 three-colour c0", "DXT1", tarvik_test::DXT1Block(Blue565, Red565, DDSIndices({0, 1, 2, 3})), 0, {0, 0, 255, 255}},
        {"dxt1 three-colour c1", "DXT1", tarvik_test::DXT1Block(Blue565, Red565, DDSIndices({0, 1, 2, 3})), 1, {255, 0, 0, 255}},
        {"dxt1 three-colour half", "DXT1", tarvik_test::DXT1Block(Blue565, Red565, DDSIndices({0, 1, 2, 3})), 2, {127, 0, 127, 255}},
        {"dxt1 index 3 transparent black", "DXT1", tarvik_test::DXT1Block(Blue565, Red565, DDSIndices({0, 1, 2, 3})), 3, {0, 0, 0, 0}},
        {"dxt1 equal end points three-colour", "DXT1", tarvik_test::DXT1Block(Red565, Red565, DDSIndices({3})), 0, {0, 0, 0, 0}},
        // c0 > c1: four colours
        {"dxt1 four-colour two thirds", "DXT1", tarvik_test::DXT1Block(Red565, Blue565, DDSIndices({2, 3})), 0, {170, 0, 85, 255}},
        {"dxt1 four-colour one third", "DXT1", tarvik_test::DXT1Block(Red565, Blue565, DDSIndices({2, 3})), 1, {85, 0, 170, 255}},
        // bit replication: 16 of 31 is 132, 32 of 63 is 130
        {"bit replication", "DXT1", tarvik_test::DXT1Block(0x8410, 0, 0), 5, {132, 130, 132, 255}},
        // DXT3: four colours whatever the order, nibbles times 17
        {"dxt3 nibble 15", "DXT3", tarvik_test::DXT3Block(0x00000000000081F, Blue565, Red565, DDSIndices({3, 3, 3, 3})), 0, {170, 0, 85, 255}},
        {"dxt3 nibble 1", "DXT3", tarvik_test::DXT3Block(0x00000000000081F, Blue565, Red565, DDSIndices({3, 3, 3, 3})), 1, {170, 0, 85, 17}},
        {"dxt3 nibble 8", "DXT3", tarvik_test::DXT3Block(0x00000000000081F, Blue565, Red565, DDSIndices({3, 3, 3, 3})), 2, {170, 0, 85, 136}},
        {"dxt3 nibble 0", "DXT3", tarvik_test::DXT3Block(0x00000000000081F, Blue565, Red565, DDSIndices({3, 3, 3, 3})), 3, {170, 0, 85, 0}},
        // DXT5 with a0 > a1: eight values
        {"dxt5 eight a0", "DXT5", tarvik_test::DXT5Block(200, 60, AlphaRamp, Red565, Red565, 0), 0, {255, 0, 0, 200}},
        {"dxt5 eight a1", "DXT5", tarvik_test::DXT5Block(200, 60, AlphaRamp, Red565, Red565, 0), 1, {255, 0, 0, 60}},
        {"dxt5 eight first blend", "DXT5", tarvik_test::DXT5Block(200, 60, AlphaRamp, Red565, Red565, 0), 2, {255, 0, 0, 180}},
        {"dxt5 eight last blend", "DXT5", tarvik_test::DXT5Block(200, 60, AlphaRamp, Red565, Red565, 0), 7, {255, 0, 0, 80}},
        // DXT5 with a0 <= a1: six values, then 0 and 255
        {"dxt5 six first blend", "DXT5", tarvik_test::DXT5Block(60, 200, AlphaRamp, Red565, Red565, 0), 2, {255, 0, 0, 88}},
        {"dxt5 six last blend", "DXT5", tarvik_test::DXT5Block(60, 200, AlphaRamp, Red565, Red565, 0), 5, {255, 0, 0, 172}},
        {"dxt5 six entry 0", "DXT5", tarvik_test::DXT5Block(60, 200, AlphaRamp, Red565, Red565, 0), 6, {255, 0, 0, 0}},
        {"dxt5 six entry 255", "DXT5", tarvik_test::DXT5Block(60, 200, AlphaRamp, Red565, Red565, 0), 7, {255, 0, 0, 255}},
        // DXT5 colour never takes the three-colour mode
        {"dxt5 colour index 3", "DXT5", tarvik_test::DXT5Block(255, 255, 0, Blue565, Red565, DDSIndices({3})), 0, {170, 0, 85, 255}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tarvik_test::DDSWriterHeader Header;
        Header.FourCC = C.FourCC;
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        std::string Error;
        // A failed assertion ends the whole test, not just this row. Going on would index into a
        // vector that may hold no pixels.
        ASSERT_TRUE(DDSDecodeString(tarvik_test::WriteDDSBytes(Header, C.Block), Pixels, W, H, Error)) << Error;
        ASSERT_EQ(W, 4);
        ASSERT_EQ(H, 4);
        EXPECT_EQ(DDSPixelAt(Pixels, 4, C.PixelIndex % 4, C.PixelIndex / 4), C.Expected);
    }
}

TEST(dds, EdgeBlocksDropThePixelsOutsideTheImage)
{
    // 5 x 3 from two blocks: the first all blue, the second white in its first column and red
    // in the other three. A decoder that wrote the dropped columns or the fourth row would put
    // red into the next row's start or past the buffer.
    tarvik_test::DDSWriterHeader Header;
    // Five columns need two blocks across and three rows need one block down, so the data is two
    // DXT1 blocks of 8 bytes each.
    Header.Width = 5;
    Header.Height = 3;
    // In the second block c0 is red and c1 is white. Index 1 at the start of each group of four
    // makes the first column white, and that is the one column of this block inside the image.
    const std::string Blocks = tarvik_test::DXT1Block(Blue565, 0, 0) +
                               tarvik_test::DXT1Block(Red565, 0xFFFF, DDSIndices({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    std::string Error;
    ASSERT_TRUE(DDSDecodeString(tarvik_test::WriteDDSBytes(Header, Blocks), Pixels, W, H, Error)) << Error;
    ASSERT_EQ(W, 5);
    ASSERT_EQ(H, 3);
    // 60 bytes, so rows are packed at 5 pixels and not padded to the 8 that two blocks cover. The
    // reads below rely on this size.
    ASSERT_EQ(Pixels.size(), 5u * 3u * 4u);
    for (int Y = 0; Y < 3; ++Y) {
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(DDSPixelAt(Pixels, 5, X, Y), (Pixel{0, 0, 255, 255})) << X << "," << Y;
        EXPECT_EQ(DDSPixelAt(Pixels, 5, 4, Y), (Pixel{255, 255, 255, 255})) << Y;
    }
}

TEST(dds, HeaderFaultsFailWithTheirMessages)
{
    const std::string OneBlock = tarvik_test::DXT1Block(Red565, Blue565, 0);
    // 16 bytes is the size of a DXT3 or DXT5 block. The DXT2 row gets a full one too, so its data
    // is not short and the format code is what fails.
    const std::string BigBlock(16, '\0');
    struct Case
    {
        const char* Name;
        tarvik_test::DDSWriterHeader Header;
        std::string Blocks;
        const char* Error; // nullptr: decodes
    };
    // Each row starts from a default header and changes just the fields it is about, so a message
    // can be traced to that change.
    auto Make = [](auto Change) {
        tarvik_test::DDSWriterHeader Header;
        Change(Header);
        return Header;
    };
    // The rows sit on the limits. A side of 16384 decodes and 16385 does not. The 16384 x 1 image
    // takes 16384 / 4 = 4096 blocks of 8 bytes. An 8 x 8 DXT1 image needs four blocks, 32 bytes,
    // and its row supplies 24. The width 4294967295 does not fit in a signed 32-bit integer.
    const Case Cases[] = {
        {"header cut at 127 bytes", Make([](auto& H) { H.CutAt = 127; }), "", "invalid DDS header"},
        {"wrong magic", Make([](auto& H) { H.Magic = "DDS_"; }), OneBlock, "invalid DDS header"},
        {"width 0", Make([](auto& H) { H.WidthField = 0; }), OneBlock, "DDS has invalid dimensions"},
        {"width 16385", Make([](auto& H) { H.WidthField = 16385; }), OneBlock, "DDS has invalid dimensions"},
        {"height 0", Make([](auto& H) { H.HeightField = 0; }), OneBlock, "DDS has invalid dimensions"},
        {"height 16385", Make([](auto& H) { H.HeightField = 16385; }), OneBlock, "DDS has invalid dimensions"},
        {"width 4294967295", Make([](auto& H) { H.WidthField = 0xFFFFFFFFu; }), OneBlock, "DDS has invalid dimensions"},
        {"no FourCC flag", Make([](auto& H) { H.PixelFormatFlags = 0x40; }), OneBlock, "DDS is not FourCC/compressed"},
        {"extended header", Make([](auto& H) { H.FourCC = "DX10"; }), OneBlock, "unsupported DDS FourCC"},
        {"premultiplied DXT2", Make([](auto& H) { H.FourCC = "DXT2"; }), BigBlock, "unsupported DDS FourCC"},
        {"top level cut by a byte", Make([](auto& H) { H.FourCC = "DXT5"; }), BigBlock.substr(0, 15), "DDS top mip data is truncated"},
        {"8 x 8 with one block", Make([](auto& H) { H.Width = 8; H.Height = 8; }), OneBlock + OneBlock + OneBlock, "DDS top mip data is truncated"},
        {"mip levels missing are ignored", Make([](auto& H) { H.MipCount = 3; }), OneBlock, nullptr},
        {"16384 wide", Make([](auto& H) { H.Width = 16384; H.Height = 1; }), std::string(4096 * 8, '\0'), nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Recognisable starting values: a decoder that cleared or resized its outputs before
        // finding the fault would change them.
        std::vector<std::uint8_t> Pixels = {1, 2, 3};
        int W = -1, H = -1;
        std::string Error;
        const bool bOk = DDSDecodeString(tarvik_test::WriteDDSBytes(C.Header, C.Blocks), Pixels, W, H, Error);
        if (!C.Error) {
            EXPECT_TRUE(bOk) << Error;
            continue;
        }
        EXPECT_FALSE(bOk);
        EXPECT_EQ(Error, C.Error);
        // Outputs are left as they were.
        EXPECT_EQ(Pixels, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(W, -1);
    }
}

TEST(dds, FilesAreReadAsRegularFilesOnly)
{
    tarvik_test::TempDir Dir;
    std::vector<std::uint8_t> Pixels;
    int W = 0, H = 0;
    std::string Error;
    EXPECT_FALSE(tarvik_spring::DecodeDDSFile(Dir / "missing.dds", Pixels, W, H, Error));
    EXPECT_EQ(Error, "failed to open DDS");
    // On Linux a folder can be opened for reading, so a successful open alone does not show that
    // the path is a file.
    EXPECT_FALSE(tarvik_spring::DecodeDDSFile(Dir.Path(), Pixels, W, H, Error));
    EXPECT_EQ(Error, "failed to open DDS");

    // A file with mip levels after the top one: only the top level is needed.
    tarvik_test::DDSWriterHeader Header;
    // Two levels with different colours: red for the 4 x 4 level, then blue. Reading the wrong
    // block would turn the pixel checked below blue.
    Header.MipCount = 2;
    tarvik_test::WriteFile(Dir / "two.dds", tarvik_test::WriteDDSBytes(Header, tarvik_test::DXT1Block(Red565, 0, 0) +
                                                                              tarvik_test::DXT1Block(Blue565, 0, 0)));
    ASSERT_TRUE(tarvik_spring::DecodeDDSFile(Dir / "two.dds", Pixels, W, H, Error)) << Error;
    EXPECT_EQ(DDSPixelAt(Pixels, 4, 3, 3), (Pixel{255, 0, 0, 255}));
}

TEST(dds, ImageMagickFilesDecodeLikeImageMagickReadsThem)
{
    tarvik_test::TempDir Dir;
    struct Case
    {
        const char* Compression;
        // Pasted into a shell command as it stands, so the quotes and the escaped brackets are
        // meant for the shell. A 64 x 32 gradient is stacked on a 64 x 32 solid colour, which
        // gives a 64 x 64 image.
        const char* Source; // ImageMagick's image operators
    } Cases[] = {
        {"dxt1", "-size 64x32 gradient:'#ff2000-#0040ff' \\( -size 64x32 xc:'#ff0000' \\) -append"},
        {"dxt5", "-size 64x32 gradient:'rgba(255,0,0,1)-rgba(0,0,255,0.1)' \\( -size 64x32 xc:'#00ff0080' \\) -append"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Compression);
        const std::string File = Dir / (std::string(C.Compression) + ".dds");
        const std::string Raw = Dir / (std::string(C.Compression) + ".raw");
        // The first convert writes the DDS file without further mip levels. The second reads it
        // back and saves plain 8-bit RGBA as the reference.
        std::string Command = std::string("convert ") + C.Source + " -define dds:compression=" + C.Compression +
                              " -define dds:mipmaps=0 '" + File + "' && convert '" + File + "' -depth 8 'rgba:" +
                              Raw + "'";
        // The shell runs the second command just when the first succeeds, so 0 means both did. The
        // test needs convert on the search path.
        ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
        const std::string Oracle = tarvik_test::ReadFile(Raw);
        // The raw file has no header, so a byte offset means the same pixel and channel in Oracle
        // as in Pixels.
        ASSERT_EQ(Oracle.size(), 64u * 64u * 4u);

        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        std::string Error;
        ASSERT_TRUE(tarvik_spring::DecodeDDSFile(File, Pixels, W, H, Error)) << Error;
        ASSERT_EQ(W, 64);
        ASSERT_EQ(H, 64);
        int PureBlocks = 0, Mismatches = 0;
        for (int BY = 0; BY < 16; ++BY)
            for (int BX = 0; BX < 16; ++BX) {
                // A block is pure when its 16 reference pixels are equal. Those must match
                // exactly, while other blocks may differ by 1 per channel, which leaves room for
                // another rounding of the blends.
                bool bPure = true;
                // Byte offset of the block's top left pixel: for BX = 2 and BY = 1 it is (4 * 64 +
                // 8) * 4 = 1056.
                const std::size_t First = (std::size_t(BY * 4) * 64 + BX * 4) * 4;
                for (int I = 0; I < 16 && bPure; ++I) {
                    const std::size_t At = (std::size_t(BY * 4 + I / 4) * 64 + BX * 4 + I % 4) * 4;
                    bPure = Oracle.compare(At, 4, Oracle, First, 4) == 0;
                }
                PureBlocks += bPure;
                const int Tolerance = bPure ? 0 : 1;
                for (int I = 0; I < 16; ++I) {
                    const std::size_t At = (std::size_t(BY * 4 + I / 4) * 64 + BX * 4 + I % 4) * 4;
                    // Oracle holds char, which may be signed. Without the step through uint8_t a
                    // stored 200 could read as -56 and count as a mismatch.
                    for (int Ch = 0; Ch < 4; ++Ch)
                        if (std::abs(int(Pixels[At + Ch]) - int(std::uint8_t(Oracle[At + Ch]))) > Tolerance)
                            ++Mismatches;
                }
            }
        // The solid half covers 8 rows of 16 blocks. The count shows that the exact comparison did
        // take place, and gradient blocks may add to it.
        EXPECT_GE(PureBlocks, 16 * 8); // the solid half
        EXPECT_EQ(Mismatches, 0);
    }
}
