/*
 * Builds Spring map test data as byte strings in memory, with thin wrappers that write them to
 * disk. BuildSmf and BuildSmt append little-endian fields and blocks through the Put helpers, and
 * BuildSmf patches its header offsets once the blocks' positions are known. The fuzz seeds pack
 * those strings, or archives from BuildMapArchive, into pairs of name and bytes. Archive writing
 * goes through libarchive and turns its errors into std::runtime_error, while reading names back
 * and running 7z show a failure in what they return.
 */
#include "spring_map_fixtures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include "services/tool_runner.h"

#include "temp_dir.h"

namespace spring_test {

namespace {

namespace fs = std::filesystem;

void PutInt32(std::string& Out, std::int32_t Value)
{
    // The unsigned copy makes the shifts plain bit moves for negative values too. The lowest byte
    // goes first, so -5 becomes FB FF FF FF.
    const auto Bits = static_cast<std::uint32_t>(Value);
    for (int Shift = 0; Shift < 32; Shift += 8)
        Out.push_back(static_cast<char>((Bits >> Shift) & 0xFF));
}

void PutFloat(std::string& Out, float Value)
{
    std::int32_t Bits;
    // Copies the bit pattern instead of converting the number, so fractions and NaN reach the
    // file; 100.0f is 0x42C80000 and is stored as 00 00 C8 42.
    std::memcpy(&Bits, &Value, sizeof Bits);
    PutInt32(Out, Bits);
}

void SetInt32(std::string& Out, std::size_t At, std::int32_t Value)
{
    std::string Bytes;
    PutInt32(Bytes, Value);
    // Replaces four bytes with four, so later positions do not move. At + 4 must lie within Out:
    // with fewer bytes left, replace would lengthen the string.
    Out.replace(At, 4, Bytes);
}

void PutBlock(std::string& Out, const DXT1Block& Block)
{
    Out.append(reinterpret_cast<const char*>(Block.data()), Block.size());
}

std::array<std::uint8_t, 4> Expand565(std::uint16_t C)
{
    // Scales to 0 to 255 and rounds down: a 5-bit 16 gives 16 * 255 / 31 = 131, while a full 31 or
    // 63 gives exactly 255.
    return {static_cast<std::uint8_t>(((C >> 11) & 31) * 255 / 31),
            static_cast<std::uint8_t>(((C >> 5) & 63) * 255 / 63), static_cast<std::uint8_t>((C & 31) * 255 / 31),
            255};
}

void WriteBytes(const std::string& Path, const std::string& Bytes)
{
    const fs::path Parent = fs::path(Path).parent_path();
    // A bare file name has an empty parent, which leaves no folder to create.
    if (!Parent.empty())
        fs::create_directories(Parent);
    tarvik_test::WriteFile(Path, Bytes);
}

} // namespace

DXT1Block SolidBlock(std::uint16_t Colour)
{
    // Index 0 picks c0 in both DXT1 modes, so the equal colours, which select the three-colour
    // mode, do not change the result.
    return TwoColourBlock(Colour, Colour, 0);
}

DXT1Block TwoColourBlock(std::uint16_t C0, std::uint16_t C1, std::uint32_t Indices)
{
    // Both colours and the index word are stored low byte first: a C0 of 0xF800 becomes 00 F8.
    return {static_cast<std::uint8_t>(C0 & 0xFF), static_cast<std::uint8_t>(C0 >> 8),
            static_cast<std::uint8_t>(C1 & 0xFF), static_cast<std::uint8_t>(C1 >> 8),
            static_cast<std::uint8_t>(Indices & 0xFF), static_cast<std::uint8_t>((Indices >> 8) & 0xFF),
            static_cast<std::uint8_t>((Indices >> 16) & 0xFF), static_cast<std::uint8_t>(Indices >> 24)};
}

std::array<std::uint8_t, 4> PaletteColour(std::uint16_t C0, std::uint16_t C1, int Entry)
{
    const auto A = Expand565(C0);
    const auto B = Expand565(C1);
    if (Entry == 0)
        return A;
    if (Entry == 1)
        return B;
    std::array<std::uint8_t, 4> Out{0, 0, 0, 255};
    // Mixes the expanded bytes and rounds down: channel values 255 and 0 give 170 for entry 2 and
    // 85 for entry 3. The order of C0 and C1 is not looked at, and an Entry outside 0 to 2 is
    // mixed like 3.
    for (int Channel = 0; Channel < 3; ++Channel)
        Out[Channel] = static_cast<std::uint8_t>(Entry == 2 ? (2 * A[Channel] + B[Channel]) / 3
                                                            : (A[Channel] + 2 * B[Channel]) / 3);
    return Out;
}

std::string BuildSmf(const SmfMap& Map, SmfLayout* LayoutOut)
{
    SmfLayout Layout;
    // A longer magic is cut and a shorter one filled up, so the number fields start at byte 16. A
    // magic of 16 or more characters leaves no NUL behind it.
    std::string Out(Map.Magic.substr(0, 16));
    Out.resize(16, '\0');
    PutInt32(Out, Map.Version);
    PutInt32(Out, Map.MapId);
    PutInt32(Out, Map.SquaresX);
    PutInt32(Out, Map.SquaresY);
    PutInt32(Out, Map.SquareSize);
    PutInt32(Out, Map.TexelsPerSquare);
    PutInt32(Out, Map.TileSize);
    PutFloat(Out, Map.MinHeight);
    PutFloat(Out, Map.MaxHeight);
    Out.resize(84, '\0'); // offsets filled in below; bytes 68 to 83 stay zero

    // Heights sit on the corners of squares, one more than the squares along each axis: 8 by 8
    // squares take 81 samples. The clamp keeps a negative map size from becoming a huge unsigned
    // count.
    const std::size_t Samples = std::size_t(std::max(Map.SquaresX + 1, 0)) * std::size_t(std::max(Map.SquaresY + 1, 0));
    // A tile spans 4 by 4 squares and a partly covered one counts whole: 9 squares give (9 + 3) /
    // 4 = 3 tiles.
    const std::size_t Tiles =
        std::size_t(std::max((Map.SquaresX + 3) / 4, 0)) * std::size_t(std::max((Map.SquaresY + 3) / 4, 0));
    // A block listed twice is written twice, and the layout keeps the later position.
    for (SmfBlock Block : Map.Order) {
        switch (Block) {
        case SmfBlock::Heightmap:
            Layout.Heightmap = Out.size();
            for (std::size_t Index = 0; Index < (Map.Heights.empty() ? Samples : Map.Heights.size()); ++Index) {
                // The cast to 16 bits wraps the ramp: sample 676 is 65,572 and is stored as 36.
                const std::uint16_t Value =
                    Map.Heights.empty() ? static_cast<std::uint16_t>(Index * 97) : Map.Heights[Index];
                Out.push_back(static_cast<char>(Value & 0xFF));
                Out.push_back(static_cast<char>(Value >> 8));
            }
            break;
        case SmfBlock::TileTable:
            Layout.TileTable = Out.size();
            PutInt32(Out, static_cast<std::int32_t>(Map.TileFiles.size()));
            // The table's second word stays 0, whatever the tile counts of the entries add up to.
            PutInt32(Out, 0);
            for (const SmfTileFile& File : Map.TileFiles) {
                PutInt32(Out, File.TileCount);
                Out += File.Name;
                // Without the NUL the name runs straight into the next bytes, such as the next
                // entry's count or the first tile index.
                if (File.bTerminated)
                    Out.push_back('\0');
            }
            if (Map.bWriteTileIndices) {
                Layout.TileIndices = Out.size();
                for (std::size_t Index = 0; Index < (Map.TileIndices.empty() ? Tiles : Map.TileIndices.size()); ++Index)
                    PutInt32(Out, static_cast<std::int32_t>(Map.TileIndices.empty() ? Index : Map.TileIndices[Index]));
            }
            break;
        case SmfBlock::Minimap:
            Layout.Minimap = Out.size();
            if (Map.Minimap.empty()) {
                // 256 by 256 blocks cover 1024 by 1024 pixels; no smaller mip levels follow.
                for (int Index = 0; Index < 256 * 256; ++Index)
                    PutBlock(Out, Map.MinimapBlock);
            } else {
                Out.append(reinterpret_cast<const char*>(Map.Minimap.data()), Map.Minimap.size());
            }
            break;
        }
    }
    // The 16 magic bytes, seven integers and two floats end at byte 52, where the offsets start.
    // The word at 56 is not set and stays zero.
    SetInt32(Out, 52, Map.HeightmapOffset.value_or(static_cast<std::int32_t>(Layout.Heightmap)));
    SetInt32(Out, 60, Map.TileTableOffset.value_or(static_cast<std::int32_t>(Layout.TileTable)));
    SetInt32(Out, 64, Map.MinimapOffset.value_or(static_cast<std::int32_t>(Layout.Minimap)));
    // Only the stored count changes, not the entries, so a table can announce more files than it
    // holds. Without a written table the offset is 0, and patching there would overwrite the
    // magic.
    if (Map.TileFileCount && Layout.TileTable != 0)
        SetInt32(Out, Layout.TileTable, *Map.TileFileCount);
    // The min keeps the subtraction from wrapping when CutBytes exceeds the file. Cutting comes
    // after the patches, which need the header at full length, and TotalBytes comes last, so it
    // decides the final length.
    Out.resize(Out.size() - std::min(Map.CutBytes, Out.size()));
    if (Map.TotalBytes)
        Out.resize(*Map.TotalBytes, '\0');
    // The block positions are those from before any cut, so they can lie past Size.
    Layout.Size = Out.size();
    if (LayoutOut)
        *LayoutOut = Layout;
    return Out;
}

SmfLayout WriteSmf(const std::string& Path, const SmfMap& Map)
{
    SmfLayout Layout;
    WriteBytes(Path, BuildSmf(Map, &Layout));
    return Layout;
}

std::array<DXT1Block, 64> SolidTile(std::uint16_t Colour)
{
    std::array<DXT1Block, 64> Tile;
    Tile.fill(SolidBlock(Colour));
    return Tile;
}

std::string BuildSmt(const SmtFile& File)
{
    std::string Out(File.Magic.substr(0, 16));
    Out.resize(16, '\0');
    PutInt32(Out, File.Version);
    PutInt32(Out, File.TileCountField.value_or(static_cast<std::int32_t>(File.Tiles.size())));
    PutInt32(Out, File.TileSize);
    PutInt32(Out, File.Compression);
    for (const auto& Tile : File.Tiles) {
        for (const DXT1Block& Block : Tile)
            PutBlock(Out, Block);
        // The 512 bytes are the 64 blocks of the 32 by 32 image. The other 168 are the room of its
        // 16, 8 and 4 pixel mip levels: 128 + 32 + 8.
        Out.append(680 - 512, '\0');
    }
    // Only shortens. A larger TotalBytes is left to WriteSmt, so a huge size is never allocated in
    // memory, and the returned string is then shorter than TotalBytes.
    if (File.TotalBytes && *File.TotalBytes < Out.size())
        Out.resize(static_cast<std::size_t>(*File.TotalBytes));
    return Out;
}

void WriteSmt(const std::string& Path, const SmtFile& File)
{
    WriteBytes(Path, BuildSmt(File));
    // Extends the file without writing the added bytes, which read as zeros. When TotalBytes is
    // below the built length, BuildSmt has already cut the data and the size does not change here.
    if (File.TotalBytes && ::truncate(Path.c_str(), static_cast<off_t>(*File.TotalBytes)) != 0)
        throw std::runtime_error("cannot size " + Path);
}

std::string MapInfoPathFor(const std::string& MapPath)
{
    // Goes up twice, past the file and its folder: /m/maps/a.smf gives /m/mapinfo.lua.
    return (fs::path(MapPath).parent_path().parent_path() / "mapinfo.lua").string();
}

std::string SmdPathFor(const std::string& MapPath)
{
    // Only the last extension is replaced, so a.b.smf gives a.b.smd.
    return fs::path(MapPath).replace_extension(".smd").string();
}

void WriteMapInfo(const std::string& MapPath, const std::string& Text)
{
    WriteBytes(MapInfoPathFor(MapPath), Text);
}

void WriteSmd(const std::string& MapPath, const std::string& Text)
{
    WriteBytes(SmdPathFor(MapPath), Text);
}

std::string PackSmfMapFuzzInput(const std::string& Smf, int HintKind, const std::string& Hint, const std::string& Smt)
{
    // The SMT bytes need no length because they run to the end of the input. With an empty hint
    // they start at 1 + 4 + Smf.size() + 4.
    std::string Out(1, static_cast<char>(HintKind));
    PutInt32(Out, static_cast<std::int32_t>(Smf.size()));
    Out += Smf;
    PutInt32(Out, static_cast<std::int32_t>(Hint.size()));
    Out += Hint;
    Out += Smt;
    return Out;
}

std::vector<std::pair<std::string, std::string>> SmfMapFuzzSeeds()
{
    SmtFile Tiles;
    for (int Tile = 0; Tile < 4; ++Tile) {
        std::array<DXT1Block, 64> Blocks;
        // Colours and indices differ by tile and block, so a mix-up shows in the pixels. 0xE4
        // selects entries 0, 1, 2, 3 along a row; the XOR with a number below 64 touches only the
        // first three pixels.
        for (int Block = 0; Block < 64; ++Block)
            Blocks[Block] = TwoColourBlock(RGB565(Tile * 8, Block, 31 - Tile), RGB565(31, 63 - Block, Tile),
                                           0xE4E4E4E4u ^ std::uint32_t(Block));
        Tiles.Tiles.push_back(Blocks);
    }
    const std::string Smt = BuildSmt(Tiles);
    SmfMap Plain;
    // 6 is not a multiple of 4, so the tile map rounds up to 2 by 2, which the four indices fill
    // in a shuffled order.
    Plain.SquaresX = 6;
    Plain.SquaresY = 6;
    Plain.TileFiles = {{4, "tiles.smt"}};
    Plain.TileIndices = {3, 1, 0, 2};
    Plain.Order = {SmfBlock::Heightmap, SmfBlock::TileTable};

    SmfMap Minimap = Plain;
    Minimap.SquaresX = 8;
    Minimap.SquaresY = 4;
    // Emptied so that the copy from Plain does not carry over: 8 by 4 squares have two tiles, and
    // the writer then numbers them 0 and 1.
    Minimap.TileIndices = {};
    Minimap.Order = {SmfBlock::Heightmap, SmfBlock::TileTable, SmfBlock::Minimap};
    Minimap.MinimapBlock = TwoColourBlock(RGB565(16, 32, 16), RGB565(31, 63, 31), 0x1B1B1B1Bu);

    SmfMap Backslash = Plain;
    // One input joins a minimum above the maximum, a backslash, a parent path, an absolute path
    // and a negative tile count.
    Backslash.MinHeight = 200.0f;
    Backslash.MaxHeight = -20.0f;
    Backslash.TileFiles = {{2, "maps\\tiles.smt"}, {-5, "../x.smt"}, {2, "/abs/tiles.smt"}};

    SmfMap CutEntry = Plain;
    CutEntry.TileFiles = {{4, "tiles.smt"}, {9, "tail", false}};
    // Claims three entries where two exist. With no index map after them, the file ends inside the
    // unterminated name "tail".
    CutEntry.TileFileCount = 3;
    CutEntry.bWriteTileIndices = false;

    SmfMap Short = Plain;
    Short.Order = {SmfBlock::Heightmap};
    // The heightmap is 7 by 7 samples, 98 bytes. Dropping 3 leaves 47 whole samples and one odd
    // byte.
    Short.CutBytes = 3;

    // A NaN minimum height passes the minimum-above-maximum test.
    SmfMap NanHeight = Plain;
    NanHeight.MinHeight = std::nanf("");

    // A height range near a float's limit, whose samples alternate between its ends.
    SmfMap Tall = Plain;
    // The ends are 3.0e38 apart, still below the float limit of about 3.4e38, so their difference
    // stays finite.
    Tall.MinHeight = -1.5e38f;
    Tall.MaxHeight = 1.5e38f;
    for (int Sample = 0; Sample < 7 * 7; ++Sample)
        Tall.Heights.push_back(Sample % 2 ? 65535 : 0);

    // The first -- is inside a quoted name and the second starts a Lua comment, so stripping
    // comments has to respect strings.
    const std::string MapInfo = "local mapinfo = {\n  name = \"a--b\",\n  voidWater = false, -- comment\n"
                                "  hasWaterPlane = true,\n  water = { damage = 0 },\n}\nreturn mapinfo\n";
    const std::string Smd = "[MAP]\n{\n  MinHeight = 300.5;\n  MaxHeight = -50;\n}\n[WATER]\n{\n}\n";
    // The short heightmap seed also cuts its SMT to 100 bytes: the 32-byte header and the first 68
    // bytes of a tile.
    return {
        {"plain.bin", PackSmfMapFuzzInput(BuildSmf(Plain), 0, "", Smt)},
        {"mapinfo.bin", PackSmfMapFuzzInput(BuildSmf(Plain), 1, MapInfo, Smt)},
        {"smd.bin", PackSmfMapFuzzInput(BuildSmf(Plain), 2, Smd, Smt)},
        {"minimap.bin", PackSmfMapFuzzInput(BuildSmf(Minimap), 0, "", Smt)},
        {"names.bin", PackSmfMapFuzzInput(BuildSmf(Backslash), 1, "voidWater = true\n", Smt)},
        {"cut_entry.bin", PackSmfMapFuzzInput(BuildSmf(CutEntry), 2, "minheight = 1e3", Smt)},
        {"short_heightmap.bin", PackSmfMapFuzzInput(BuildSmf(Short), 0, "", Smt.substr(0, 100))},
        {"nan_min_height.bin", PackSmfMapFuzzInput(BuildSmf(NanHeight), 0, "", Smt)},
        {"tall_height_range.bin", PackSmfMapFuzzInput(BuildSmf(Tall), 0, "", Smt)},
    };
}



// --- Map archives ----------------------------------------------------------------------------

namespace {

// Frees the writer at the end of its scope, also when a check throws. It must not be copied, since
// both copies would free the same handle.
struct MapArchiveWriterCloser
{
    archive* Handle = nullptr;
    ~MapArchiveWriterCloser()
    {
        if (Handle != nullptr)
            archive_write_free(Handle);
    }
};

void CheckMapArchiveCall(archive* Handle, int Result, const char* What)
{
    // libarchive's codes fall as the trouble grows, so warnings pass and only ARCHIVE_FAILED and
    // ARCHIVE_FATAL throw.
    if (Result < ARCHIVE_WARN) {
        const char* Text = archive_error_string(Handle);
        throw std::runtime_error(std::string("map archive writer: ") + What + ": " + (Text ? Text : "?"));
    }
}

} // namespace

std::string BuildMapArchive(MapArchiveFormat Format, const std::vector<MapArchiveEntry>& Entries)
{
    MapArchiveWriterCloser Writer{archive_write_new()};
    archive* A = Writer.Handle;
    switch (Format) {
    case MapArchiveFormat::SevenZip:
        CheckMapArchiveCall(A, archive_write_set_format_7zip(A), "7zip");
        break;
    case MapArchiveFormat::Zip:
        CheckMapArchiveCall(A, archive_write_set_format_zip(A), "zip");
        break;
    case MapArchiveFormat::TarGz:
        CheckMapArchiveCall(A, archive_write_set_format_pax_restricted(A), "tar");
        CheckMapArchiveCall(A, archive_write_add_filter_gzip(A), "gzip");
        break;
    case MapArchiveFormat::Tar:
        CheckMapArchiveCall(A, archive_write_set_format_pax_restricted(A), "tar");
        break;
    }
    // Generous: the 7-Zip writer needs room for its whole output.
    std::string Buffer(64u << 20, '\0');
    std::size_t Used = 0;
    // Allows 1 MiB for the archive as a whole and 4096 bytes an entry for headers and padding. The
    // buffer grows only when this sum exceeds its 64 MiB.
    std::size_t Needed = 1u << 20;
    for (const MapArchiveEntry& Item : Entries)
        Needed += Item.Data.size() + Item.Name.size() + 4096;
    if (Needed > Buffer.size())
        Buffer.resize(Needed);
    // libarchive keeps the pointers to the buffer and to Used until the close, so Buffer must not
    // be resized before then.
    CheckMapArchiveCall(A, archive_write_open_memory(A, Buffer.data(), Buffer.size(), &Used), "open");
    for (const MapArchiveEntry& Item : Entries) {
        archive_entry* Entry = archive_entry_new();
        archive_entry_set_pathname(Entry, Item.Name.c_str());
        // A fixed time instead of the current one keeps the archive's bytes equal from run to run.
        archive_entry_set_mtime(Entry, 1700000000, 0);
        switch (Item.Kind) {
        case MapArchiveEntryKind::File:
            archive_entry_set_filetype(Entry, AE_IFREG);
            archive_entry_set_perm(Entry, 0644);
            // The tar header holds the size and comes before the data, so it has to be set here.
            archive_entry_set_size(Entry, static_cast<la_int64_t>(Item.Data.size()));
            break;
        case MapArchiveEntryKind::Directory:
            archive_entry_set_filetype(Entry, AE_IFDIR);
            archive_entry_set_perm(Entry, 0755);
            break;
        case MapArchiveEntryKind::SymbolicLink:
            archive_entry_set_filetype(Entry, AE_IFLNK);
            archive_entry_set_perm(Entry, 0777);
            archive_entry_set_symlink(Entry, Item.Target.c_str());
            break;
        case MapArchiveEntryKind::HardLink:
            // The link target, not the file type, makes this a hard link; no data is written for
            // it.
            archive_entry_set_filetype(Entry, AE_IFREG);
            archive_entry_set_perm(Entry, 0644);
            archive_entry_set_hardlink(Entry, Item.Target.c_str());
            break;
        }
        const int Result = archive_write_header(A, Entry);
        // The entry is freed before the result is checked, because the check can throw.
        archive_entry_free(Entry);
        CheckMapArchiveCall(A, Result, Item.Name.c_str());
        // A negative return is passed on as ARCHIVE_FATAL, so that even a warning code throws
        // here.
        if (Item.Kind == MapArchiveEntryKind::File && !Item.Data.empty())
            if (archive_write_data(A, Item.Data.data(), Item.Data.size()) < 0)
                CheckMapArchiveCall(A, ARCHIVE_FATAL, Item.Name.c_str());
    }
    // Zip and 7-Zip write their directory at the end, so Used is final only after the close.
    // Closing explicitly also lets a failure throw, where the closer's free would drop it.
    CheckMapArchiveCall(A, archive_write_close(A), "close");
    Buffer.resize(Used);
    return Buffer;
}

void WriteMapArchive(const std::string& Path, MapArchiveFormat Format, const std::vector<MapArchiveEntry>& Entries)
{
    WriteBytes(Path, BuildMapArchive(Format, Entries));
}

std::vector<std::string> MapArchiveEntryNames(const std::string& Path)
{
    std::vector<std::string> Names;
    archive* A = archive_read_new();
    archive_read_support_filter_all(A);
    archive_read_support_format_all(A);
    // A file that cannot be opened gives an empty list, and a header result other than ARCHIVE_OK
    // ends the list early. Neither is reported as an error.
    if (archive_read_open_filename(A, Path.c_str(), 10240) == ARCHIVE_OK) {
        archive_entry* Entry = nullptr;
        while (archive_read_next_header(A, &Entry) == ARCHIVE_OK) {
            const char* Name = archive_entry_pathname(Entry);
            // A name libarchive cannot give is kept as an empty string, so the list still has one
            // item per entry read.
            Names.emplace_back(Name ? Name : "");
            archive_read_data_skip(A);
        }
    }
    archive_read_free(A);
    return Names;
}

bool PackMapArchiveWith7z(const std::string& ArchivePath, const std::string& SourceDir,
                          const std::vector<std::string>& Names, std::string* Output)
{
    // 7z stores a named file or folder under its last component, whatever folder leads to it.
    std::vector<std::string> Args = {"7z", "a", "-t7z", "-y", "-bd", ArchivePath};
    for (const std::string& Name : Names)
        Args.push_back(SourceDir + "/" + Name);
    std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand(Args, Cancel);
    // Filled on success as well as on failure.
    if (Output != nullptr)
        *Output = Result.Output;
    return Result.ExitCode == 0;
}

std::vector<MapArchiveEntry> SmallMapArchiveEntries(const std::string& Stem, bool bHasWaterPlane)
{
    SmtFile Tiles;
    // The default map of 8 by 8 squares has 2 by 2 tiles, and its default indices 0 to 3 use each
    // of these four colours once.
    Tiles.Tiles = {SolidTile(RGB565(0, 63, 0)), SolidTile(RGB565(0, 0, 31)), SolidTile(RGB565(31, 0, 0)),
                   SolidTile(RGB565(31, 63, 0))};
    SmfMap Map;
    Map.TileFiles = {{4, Stem + ".smt"}};
    return {
        {"maps/" + Stem + ".smf", BuildSmf(Map)},
        {"maps/" + Stem + ".smt", BuildSmt(Tiles)},
        {"mapinfo.lua", std::string("local mapinfo = {\n  hasWaterPlane = ") + (bHasWaterPlane ? "true" : "false") +
                            ",\n}\nreturn mapinfo\n"},
    };
}

std::vector<std::pair<std::string, std::string>> MapArchiveFuzzSeeds()
{
    // Small stand-ins for the map files: extraction does not read what it writes.
    const std::vector<MapArchiveEntry> Map = {
        {"maps/seed.smf", std::string(200, 'm')},
        {"maps/seed.smt", std::string(300, 't')},
        {"maps/textures/detail.dds", std::string(300, 'd')},
        {"mapinfo.lua", "local mapinfo = {\n  hasWaterPlane = true,\n}\nreturn mapinfo\n"},
    };
    // Covers an absolute path, parent steps at the start and in the middle, both link kinds and a
    // name in capitals. maps/sub/../name.smf reduces to maps/name.smf, which the hard link names
    // as its target.
    std::vector<MapArchiveEntry> Hostile = {
        {"/abs.smf", "abs", MapArchiveEntryKind::File, ""},
        {"../x.smf", "up", MapArchiveEntryKind::File, ""},
        {"maps/sub/../name.smf", "name", MapArchiveEntryKind::File, ""},
        {"maps", "", MapArchiveEntryKind::Directory, ""},
        {"maps/link.smf", "", MapArchiveEntryKind::SymbolicLink, "../../outside.smf"},
        {"maps/hard.smf", "", MapArchiveEntryKind::HardLink, "maps/name.smf"},
        {"MAPINFO.LUA", "return {}", MapArchiveEntryKind::File, ""},
    };
    return {
        {"map.sd7", BuildMapArchive(MapArchiveFormat::SevenZip, Map)},
        {"map.sdz", BuildMapArchive(MapArchiveFormat::Zip, Map)},
        {"map.tar", BuildMapArchive(MapArchiveFormat::Tar, Map)},
        {"hostile.tar", BuildMapArchive(MapArchiveFormat::Tar, Hostile)},
        {"hostile.sdz", BuildMapArchive(MapArchiveFormat::Zip, Hostile)},
    };
}

} // namespace spring_test
