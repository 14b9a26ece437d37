// Crafted images that would lead SDL_image to allocate what no header declares: XCF files
// whose offsets, counts or lists point outside the file or at garbage, and SVG bytes outside
// an SVG file. Each is decoded in a child process under a 512 MB address-space
// limit, so a regression shows as a failure (or a crash) instead of passing on a machine
// with memory to spare. Valid XCF files, written here from the format's documented
// structure, still decode.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "decode_bytes.h"
#include "gfx/image_decode.h"
#include "image_bytes.h"
#include "peak_slack.h"
#include "temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVIK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVIK_TEST_SANITIZED 1
#endif
#endif

namespace {

using gfx_test::Big32;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

void PatchBig32(std::string& Bytes, std::size_t At, std::uint32_t Value)
{
    Bytes.replace(At, 4, Big32(Value));
}

// ---- XCF from its documented structure -------------------------------------------------
//
// Header ("gimp xcf file\0" or "gimp xcf vNNN\0", width, height, base type, from version 4
// the precision), the image's properties up to PROP_END, the layer offsets and the channel
// offsets (each list ending with 0; offsets are 64-bit from version 11), then per layer its
// sides, type, name and properties, its hierarchy offset and mask offset; a hierarchy holds
// sides, bytes per pixel and level offsets; a level sides and tile offsets; tiles cover the
// level in 64 x 64 blocks, uncompressed here (bytes per pixel, pixel by pixel).

struct XcfLayer
{
    std::uint32_t Width, Height;
    std::uint8_t R, G, B, A;
};

struct Xcf
{
    std::string Bytes;
    // Where the patchable fields of the first layer lie.
    std::size_t PropertiesEnd = 0;  // just after the image's PROP_END
    std::size_t LayerListAt = 0;    // the first layer offset
    std::size_t LayerAt = 0;        // the first layer
    std::size_t NameAt = 0;         // its name's length
    std::size_t HierarchyFieldAt = 0;
    std::size_t HierarchyAt = 0;    // its hierarchy
    std::size_t LevelAt = 0;        // its first level
    std::size_t TileListAt = 0;     // that level's first tile offset
};

std::string Property(std::uint32_t Id, const std::string& Payload)
{
    return Big32(Id) + Big32(static_cast<std::uint32_t>(Payload.size())) + Payload;
}

Xcf BuildXcf(int Version, std::uint32_t Width, std::uint32_t Height, const std::vector<XcfLayer>& Layers,
             bool WithChannel, bool WithColormap)
{
    const bool Wide = Version >= 11;
    const auto Offset = [Wide](std::uint64_t Value) {
        return Wide ? Big32(std::uint32_t(Value >> 32)) + Big32(std::uint32_t(Value)) : Big32(std::uint32_t(Value));
    };
    const std::size_t OffsetBytes = Wide ? 8 : 4;

    Xcf Out;
    std::string& B = Out.Bytes;
    if (Version == 0) {
        B = std::string("gimp xcf file", 14);
    } else {
        char Tag[16];
        std::snprintf(Tag, sizeof Tag, "gimp xcf v%03d", Version);
        B = std::string(Tag, 14);
    }
    B += Big32(Width) + Big32(Height) + Big32(0); // RGB
    if (Version >= 4)
        B += Big32(150); // 8-bit gamma precision
    if (WithColormap)
        B += Property(1, Big32(2) + std::string("\x10\x20\x30\x40\x50\x60", 6));
    B += Property(17, std::string(1, '\0')); // compression: none
    B += Property(19, Big32(0x42900000) + Big32(0x42900000)); // resolution, skipped by length
    B += Property(0, "");
    Out.PropertiesEnd = B.size();
    Out.LayerListAt = B.size();

    const std::size_t Channels = WithChannel ? 1 : 0;
    std::size_t At = B.size() + (Layers.size() + 1 + Channels + 1) * OffsetBytes;
    std::vector<std::string> Blocks;
    std::vector<std::size_t> Starts;
    for (std::size_t Index = 0; Index < Layers.size(); ++Index) {
        const XcfLayer& L = Layers[Index];
        std::string Block = Big32(L.Width) + Big32(L.Height) + Big32(1) + Big32(2) + std::string("L", 2);
        Block += Property(15, Big32(0) + Big32(0)); // offsets
        Block += Property(6, Big32(255));           // opacity
        Block += Property(8, Big32(1));             // visible
        Block += Property(0, "");
        const std::size_t HierarchyField = Block.size();
        const std::size_t Hierarchy = At + Block.size() + 2 * OffsetBytes;
        // Two levels, as GIMP writes its mipmaps; only the first is decoded.
        const std::size_t Level = Hierarchy + 12 + 3 * OffsetBytes;
        const std::uint32_t TilesX = (L.Width + 63) / 64, TilesY = (L.Height + 63) / 64;
        const std::size_t Tiles = std::size_t(TilesX) * TilesY;
        const std::size_t TileList = Level + 8;
        const std::size_t SecondLevel = TileList + (Tiles + 1) * OffsetBytes;
        const std::size_t FirstTile = SecondLevel + 8 + OffsetBytes;
        Block += Offset(Hierarchy) + Offset(0);
        Block += Big32(L.Width) + Big32(L.Height) + Big32(4) + Offset(Level) + Offset(SecondLevel) + Offset(0);
        Block += Big32(L.Width) + Big32(L.Height);
        std::string TileData;
        for (std::uint32_t TY = 0; TY < TilesY; ++TY) {
            for (std::uint32_t TX = 0; TX < TilesX; ++TX) {
                Block += Offset(FirstTile + TileData.size());
                const std::uint32_t W = std::min<std::uint32_t>(64, L.Width - TX * 64);
                const std::uint32_t H = std::min<std::uint32_t>(64, L.Height - TY * 64);
                for (std::uint32_t Pixel = 0; Pixel < W * H; ++Pixel)
                    TileData += {char(L.R), char(L.G), char(L.B), char(L.A)};
            }
        }
        Block += Offset(0);
        Block += Big32(std::max<std::uint32_t>(L.Width / 2, 1)) + Big32(std::max<std::uint32_t>(L.Height / 2, 1)) +
                 Offset(0);
        Block += TileData;
        if (Index == 0) {
            Out.LayerAt = At;
            Out.NameAt = At + 12;
            Out.HierarchyFieldAt = At + HierarchyField;
            Out.HierarchyAt = Hierarchy;
            Out.LevelAt = Level;
            Out.TileListAt = TileList;
        }
        Starts.push_back(At);
        At += Block.size();
        Blocks.push_back(Block);
    }
    if (WithChannel) {
        // An invisible selection-coloured channel; SDL_image reads its header only.
        std::string Block = Big32(Width) + Big32(Height) + Big32(3) + std::string("Ch", 3);
        Block += Property(6, Big32(128)) + Property(8, Big32(0)) + Property(16, std::string("\xff\0\0", 3));
        Block += Property(0, "");
        const std::size_t Hierarchy = At + Block.size() + OffsetBytes;
        Block += Offset(Hierarchy);
        Block += Big32(Width) + Big32(Height) + Big32(1) + Offset(0);
        Starts.push_back(At);
        At += Block.size();
        Blocks.push_back(Block);
    }
    for (std::size_t Index = 0; Index < Layers.size(); ++Index)
        B += Offset(Starts[Index]);
    B += Offset(0);
    if (WithChannel)
        B += Offset(Starts.back());
    B += Offset(0);
    for (const std::string& Block : Blocks)
        B += Block;
    return Out;
}

// ---- decoding in a child under an address-space limit ----------------------------------

struct ChildResult
{
    bool Exited = false; // ended normally, not by a signal
    bool Ok = false;
    std::string Error;
    int Width = 0, Height = 0;
    long GrowthKb = 0; // the child's peak resident size over its size before decoding
};

// Decodes in a forked child whose address space is capped at 512 MB; the child reports its
// outcome through a pipe. Sanitizer runtimes reserve terabytes of address space up front,
// so their builds decode without the cap (the error texts are still checked).
ChildResult DecodeInChild(const std::function<bool(std::vector<std::uint8_t>&, int&, int&, std::string*)>& Decode)
{
    ChildResult Result;
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return Result;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
#ifndef TARVIK_TEST_SANITIZED
        const rlimit Limit{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &Limit);
#endif
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        std::string Error;
        rusage Before{}, After{};
        ::getrusage(RUSAGE_SELF, &Before);
        const bool Ok = Decode(Pixels, Width, Height, &Error);
        ::getrusage(RUSAGE_SELF, &After);
        const std::string Report = std::string(Ok ? "1 " : "0 ") + std::to_string(Width) + " " +
                                   std::to_string(Height) + " " + std::to_string(After.ru_maxrss - Before.ru_maxrss) +
                                   " " + Error;
        if (::write(Pipe[1], Report.data(), Report.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Report;
    char Buffer[512];
    ssize_t Got;
    while ((Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0)
        Report.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    Result.Exited = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    int Used = 0, OkFlag = 0;
    if (std::sscanf(Report.c_str(), "%d %d %d %ld %n", &OkFlag, &Result.Width, &Result.Height, &Result.GrowthKb,
                    &Used) >= 4) {
        Result.Ok = OkFlag == 1;
        Result.Error = Report.substr(static_cast<std::size_t>(Used));
    }
    return Result;
}

ChildResult MemoryInChild(const std::string& Bytes)
{
    return DecodeInChild([&](std::vector<std::uint8_t>& Pixels, int& Width, int& Height, std::string* Error) {
        return LoadImageRGBAFromMemory(Bytes.data(), Bytes.size(), Pixels, Width, Height, Error);
    });
}

ChildResult FileInChild(const std::string& Path)
{
    return DecodeInChild([&](std::vector<std::uint8_t>& Pixels, int& Width, int& Height, std::string* Error) {
        return LoadImageRGBAFromFile(Path, Pixels, Width, Height, Error);
    });
}

// Bytes decoded from memory and from the file Path they are written to, each in a child.
std::vector<ChildResult> InChildBothWays(const std::string& Bytes, const std::string& Path)
{
    WriteFile(Path, Bytes);
    return {MemoryInChild(Bytes), FileInChild(Path)};
}

// ---- tests -----------------------------------------------------------------------------

TEST(decode, ValidXcfFilesStillDecode)
{
    struct Case
    {
        const char* What;
        Xcf File;
        int Width, Height;
    };
    const XcfLayer Red{70, 3, 200, 30, 40, 255}, Blue{70, 3, 10, 20, 220, 255};
    const Case Cases[] = {
        {"version 0, one layer", BuildXcf(0, 70, 3, {Red}, false, false), 70, 3},
        {"version 3, two layers, a channel and a colour map", BuildXcf(3, 70, 3, {Red, Blue}, true, true), 70, 3},
        {"version 11, 64-bit offsets", BuildXcf(11, 70, 3, {Red, Blue}, true, false), 70, 3},
        {"version 11, a layer of 2 x 2 tiles", BuildXcf(11, 100, 80, {{100, 80, 200, 30, 40, 255}}, false, false),
         100, 80},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        for (const ChildResult& R : InChildBothWays(C.File.Bytes, Dir / "image.xcf")) {
            ASSERT_TRUE(R.Exited);
            EXPECT_TRUE(R.Ok) << R.Error;
            EXPECT_EQ(R.Width, C.Width);
            EXPECT_EQ(R.Height, C.Height);
        }
        // The first layer lies on top and covers the canvas.
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        ASSERT_TRUE(LoadImageRGBAFromMemory(C.File.Bytes.data(), C.File.Bytes.size(), Pixels, Width, Height));
        const std::size_t Last = (std::size_t(Width) * std::size_t(Height) - 1) * 4;
        EXPECT_EQ(Pixels[Last], 200);
        EXPECT_EQ(Pixels[Last + 1], 30);
        EXPECT_EQ(Pixels[Last + 2], 40);
        EXPECT_EQ(Pixels[Last + 3], 255);
    }
}

TEST(decode, CraftedXcfIsRefusedBeforeSdlImageAllocates)
{
    const XcfLayer Red{70, 3, 200, 30, 40, 255};
    struct Case
    {
        const char* What;
        std::function<void(Xcf&)> Craft;
        const char* Error;
    };
    const Case Cases[] = {
        {"layer offset past the end",
         [](Xcf& F) { PatchBig32(F.Bytes, F.LayerListAt, std::uint32_t(F.Bytes.size() + 4096)); }, "image damaged"},
        {"tile offset past the end (a 4 GB tile)",
         [](Xcf& F) { PatchBig32(F.Bytes, F.TileListAt + 4, 0xFFFFFF00u); }, "image damaged"},
        {"hierarchy offset into the layer itself",
         [](Xcf& F) { PatchBig32(F.Bytes, F.HierarchyFieldAt, std::uint32_t(F.LayerAt)); }, "image damaged"},
        {"level offset into its own hierarchy",
         [](Xcf& F) { PatchBig32(F.Bytes, F.HierarchyAt + 12, std::uint32_t(F.HierarchyAt)); }, "image damaged"},
        {"huge level size",
         [](Xcf& F) {
             PatchBig32(F.Bytes, F.LevelAt, 0x7FFFFFFFu);
             PatchBig32(F.Bytes, F.LevelAt + 4, 0x7FFFFFFFu);
         },
         "image too large"},
        {"endless property list",
         [](Xcf& F) {
             F.Bytes.resize(F.PropertiesEnd - 8); // PROP_END gone, and all that followed
             for (int Index = 0; Index < 2000; ++Index)
                 F.Bytes += Property(21, std::string(4, 'p'));
         },
         "image damaged"},
        {"colour map of a billion colours",
         [](Xcf& F) {
             const std::string Head = F.Bytes.substr(0, 26);
             F.Bytes = Head + Property(1, Big32(1u << 30)) + F.Bytes.substr(26);
         },
         "image damaged"},
        {"layer name of 4 GB", [](Xcf& F) { PatchBig32(F.Bytes, F.NameAt, 0xFFFFFFF0u); }, "image damaged"},
        {"truncated inside the tile list", [](Xcf& F) { F.Bytes.resize(F.TileListAt + 2); }, "image damaged"},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Xcf File = BuildXcf(0, 70, 3, {Red}, false, false);
        C.Craft(File);
        for (const ChildResult& R : InChildBothWays(File.Bytes, Dir / "crafted.xcf")) {
            ASSERT_TRUE(R.Exited) << "the decoding child crashed";
            EXPECT_FALSE(R.Ok);
            EXPECT_EQ(R.Error, C.Error);
        }
    }
}

// SDL_image reads the colour of a one-character pixel from its table without checking that
// the character was defined (a 111-byte file found by fuzzing ended the process that way),
// copies colour keys of the declared length out of shorter lines, and allocates keys and
// rows of the declared sizes before reading them.
TEST(decode, XpmPixelsOfUndefinedColoursAreRefused)
{
    const auto Xpm = [](const std::string& Header, const std::vector<std::string>& Lines) {
        std::string Out = "/* XPM */\nstatic char *image[] = {\n\"" + Header + "\",\n";
        for (const std::string& Line : Lines)
            Out += "\"" + Line + "\",\n";
        return Out + "};\n";
    };
    struct Case
    {
        const char* What;
        std::string Bytes;
        bool Ok;
    };
    const Case Cases[] = {
        {"undefined character in the last row", Xpm("3 2 1 1", {"a c #C81E28", "aaa", "/*a"}), false},
        {"undefined character, two colours", Xpm("2 1 2 1", {"a c #C81E28", "b c None", "ax"}), false},
        {"every character defined", Xpm("3 2 2 1", {"a c #C81E28", "b c None", "aba", "bab"}), true},
        // Two characters per pixel are looked up with a check; SDL_image draws them black.
        {"undefined pair of characters", Xpm("2 1 1 2", {"aa c #C81E28", "aaxx"}), true},
        {"colour line shorter than its key", Xpm("3 1 1 210", {"0000 1 1"}), false},
        {"keys of a million characters", Xpm("1 1 1 1000000", {"a c red"}), false},
        {"a billion colours", Xpm("1 1 1000000000 1", {"a c red"}), false},
        // A row cut short ends the decoding before it is looked at.
        {"last row cut short", Xpm("3 2 1 1", {"a c #C81E28", "aaa"}) + "\"x", false},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        for (const ChildResult& R : InChildBothWays(C.Bytes, Dir / "image.xpm")) {
            ASSERT_TRUE(R.Exited) << "the decoding child crashed";
            EXPECT_EQ(R.Ok, C.Ok) << R.Error;
            if (!C.Ok && std::string(C.What) != "last row cut short") {
                EXPECT_EQ(R.Error, "image damaged");
            }
        }
    }
}

// ---- GIF codes --------------------------------------------------------------------------

// LZW codes of CodeSize + 1 bits growing as a GIF decoder grows them, packed least
// significant bit first into sub-blocks, with an end code when End.
class GifCodeWriter
{
public:
    explicit GifCodeWriter(int MinCodeSize) : Min(MinCodeSize) { Reset(); }
    void Reset()
    {
        Bits = Min + 1;
        Next = (1 << Min) + 2;
    }
    void Put(int Code)
    {
        for (int Index = 0; Index < Bits; ++Index, ++Used) {
            if (Used % 8 == 0)
                Packed.push_back('\0');
            Packed.back() = char(Packed.back() | (((Code >> Index) & 1) << (Used % 8)));
        }
    }
    // After each code but the first, a decoder adds one entry; it widens its codes when the
    // next entry needs one more bit.
    void Grow()
    {
        if (++Next >= (1 << Bits) && Bits < 12)
            ++Bits;
    }
    std::string Blocks(bool End)
    {
        if (End)
            Put((1 << Min) + 1);
        std::string Out;
        for (std::size_t At = 0; At < Packed.size(); At += 255) {
            const std::size_t Length = std::min<std::size_t>(255, Packed.size() - At);
            Out += char(Length);
            Out += Packed.substr(At, Length);
        }
        return Out + '\0';
    }
    int Bits = 0, Next = 0;

private:
    int Min;
    std::string Packed;
    std::uint64_t Used = 0;
};

// Standard LZW of colour indices below 1 << MinCodeSize, with a clear code whenever the
// table is full, as GIF writers do. The writer's codes widen with the decoder's table, which
// gets its entry for a string one code after the encoder.
std::string GifLzw(const std::vector<int>& Indices, int MinCodeSize)
{
    GifCodeWriter Writer(MinCodeSize);
    const int Clear = 1 << MinCodeSize;
    std::map<std::pair<int, int>, int> Table;
    int Next = Clear + 2;
    bool First = true;
    const auto Emit = [&](int Code) {
        Writer.Put(Code);
        if (!First)
            Writer.Grow();
        First = false;
    };
    Writer.Put(Clear);
    int Current = Indices[0];
    for (std::size_t At = 1; At < Indices.size(); ++At) {
        const auto Found = Table.find({Current, Indices[At]});
        if (Found != Table.end()) {
            Current = Found->second;
            continue;
        }
        Emit(Current);
        if (Next >= 4095) {
            Writer.Put(Clear);
            Writer.Reset();
            Table.clear();
            Next = Clear + 2;
            First = true;
        } else {
            Table[{Current, Indices[At]}] = Next++;
        }
        Current = Indices[At];
    }
    Emit(Current);
    return Writer.Blocks(true);
}

// A GIF89a of Width x Height with a global table of four colours and one frame of Data.
std::string GifWithFrame(int Width, int Height, const std::string& Data, int MinCodeSize)
{
    std::string Out = "GIF89a";
    for (const int Side : {Width, Height})
        Out += {char(Side & 0xFF), char(Side >> 8)};
    Out += std::string("\x81\x00\x00", 3);
    Out += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    Out += std::string(",\0\0\0\0", 5);
    for (const int Side : {Width, Height})
        Out += {char(Side & 0xFF), char(Side >> 8)};
    Out += '\0';
    Out += char(MinCodeSize);
    return Out + Data + ';';
}

// Codes that name entries the table does not hold yet build a chain that loops; SDL_image's
// decoder would follow it past its stack (a wild free, or worse). Such a frame is damaged,
// while well-formed streams of long runs (each code's chain as long as the table allows,
// and codes naming the entry being made) decode pixel for pixel.
TEST(decode, GifCodesThatLoopAreDamagedAndLongChainsDecode)
{
    GifCodeWriter Loop(3);
    // After the first code 12 (not yet in the table), 10 and 11 make 10 -> 12 and 11 -> 10,
    // and the next 12 makes 12 -> 11: every later 12 goes round for ever.
    Loop.Put(12);
    for (const int Code : {10, 11, 12}) {
        Loop.Put(Code);
        Loop.Grow();
    }
    for (int Index = 0; Index < 200; ++Index) {
        Loop.Put(12);
        Loop.Grow();
    }
    const std::string Looping = GifWithFrame(64, 64, Loop.Blocks(true), 3);
    // The loop made and the data ended: the decoder takes one more code from its buffer,
    // which may be any.
    GifCodeWriter Made(3);
    Made.Put(12);
    for (const int Code : {10, 11, 12}) {
        Made.Put(Code);
        Made.Grow();
    }
    const std::string MadeThenEnded = GifWithFrame(64, 64, Made.Blocks(false), 3);
    // A code naming an entry not made yet, then the end code: garbage, but no loop is ever
    // followed, so the picture decodes as the library draws it.
    GifCodeWriter Named(3);
    Named.Put(12);
    Named.Put(10);
    Named.Grow();
    const std::string NamedThenEnd = GifWithFrame(64, 64, Named.Blocks(true), 3);

    TempDir Dir;
    for (const auto& [Name, Bytes, Ok] : {std::tuple{"loop.gif", Looping, false},
                                          std::tuple{"made.gif", MadeThenEnded, false},
                                          std::tuple{"named.gif", NamedThenEnd, true}}) {
        SCOPED_TRACE(Name);
        for (const ChildResult& R : InChildBothWays(Bytes, Dir / Name)) {
            ASSERT_TRUE(R.Exited) << "the decoding child crashed";
            EXPECT_EQ(R.Ok, Ok) << R.Error;
            EXPECT_EQ(R.Error, Ok ? "" : "image damaged");
        }
    }

    struct Valid
    {
        const char* What;
        int Width, Height;
        std::function<int(int, int)> Index;
    };
    const Valid Cases[] = {
        {"one colour", 300, 200, [](int, int) { return 2; }},
        {"stripes", 256, 64, [](int X, int) { return (X / 7) % 4; }},
        {"noise, the table full and cleared", 256, 200, [](int X, int Y) { return (X * 7 + Y * 13 + X * Y / 3) % 4; }},
        {"one pixel", 1, 1, [](int, int) { return 1; }},
    };
    const std::uint8_t Palette[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const Valid& V : Cases) {
        SCOPED_TRACE(V.What);
        std::vector<int> Indices;
        for (int Y = 0; Y < V.Height; ++Y)
            for (int X = 0; X < V.Width; ++X)
                Indices.push_back(V.Index(X, Y));
        const std::string Bytes = GifWithFrame(V.Width, V.Height, GifLzw(Indices, 2), 2);
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        std::string Error;
        ASSERT_TRUE(LoadImageRGBAFromMemory(Bytes.data(), Bytes.size(), Pixels, Width, Height, &Error)) << Error;
        ASSERT_EQ(Width, V.Width);
        ASSERT_EQ(Height, V.Height);
        for (std::size_t At = 0; At < Indices.size(); ++At) {
            const std::uint8_t* Colour = Palette[Indices[At]];
            ASSERT_EQ(std::vector<std::uint8_t>(Pixels.begin() + At * 4, Pixels.begin() + At * 4 + 3),
                      std::vector<std::uint8_t>(Colour, Colour + 3))
                << "pixel " << At;
        }
    }
}

// SVG reaches no decoder but librsvg's, from a file named for it: SVG bytes in memory or
// in a file of another name are refused by their content before SDL_image sees them, in
// whatever disguise, so a few bytes claiming a huge picture cost nothing.
TEST(decode, SvgBytesOutsideAnSvgFileAreRefusedBeforeDecoding)
{
    const std::string Refused = "SVG images are decoded only from .svg and .svgz files";
    const std::string Rect = "<rect width=\"10\" height=\"10\" fill=\"red\"/>";
    const auto Svg = [&](const std::string& Attributes) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + Attributes + ">" + Rect + "</svg>";
    };
    // UTF-16 with its byte order mark; Big puts the high byte first.
    const auto Utf16 = [](const std::string& Text, bool Big) {
        std::string Out = Big ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
        for (const char Char : Text)
            Out += Big ? std::string(1, '\0') + Char : std::string(1, Char) + '\0';
        return Out;
    };
    // 103 bytes that ask SDL_image for a 16384 x 16384 picture.
    const std::string Huge = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16384\" height=\"16384\">"
                             "<rect width=\"1\" height=\"1\"/></svg>";
    ASSERT_EQ(Huge.size(), 103u);
    const std::string Small = Svg("width=\"10\" height=\"10\"");
    struct Case
    {
        const char* What;
        std::string Bytes;
    };
    const Case Cases[] = {
        {"16384 x 16384 in 103 bytes", Huge},
        {"small", Small},
        {"without a size", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
        {"sized by its drawing", Svg("")},
        {"30000 x 30000", Svg("width=\"30000\" height=\"30000\"")},
        {"huge viewBox", Svg("viewBox=\"0,0,10,1e6\"")},
        {"after an XML declaration", "<?xml version=\"1.0\"?>\n" + Huge},
        {"after white space", " \t\r\n\n" + Huge},
        {"after a UTF-8 byte order mark", "\xEF\xBB\xBF" + Huge},
        {"after a comment past SDL_image's 4095 bytes", "<!--" + std::string(5000, '-') + "-->" + Huge},
        {"UTF-16 little-endian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Huge, false)},
        {"UTF-16 big-endian", Utf16(Huge, true)},
        {"gzip (SVGZ)", tarvik_test::Gzip(Huge)},
        {"gzip after a long comment", tarvik_test::Gzip("<!--" + std::string(5000, ' ') + "-->" + Small)},
    };
    TempDir Dir;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        for (const ChildResult& R : InChildBothWays(C.Bytes, Dir / "picture.img")) {
            ASSERT_TRUE(R.Exited) << "the decoding child crashed";
            EXPECT_FALSE(R.Ok);
            EXPECT_EQ(R.Error, Refused);
            EXPECT_EQ(R.Width, 0);
            EXPECT_LT(R.GrowthKb, 64L * 1024 + tarvik_test::kSanitizedPeakSlackKb);
        }
    }

    // Named for it, the same bytes are drawn through librsvg within its cap.
    WriteFile(Dir / "picture.svg", Huge);
    const ChildResult Drawn = FileInChild(Dir / "picture.svg");
    ASSERT_TRUE(Drawn.Exited);
    EXPECT_TRUE(Drawn.Ok) << Drawn.Error;
    EXPECT_EQ(Drawn.Width, kMaxSvgSide);
    EXPECT_EQ(Drawn.Height, kMaxSvgSide);

    // SDL_image reads a PNM before it looks for SVG, so a comment that mentions an svg
    // element leaves the picture a PNM.
    const std::string Pnm = "P1\n# <svg width=\"16384\" height=\"16384\">\n2 1\n0 1\n";
    const ChildResult Raster = MemoryInChild(Pnm);
    ASSERT_TRUE(Raster.Exited);
    EXPECT_TRUE(Raster.Ok) << Raster.Error;
    EXPECT_EQ(Raster.Width, 2);
    EXPECT_EQ(Raster.Height, 1);
}

} // namespace

#undef TARVIK_TEST_SANITIZED
