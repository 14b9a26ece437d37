/*
 * Decodes an SMF map into a heightmap, an RGBA minimap, a tile-file list and tile indices, then
 * takes water and height hints from a text file near it. Load wraps LoadFile, which reads the
 * whole file at once, checks the header and decodes each section at the offset stored there. A bad
 * header or heightmap ends the load with false, while a bad minimap or tile table only leaves a
 * warning in LastError. ReadWaterHints runs last, since it needs SourcePath and may replace the
 * header's height range. The parsers in springmap_detail keep no state.
 */
#include "spring/springmap_loader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>

#include "spring/springmap_files.h"

namespace {

namespace fs = std::filesystem;

// The largest valid SMF (16384² squares with minimap and tiles) is about 0.6 GiB.
constexpr std::uint64_t kSmfMaxBytes = std::uint64_t(1) << 30;
// A hint file above 16 MiB is refused whole and then counts as not opened, so an oversized
// mapinfo.lua makes ReadWaterHints turn to the .smd.
constexpr std::uint64_t kHintMaxBytes = std::uint64_t(16) << 20;
// The fixed fields LoadFile reads end at byte 68, so the one size test against 84 covers all of
// them.
constexpr std::uint64_t kSmfHeaderBytes = 84;
constexpr std::uint64_t kMinimapBytes = 524288; // 256 × 256 DXT1 blocks
// Tied to kMinimapBytes: 1024 / 4 = 256 blocks a side, and 256 × 256 × 8 bytes = 524288. Raising
// the side alone would send the decode loop past the checked bytes.
constexpr int kMinimapSide = 1024;
// Compared with the count as unsigned, so a negative stored count becomes a huge one and is
// refused too.
constexpr std::uint32_t kMaxTileFiles = 1024;
constexpr int kMaxSquares = 16384;

// Built byte by byte, so the result is little-endian on any host and At needs no alignment. The
// caller must have checked that four bytes are there. Example: 00 20 00 00 gives 8192.
std::int32_t SmfReadInt32(const std::uint8_t* At)
{
    return static_cast<std::int32_t>(std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 |
                                     std::uint32_t(At[2]) << 16 | std::uint32_t(At[3]) << 24);
}

float SmfReadFloat(const std::uint8_t* At)
{
    // Any bit pattern passes, NaN and infinity included; LoadFile has to test the heights itself.
    const std::uint32_t Bits = static_cast<std::uint32_t>(SmfReadInt32(At));
    float Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

// Bytes left at Offset, 0 when it lies at or past the end.
std::uint64_t SmfBytesFrom(std::uint64_t Offset, std::uint64_t Size)
{
    // Callers compare the result with the bytes they need instead of adding to an offset, and the
    // test here keeps the unsigned subtraction from wrapping.
    return Offset < Size ? Size - Offset : 0;
}

bool SmfIsWordByte(char C)
{
    // Plain ASCII ranges do not depend on the locale and are defined for negative char values;
    // bytes above 127 count as word boundaries.
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

bool SmfIsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}

bool SmdIsNumberByte(char C)
{
    return (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.';
}

// Everything from the first "--" of each line to its end dropped, quoted or not.
std::string LuaWithoutComments(const std::string& Text)
{
    std::string Out;
    Out.reserve(Text.size());
    std::size_t Start = 0;
    for (;;) {
        std::size_t End = Text.find('\n', Start);
        const bool bLast = End == std::string::npos;
        if (bLast)
            End = Text.size();
        const std::string_view Line(Text.data() + Start, End - Start);
        // Without a "--" find returns npos, and substr then keeps the whole line.
        Out.append(Line.substr(0, Line.find("--")));
        if (bLast)
            return Out;
        Out.push_back('\n');
        Start = End + 1;
    }
}

// "water" as a word of its own, then optional white space and "=".
bool LuaAssignsWater(const std::string& Lower)
{
    for (std::size_t At = Lower.find("water"); At != std::string::npos; At = Lower.find("water", At + 1)) {
        // Rejects names that merely end in the word: in "voidwater = true" the byte before the
        // match is 'd'. A longer name such as "waterlevel = 3" fails further down, where 'l'
        // stands instead of "=".
        if (At > 0 && SmfIsWordByte(Lower[At - 1]))
            continue;
        std::size_t Next = At + 5;
        while (Next < Lower.size() && SmfIsSpace(Lower[Next]))
            ++Next;
        if (Next < Lower.size() && Lower[Next] == '=')
            return true;
    }
    return false;
}

// The text is empty both for an empty file and for a refused one, so only bOpened tells the caller
// which it was.
std::string ReadHintText(const fs::path& Path, bool& bOpened)
{
    std::vector<std::uint8_t> Bytes;
    bOpened = tarvik_spring::ReadMapFileBytes(Path.string(), kHintMaxBytes, true, Bytes);
    return std::string(Bytes.begin(), Bytes.end());
}

// The folder that holds the map's folder: for a map unpacked one folder deep, the archive root.
fs::path MapInfoFolder(const fs::path& MapPath)
{
    // Works on the path's text alone. "a/maps/x.smf" gives "a", "maps/x.smf" gives "." and a bare
    // "x.smf" gives "..".
    fs::path Folder = MapPath.parent_path();
    if (Folder.empty())
        return "..";
    const fs::path Name = Folder.filename();
    // The parent of "." or ".." cannot be had by cutting the last name off: that would turn ".."
    // into the current folder. A further ".." is appended instead.
    if (Name.empty() || Name == "." || Name == "..")
        return Folder / "..";
    fs::path Parent = Folder.parent_path();
    return Parent.empty() ? fs::path(".") : Parent;
}

} // namespace

namespace springmap_detail {

std::string LowerCopy(const std::string& Text)
{
    std::string Out = Text;
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

bool TryParseLuaBoolField(const std::string& Text, const std::string& Key, bool& Out)
{
    const std::string Lower = LowerCopy(Text);
    const std::string LowerKey = LowerCopy(Key);
    // An empty key matches everywhere and would not move the search forward, so the loop below
    // might not end.
    if (LowerKey.empty())
        return false;
    // The first "=" behind an occurrence serves every later occurrence before it.
    std::size_t Equals = 0;
    for (std::size_t At = Lower.find(LowerKey); At != std::string::npos;
         At = Lower.find(LowerKey, At + LowerKey.size())) {
        // Searching for "=" only once it lies behind the current occurrence keeps a text with many
        // keys and one distant "=" from being rescanned each time.
        if (Equals < At + LowerKey.size())
            Equals = Lower.find('=', At + LowerKey.size());
        if (Equals == std::string::npos)
            return false;
        // With "=" as the last character, Equals + 1 is the text's length, which substr accepts
        // and answers with an empty window.
        const std::string Window = Lower.substr(Equals + 1, 16);
        if (Window.find("true") != std::string::npos) {
            Out = true;
            return true;
        }
        if (Window.find("false") != std::string::npos) {
            Out = false;
            return true;
        }
    }
    return false;
}

// Only the first occurrence of Key is tried, and Out is untouched on false. Example: "MinHeight =
// -120.5;" yields the run "-120.5", the sign is taken off, 120.5 is parsed and Out becomes -120.5.
bool ParseSmdFloatField(const std::string& Text, const std::string& Key, float& Out)
{
    const std::string Lower = LowerCopy(Text);
    const std::string LowerKey = LowerCopy(Key);
    const std::size_t At = Lower.find(LowerKey);
    if (At == std::string::npos)
        return false;
    std::size_t Pos = Lower.find('=', At + LowerKey.size());
    if (Pos == std::string::npos)
        return false;
    ++Pos;
    while (Pos < Lower.size() && SmfIsSpace(Lower[Pos]))
        ++Pos;
    std::size_t End = Pos;
    while (End < Lower.size() && SmdIsNumberByte(Lower[End]))
        ++End;
    if (End == Pos)
        return false;
    // from_chars takes no "+" and reads the longest valid prefix on its own; a second sign
    // ("+-1", "--1") is no number.
    const char* First = Lower.data() + Pos;
    const char* Last = Lower.data() + End;
    bool bNegative = false;
    if (*First == '+' || *First == '-') {
        bNegative = *First == '-';
        ++First;
    }
    if (First == Last || *First == '+' || *First == '-')
        return false;
    float Value = 0.0f;
    const auto [Stop, Error] = std::from_chars(First, Last, Value, std::chars_format::fixed);
    // A value too large for a float is reported as an error and refused. Stopping before Last is
    // accepted: "12.5.3" gives 12.5.
    if (Error != std::errc() || Stop == First)
        return false;
    Out = bNegative ? -Value : Value;
    return true;
}

void DecodeDXT1Block(const std::uint8_t* Block, std::uint8_t Out[64])
{
    // Both end colours are little-endian 16-bit values with 5 red, 6 green and 5 blue bits.
    const unsigned C0 = unsigned(Block[0]) | unsigned(Block[1]) << 8;
    const unsigned C1 = unsigned(Block[2]) | unsigned(Block[3]) << 8;
    const std::uint32_t Indices = std::uint32_t(Block[4]) | std::uint32_t(Block[5]) << 8 |
                                  std::uint32_t(Block[6]) << 16 | std::uint32_t(Block[7]) << 24;
    std::uint8_t Palette[4][4];
    const auto Expand = [](unsigned C, std::uint8_t* To) {
        // Scaling by 255 / 31 maps 0 to 0 and 31 to 255 exactly; values between round down, so 16
        // gives 131.
        To[0] = static_cast<std::uint8_t>(((C >> 11) & 31) * 255 / 31);
        To[1] = static_cast<std::uint8_t>(((C >> 5) & 63) * 255 / 63);
        To[2] = static_cast<std::uint8_t>((C & 31) * 255 / 31);
        To[3] = 255;
    };
    Expand(C0, Palette[0]);
    Expand(C1, Palette[1]);
    // Always the four-colour palette: maps store no transparent terrain.
    for (int Channel = 0; Channel < 3; ++Channel) {
        // Mixed from the expanded 8-bit channels: ends of 255 and 0 give 170 here and 85 in the
        // next entry.
        Palette[2][Channel] = static_cast<std::uint8_t>((2 * Palette[0][Channel] + Palette[1][Channel]) / 3);
        Palette[3][Channel] = static_cast<std::uint8_t>((Palette[0][Channel] + 2 * Palette[1][Channel]) / 3);
    }
    Palette[2][3] = Palette[3][3] = 255;
    // Two bits per pixel, lowest first: a first index byte of 0xE4 gives the top row palette
    // entries 0, 1, 2, 3.
    for (int Pixel = 0; Pixel < 16; ++Pixel)
        std::memcpy(Out + Pixel * 4, Palette[(Indices >> (2 * Pixel)) & 3], 4);
}

} // namespace springmap_detail

void SpringMapLoader::Clear()
{
    bLoaded = false;
    bHasWaterPlane = false;
    SourcePath.clear();
    LastError.clear();
    HeightMap.clear();
    MinimapRGBA.clear();
    TileFiles.clear();
    TileIndices.clear();
}

void SpringMapLoader::SetHeightRange(float A, float B)
{
    // A and B are copies, so LoadFile can pass the two members themselves to have them swapped.
    MinHeight = A < B ? A : B;
    MaxHeight = A < B ? B : A;
}

bool SpringMapLoader::Load(const std::string& Path)
{
    // The heightmap of the largest map is half a GiB; a map that cannot be held counts as one
    // that cannot be opened.
    try {
        return LoadFile(Path);
    } catch (const std::bad_alloc&) {
        // Drops whatever was decoded before memory ran out. It must come before the message,
        // because Clear empties LastError.
        Clear();
        LastError = "Unable to open SMF map: " + Path;
        return false;
    }
}

bool SpringMapLoader::LoadFile(const std::string& Path)
{
    Clear();
    std::vector<std::uint8_t> File;
    if (!tarvik_spring::ReadMapFileBytes(Path, kSmfMaxBytes, true, File)) {
        LastError = "Unable to open SMF map: " + Path;
        return false;
    }
    const std::uint64_t Size = File.size();
    const std::uint8_t* Data = File.data();
    // The size test comes first, so memcmp and the field reads below stay inside the buffer.
    if (Size < kSmfHeaderBytes || std::memcmp(Data, "spring map file", 15) != 0) {
        LastError = "Unsupported map: expected classic Spring SMF header";
        return false;
    }

    const std::int32_t Version = SmfReadInt32(Data + 16);
    const std::int32_t Width = SmfReadInt32(Data + 24);
    const std::int32_t Depth = SmfReadInt32(Data + 28);
    const std::int32_t Square = SmfReadInt32(Data + 32);
    const std::int32_t Tile = SmfReadInt32(Data + 40);
    MinHeight = SmfReadFloat(Data + 44);
    MaxHeight = SmfReadFloat(Data + 48);
    const std::int32_t HeightOffset = SmfReadInt32(Data + 52);
    const std::int32_t TableOffset = SmfReadInt32(Data + 60);
    const std::int32_t MinimapOffset = SmfReadInt32(Data + 64);
    // A NaN passes every ordering test and a range wider than a float turns every height
    // derived from it infinite.
    const bool bHeightsFinite = std::isfinite(MinHeight) && std::isfinite(MaxHeight) &&
                                std::isfinite(MaxHeight - MinHeight);
    if ((Version != 1 && Version != 2) || Width < 1 || Width > kMaxSquares || Depth < 1 ||
        Depth > kMaxSquares || Square <= 0 || !bHeightsFinite) {
        LastError = "Unsupported or invalid SMF dimensions/version";
        return false;
    }
    if (MinHeight > MaxHeight)
        SetHeightRange(MinHeight, MaxHeight);
    MapSquaresX = Width;
    MapSquaresY = Depth;
    SquareSize = Square;
    TileSize = Tile <= 0 ? 1 : Tile;

    // Samples sit on the corners of squares, hence one more per side: 512 × 512 squares need 513 ×
    // 513 = 263169 samples, or 526338 bytes. The size is checked before the resize, so a short
    // file claiming huge dimensions allocates nothing here.
    const std::uint64_t Samples = std::uint64_t(Width + 1) * std::uint64_t(Depth + 1);
    if (HeightOffset < 0 || SmfBytesFrom(std::uint64_t(HeightOffset), Size) < 2 * Samples) {
        LastError = "Missing or truncated SMF heightmap";
        return false;
    }
    HeightMap.resize(static_cast<std::size_t>(Samples));
    const std::uint8_t* Heights = Data + HeightOffset;
    for (std::size_t Index = 0; Index < HeightMap.size(); ++Index)
        HeightMap[Index] = static_cast<std::uint16_t>(Heights[2 * Index] | Heights[2 * Index + 1] << 8);

    // An offset of zero or less means no minimap and leaves no warning.
    if (MinimapOffset > 0) {
        if (SmfBytesFrom(std::uint64_t(MinimapOffset), Size) < kMinimapBytes) {
            LastError = "SMF minimap is missing or not classic DXT1; terrain will use a fallback colour";
        } else {
            MinimapRGBA.assign(std::size_t(kMinimapSide) * kMinimapSide * 4, 0);
            const std::uint8_t* Block = Data + MinimapOffset;
            std::uint8_t Pixels[64];
            for (int BY = 0; BY < kMinimapSide / 4; ++BY) {
                // Block advances through both loops without being reset, as the blocks are stored
                // row by row.
                for (int BX = 0; BX < kMinimapSide / 4; ++BX, Block += 8) {
                    springmap_detail::DecodeDXT1Block(Block, Pixels);
                    // Each block row is 4 pixels, 16 bytes, copied to its place in the image. For
                    // BY 1, BX 2, Row 3 the target is (7 × 1024 + 8) × 4 = 28704.
                    for (int Row = 0; Row < 4; ++Row)
                        std::memcpy(&MinimapRGBA[((std::size_t(BY) * 4 + Row) * kMinimapSide + BX * 4) * 4],
                                    Pixels + Row * 16, 16);
                }
            }
        }
    }

    if (TableOffset > 0) {
        const std::uint64_t Table = std::uint64_t(TableOffset);
        const std::uint32_t Count = SmfBytesFrom(Table, Size) >= 8 ? static_cast<std::uint32_t>(SmfReadInt32(Data + Table)) : 0;
        // The size is tested again because a table too short to read has been given a Count of 0,
        // which would otherwise pass.
        if (SmfBytesFrom(Table, Size) < 8 || Count > kMaxTileFiles) {
            LastError = "Unsupported SMF tile-file table";
        } else {
            std::uint64_t Cursor = Table + 8;
            for (std::uint32_t Entry = 0; Entry < Count; ++Entry) {
                if (SmfBytesFrom(Cursor, Size) < 4) {
                    LastError = "Truncated SMF tile-file reference";
                    // Entries read so far are kept. Fewer than four bytes remain at Cursor, so the
                    // index test below fails as well and TileIndices stays empty.
                    break;
                }
                const std::int32_t Tiles = SmfReadInt32(Data + Cursor);
                const std::uint64_t NameStart = Cursor + 4;
                const std::uint64_t NameBytes = SmfBytesFrom(NameStart, Size);
                // A name without a terminator runs to the end of the file. Cursor then lands one
                // past the end, where SmfBytesFrom answers 0.
                const void* Nul = NameBytes ? std::memchr(Data + NameStart, 0, NameBytes) : nullptr;
                const std::uint64_t NameLength =
                    Nul ? std::uint64_t(static_cast<const std::uint8_t*>(Nul) - (Data + NameStart)) : NameBytes;
                TileFileReference Reference;
                Reference.Path.assign(reinterpret_cast<const char*>(Data + NameStart), NameLength);
                Reference.TileCount = Tiles < 0 ? 0u : static_cast<std::uint32_t>(Tiles);
                TileFiles.push_back(std::move(Reference));
                Cursor = NameStart + NameLength + 1;
            }
            // One index covers 4 × 4 squares, and a partial tile at the edge counts: 514 squares
            // need (514 + 3) / 4 = 129.
            const std::uint64_t TilesX = (std::uint64_t(Width) + 3) / 4;
            const std::uint64_t TilesY = (std::uint64_t(Depth) + 3) / 4;
            // Too few bytes leave TileIndices empty without a warning; the load still succeeds.
            if (SmfBytesFrom(Cursor, Size) >= 4 * TilesX * TilesY) {
                TileIndices.resize(static_cast<std::size_t>(TilesX * TilesY));
                const std::uint8_t* Index = Data + Cursor;
                for (std::uint32_t& Value : TileIndices) {
                    // A stored -1 becomes 4294967295, so users of the indices must check their
                    // range.
                    Value = static_cast<std::uint32_t>(SmfReadInt32(Index));
                    Index += 4;
                }
            }
        }
    }

    // Set only once the required sections are in, and before the hints, whose file paths are
    // derived from it.
    SourcePath = Path;
    ReadWaterHints();
    bLoaded = true;
    return true;
}

void SpringMapLoader::ReadWaterHints()
{
    using namespace springmap_detail;
    const fs::path MapPath(SourcePath);
    bool bOpened = false;
    const std::string MapInfo = ReadHintText(MapInfoFolder(MapPath) / "mapinfo.lua", bOpened);
    if (bOpened) {
        const std::string Text = LuaWithoutComments(MapInfo);
        bool bValue = false;
        // Only voidWater = true decides here; false or a missing key falls through to
        // hasWaterPlane, and then to a "water =" assignment.
        if (TryParseLuaBoolField(Text, "voidWater", bValue) && bValue)
            bHasWaterPlane = false;
        else if (TryParseLuaBoolField(Text, "hasWaterPlane", bValue))
            bHasWaterPlane = bValue;
        else
            bHasWaterPlane = LuaAssignsWater(LowerCopy(Text));
        // An opened mapinfo.lua settles the matter even if it says nothing of water, so the .smd
        // heights are then not read.
        return;
    }
    fs::path SmdPath = MapPath;
    SmdPath.replace_extension(".smd");
    const std::string Smd = ReadHintText(SmdPath, bOpened);
    if (!bOpened)
        return;
    bHasWaterPlane = LowerCopy(Smd).find("[water]") != std::string::npos;
    float Low = 0.0f;
    float High = 0.0f;
    // Both values must parse; a lone minheight leaves the header's range as it is.
    if (ParseSmdFloatField(Smd, "minheight", Low) && ParseSmdFloatField(Smd, "maxheight", High))
        SetHeightRange(Low, High);
}
