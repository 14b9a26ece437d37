// Faction and rank icons with a headless GL context: the faction picture's sources in order
// (game folders, archives with their scores and size bound, the generated emblem), the
// matte and the emblem pixel for pixel, the badge and the fitted drawing, the textures'
// lifetime; the rank pictures' shared key, text fallback, edge bleeding and the tooltip.
// Uploaded textures are read back with glGetTexImage.
#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "lobbyview_fixture.h"
#include "png_file.h"
#include "spring/springlobbywindow_view_icons.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
namespace fs = std::filesystem;
using Icon = SpringLobbyView::FactionIcon;
using tarvik_test::RGBA8;

// A solid picture as PNG bytes; one with opaque corners is all background to the matte.
std::vector<std::uint8_t> IconsTestPng(RGBA8 Colour, int W = 4, int H = 4)
{
    // The picture goes through a real PNG file and back as bytes. In is declared after Dir, so the
    // stream is closed before Dir is destroyed. The check is an EXPECT because gtest's ASSERT
    // macros do not compile in a function that returns a value.
    tarvik_test::TempDir Dir{"tarvik-icons-png"};
    const std::string Path = Dir / "p.png";
    EXPECT_TRUE(tarvik_test::WritePng(Path, std::vector<RGBA8>(W * H, Colour), W, H));
    std::ifstream In(Path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// Makes the parent folders first, since an ofstream does not create them. The stream is a
// temporary, flushed and closed at the end of its statement, so a caller can read the file as soon
// as this returns.
void IconsTestWriteFile(const fs::path& Path, const std::vector<std::uint8_t>& Bytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

// One file to pack. The order of a vector of these is the order in the archive, which the archive
// cases vary on purpose.
struct IconsTestEntry
{
    std::string Name;
    std::vector<std::uint8_t> Bytes;
};

// A zip (.sdz) or 7z (.sd7) archive of the entries in order.
void IconsTestArchive(const fs::path& Path, const std::vector<IconsTestEntry>& Entries)
{
    // The extension alone picks the format: ".sd7" gives 7z, anything else zip. A failed ASSERT in
    // here leaves this helper but not the calling test, which then goes on with an incomplete
    // archive and fails at its own checks.
    struct archive* Writer = archive_write_new();
    if (Path.extension() == ".sd7")
        archive_write_set_format_7zip(Writer);
    else
        archive_write_set_format_zip(Writer);
    ASSERT_EQ(archive_write_open_filename(Writer, Path.c_str()), ARCHIVE_OK);
    for (const IconsTestEntry& E : Entries) {
        struct archive_entry* Entry = archive_entry_new();
        archive_entry_set_pathname(Entry, E.Name.c_str());
        archive_entry_set_filetype(Entry, AE_IFREG);
        archive_entry_set_perm(Entry, 0644);
        // The size has to be set before the header is written, because libarchive bounds the
        // entry's data by it. The data check below therefore expects exactly this many bytes.
        archive_entry_set_size(Entry, static_cast<la_int64_t>(E.Bytes.size()));
        ASSERT_EQ(archive_write_header(Writer, Entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(Writer, E.Bytes.data(), E.Bytes.size()), static_cast<la_ssize_t>(E.Bytes.size()));
        archive_entry_free(Entry);
    }
    // Closing finishes the file: the zip's central directory and the 7z's header are written here,
    // so the archive is not readable before this call.
    archive_write_close(Writer);
    archive_write_free(Writer);
}

// Reads level 0 of a texture as RGBA bytes. W and H must be the texture's real size, because
// glGetTexImage writes the whole level whatever the buffer holds. Four bytes per pixel keep rows
// aligned, so no padding comes between them. The 2D binding is 0 afterwards.
std::vector<std::uint8_t> IconsTestTexture(unsigned Texture, int W, int H)
{
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(W) * H * 4);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return Pixels;
}

// What the faction and rank tests share: games and battles put straight into the window's state,
// and one recorded frame at a time. gtest builds a new fixture object for every test, so the
// cache, the games and Dir do not carry over.
class IconsGLTest : public LobbyViewGLTest
{
protected:
    // Path may be a folder or an archive file; the tests use both. The reference returned is to
    // the stored element, not to the local Game.
    springlobby::LocalGame& AddGame(const std::string& Name, const fs::path& Path)
    {
        springlobby::LocalGame Game;
        Game.name = Name;
        Game.archiveName = Name;
        Game.path = Path;
        Window->ContentDb.Games.push_back(Game);
        return Window->ContentDb.Games.back();
    }
    // Makes the battle the current one, which selects the game of the next faction lookup.
    // GameName has to equal a name given to AddGame for that game's pictures to be found, and Id
    // has to differ between battles of one test.
    void EnterBattle(const std::string& GameName, int Id = 7)
    {
        springlobby::BattleInfo Battle;
        Battle.BattleID = Id;
        Battle.GameName = GameName;
        Window->State.Battles.push_back(Battle);
        Window->CurrentBattleID = Id;
    }
    fs::path Content() const { return fs::path(Dir.Path()); }
    std::vector<RendCall> DrawnInFrame(const std::function<void()>& Draw)
    {
        // Clearing first leaves just this frame's calls in the recorder. They stay there after the
        // return, so most tests ignore the returned list and ask Rend.CallsNamed instead.
        Rend.Clear();
        Rend.beginFrame();
        Draw();
        Rend.endFrame();
        return Rend.Calls();
    }

    tarvik_test::TempDir Dir{"tarvik-icons"};
};

// Adds nothing to the shared fixture; it gives the faction tests a suite name of their own.
class icons_faction : public IconsGLTest
{
};

TEST_F(icons_faction, SidePictureInAGameFolderComesFromTheFileSource)
{
    const fs::path Game = Content() / "game";
    // Alpha 200 keeps the matte away, since mostly transparent corners mean no background to
    // remove. The size 6 x 3 is unequal so that swapped width and height would show. The file is
    // found for "Arm" through its lower-case name with the "side_" prefix.
    IconsTestWriteFile(Game / "sidepics" / "side_arm.png", IconsTestPng({250, 10, 10, 200}, 6, 3));
    AddGame("Test Game", Game);
    const Icon& Entry = View->EnsureFactionIcon("Arm");
    EXPECT_EQ(Entry.Source, "file:" + (Game / "sidepics" / "side_arm.png").string());
    EXPECT_TRUE(Entry.Loaded);
    ASSERT_NE(Entry.TextureID, 0u);
    EXPECT_EQ(Entry.Width, 6);
    EXPECT_EQ(Entry.Height, 3);
    // The first pixel comes back with its colour and its alpha of 200 unchanged, so neither the
    // matte nor the upload altered it.
    const std::vector<std::uint8_t> Pixels = IconsTestTexture(Entry.TextureID, 6, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(Pixels.begin(), Pixels.begin() + 4), (std::vector<std::uint8_t>{250, 10, 10, 200}));
    // A second lookup is the cached entry.
    EXPECT_EQ(&View->EnsureFactionIcon("Arm"), &Entry);
}

TEST_F(icons_faction, TheSameFactionInTwoGamesGetsTwoEntries)
{
    // These pictures are opaque and solid, so the matte would clear them; the test compares
    // sources and cache keys, not pixels.
    IconsTestWriteFile(Content() / "alpha" / "sidepics" / "arm.png", IconsTestPng({250, 0, 0, 255}));
    IconsTestWriteFile(Content() / "beta" / "sidepics" / "arm.png", IconsTestPng({0, 0, 250, 255}));
    AddGame("Alpha", Content() / "alpha");
    AddGame("Beta", Content() / "beta");
    EnterBattle("Alpha", 1);
    // Source is copied into a string, so First does not depend on what the second lookup does to
    // the cache.
    const std::string First = View->EnsureFactionIcon("Arm").Source;
    Window->CurrentBattleID = -1;
    EnterBattle("Beta", 2);
    const std::string Second = View->EnsureFactionIcon("Arm").Source;
    // The cache key is the game's name, a colon and the faction, in lower case. With the faction
    // alone as key, the second battle would have been given Alpha's picture.
    EXPECT_EQ(View->FactionIconCache.size(), 2u);
    EXPECT_EQ(View->FactionIconCache.count("alpha:arm"), 1u);
    EXPECT_EQ(View->FactionIconCache.count("beta:arm"), 1u);
    EXPECT_NE(First.find("alpha"), std::string::npos) << First;
    EXPECT_NE(Second.find("beta"), std::string::npos) << Second;
}

TEST_F(icons_faction, MatteTable)
{
    using Px = std::array<std::uint8_t, 4>;
    // One 3 x 3 picture before and after the matte. At this size the four corners, the
    // background's samples, are entries 0, 2, 6 and 8.
    struct Case
    {
        const char* What;
        std::vector<Px> Before; // 3 x 3, rows from the top
        std::vector<Px> After;
    };
    const Px White{255, 255, 255, 255}, Red{200, 0, 0, 255}, Clear{0, 0, 0, 0};
    // 50 from white: f = (50 - 44) / 26, every channel (alpha too) scaled and truncated.
    const Px Edge{205, 255, 255, 255}, EdgeAfter{47, 58, 58, 58};
    // Edge differs from white by 50 in one channel: 205 x 6 / 26 = 47.3 gives 47, and 255 x 6 / 26
    // = 58.8 gives 58. Red is far past 70, where the factor reaches 1, and stays whole. In the
    // second case one corner is 55 darker per channel, so the corners no longer agree on a
    // background and nothing is changed.
    const Case Cases[] = {
        {"a white background goes, the picture stays",
         {White, White, White, White, Red, Edge, White, White, White},
         {Clear, Clear, Clear, Clear, Red, EdgeAfter, Clear, Clear, Clear}},
        {"one far corner keeps everything",
         {White, White, White, White, Red, White, White, White, Px{200, 200, 200, 255}},
         {White, White, White, White, Red, White, White, White, Px{200, 200, 200, 255}}},
        {"mostly transparent corners keep everything",
         {Px{255, 255, 255, 200}, White, Px{255, 255, 255, 200}, White, Red, White, Px{255, 255, 255, 200}, White,
          Px{255, 255, 255, 200}},
         {Px{255, 255, 255, 200}, White, Px{255, 255, 255, 200}, White, Red, White, Px{255, 255, 255, 200}, White,
          Px{255, 255, 255, 200}}},
    };
    for (const Case& C : Cases) {
        std::vector<std::uint8_t> Pixels;
        for (const Px& P : C.Before)
            Pixels.insert(Pixels.end(), P.begin(), P.end());
        // Works in place on tightly packed RGBA bytes; the picture's size is passed separately and
        // must match the buffer.
        ApplyFactionIconMatte(Pixels, 3, 3);
        std::vector<std::uint8_t> Expected;
        for (const Px& P : C.After)
            Expected.insert(Expected.end(), P.begin(), P.end());
        EXPECT_EQ(Pixels, Expected) << C.What;
    }
    // Opaque white like the background cleared in the first case, so an unchanged result comes
    // from the picture having a single row and not from its colours.
    std::vector<std::uint8_t> Line(4 * 4, 255);
    ApplyFactionIconMatte(Line, 4, 1);
    EXPECT_EQ(Line, std::vector<std::uint8_t>(16, 255)) << "one row is left alone";
}

TEST_F(icons_faction, ArchivesPreferSidepicsAndNeverDecodeAHugeEntry)
{
    // Translucent, so that the matte leaves the solid pictures whole.
    const std::vector<std::uint8_t> RedPng = IconsTestPng({240, 0, 0, 200});
    // Red and blue stand for the two candidate entries: a first byte of 240 means the sidepics
    // picture was chosen, 0 means the logo.
    const std::vector<std::uint8_t> BluePng = IconsTestPng({0, 0, 240, 200});
    // Zeros after the PNG's end do not stop it from decoding to red. A blue result for HugeRed
    // therefore shows that the entry was passed over for its size. The bound lies between the two
    // sizes, above BigRed's 1 MiB and below HugeRed's 9 MiB.
    std::vector<std::uint8_t> HugeRed = RedPng, BigRed = RedPng;
    HugeRed.resize(HugeRed.size() + 9u * 1024u * 1024u, 0); // trailing bytes after the PNG's end
    BigRed.resize(BigRed.size() + 1u * 1024u * 1024u, 0);
    const IconsTestEntry Side{"sidepics/arm.png", RedPng}, Logo{"LuaUI/Images/factions/arm_logo.png", BluePng};
    // Incompressible unit files ahead of the picture in one solid 7z stream.
    std::vector<std::uint8_t> Noise(1024 * 1024);
    // A fixed seed gives the same bytes on every run. The top byte of the state is used because
    // the low bits of such a generator repeat quickly, the lowest byte within 256 steps, and would
    // compress well.
    std::uint32_t Seed = 12345;
    for (std::uint8_t& B : Noise) {
        Seed = Seed * 1664525u + 1013904223u;
        B = static_cast<std::uint8_t>(Seed >> 24);
    }
    const IconsTestEntry Unit1{"objects3d/u1.dae", Noise}, Unit2{"objects3d/u2.dae", Noise};
    struct Case
    {
        const char* What;
        const char* File;
        std::vector<IconsTestEntry> Entries;
        std::uint8_t Red;
    };
    // Both orders are tried, so being first in the archive cannot explain the choice. In the cases
    // with HugeRed the logo must still be returned: an oversized entry is skipped without giving
    // up on the archive.
    const Case Cases[] = {
        {"sidepics first", "a.sdz", {Side, Logo}, 240},
        {"sidepics last", "b.sd7", {Logo, Side}, 240},
        {"sidepics last in a zip", "c.sdz", {Logo, Side}, 240},
        {"a 9 MiB sidepics entry is skipped", "d.sdz", {{"sidepics/arm.png", HugeRed}, Logo}, 0},
        {"a 1 MiB one is read", "e.sdz", {{"sidepics/arm.png", BigRed}, Logo}, 240},
        {"a 9 MiB one is skipped in a 7z too", "f.sd7", {{"sidepics/arm.png", HugeRed}, Logo}, 0},
    };
    for (const Case& C : Cases) {
        const fs::path Path = Content() / C.File;
        IconsTestArchive(Path, C.Entries);
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        ASSERT_TRUE(ReadFactionPictureFromArchive(Path, "Arm", Pixels, W, H)) << C.What;
        // 4 x 4 pixels of 4 bytes make 64, which also shows that the trailing zeros did not reach
        // the decoded picture.
        ASSERT_EQ(Pixels.size(), 64u) << C.What;
        EXPECT_EQ(Pixels[0], C.Red) << C.What;
    }

    // A solid stream made by 7z itself, the picture after big incompressible entries: the
    // entries before it are read through, not skipped.
    {
        const fs::path Stage = Content() / "stage";
        IconsTestWriteFile(Stage / "objects3d" / "u1.dae", Unit1.Bytes);
        IconsTestWriteFile(Stage / "objects3d" / "u2.dae", Unit2.Bytes);
        IconsTestWriteFile(Stage / "sidepics" / "arm.png", RedPng);
        // The temporary stream is closed at the end of this statement, so the list is complete on
        // disk before 7z reads it.
        std::ofstream(Stage / "list.txt") << "objects3d/u1.dae\nobjects3d/u2.dae\nsidepics/arm.png\n";
        // Running inside the stage folder stores relative names such as sidepics/arm.png, the form
        // the search matches. With && a failed cd also gives a nonzero status. The quotes keep a
        // path with blanks in one piece.
        const std::string Command = "cd '" + Stage.string() + "' && 7z a -bd -y -ms=on -mx=1 '"
                                    + (Content() / "solid.sd7").string() + "' @list.txt >/dev/null";
        ASSERT_EQ(std::system(Command.c_str()), 0) << "7z (p7zip-full, scripts/install-deps.sh)";
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        ASSERT_TRUE(ReadFactionPictureFromArchive(Content() / "solid.sd7", "Arm", Pixels, W, H));
        EXPECT_EQ(Pixels[0], 240);
    }

    // Through the lookup: the game is the archive file.
    AddGame("Packed", Content() / "b.sd7");
    // Relies on b.sd7 written by the loop above, where the logo comes before the side picture. Red
    // in the uploaded texture shows that the lookup makes the same choice as the direct call.
    const Icon& Entry = View->EnsureFactionIcon("Arm");
    EXPECT_EQ(Entry.Source, "archive:" + (Content() / "b.sd7").string());
    ASSERT_TRUE(Entry.Loaded);
    EXPECT_EQ(IconsTestTexture(Entry.TextureID, 4, 4)[0], 240);
}

TEST_F(icons_faction, GeneratedEmblemsPixelForPixel)
{
    struct Probe
    {
        int X, Y;
        RGBA8 Colour;
    };
    struct Case
    {
        const char* Faction;
        std::vector<Probe> Probes;
    };
    // Ring and None are probed as exact values, so the border must be unshaded and the outside
    // fully transparent, colour included.
    const RGBA8 Ring{255, 245, 80, 255}, None{0, 0, 0, 0};
    // Distances run from the centre at 15.5. At (15, 15) the distance is 0.71 and the shade 0.985,
    // giving 251, 50 and 30. At (8, 8) it is 10.61 and the shade 0.769, giving 196, 39 and 23; the
    // last is 23.5 before truncation, so rounding instead would fail here.
    const Case Cases[] = {
        // The red square: shade 0.7 + 0.3 (1 - dist / 13.76) times (1, 0.2, 0.12).
        {"core",
         {{15, 15, {251, 50, 30, 255}}, {8, 8, {196, 39, 23, 255}}, {15, 2, Ring}, {7, 7, Ring}, {2, 15, Ring},
          {0, 0, None}, {5, 5, None}}},
        // The plain blue disc of a name without a form of its own.
        {"Arm", {{15, 15, {75, 180, 251, 255}}, {15, 2, Ring}, {0, 15, None}, {0, 0, None}}},
    };
    for (const Case& C : Cases) {
        const std::vector<std::uint8_t> Pixels = BuildFallbackFactionIcon(C.Faction, 32);
        ASSERT_EQ(Pixels.size(), 32u * 32u * 4u);
        for (const Probe& P : C.Probes) {
            // Pixels are stored row by row, so (8, 8) starts at byte (8 x 32 + 8) x 4 = 1056.
            const std::uint8_t* At = &Pixels[(static_cast<std::size_t>(P.Y) * 32 + P.X) * 4];
            EXPECT_EQ((RGBA8{At[0], At[1], At[2], At[3]}), P.Colour) << C.Faction << " at " << P.X << "," << P.Y;
        }
    }

    // No game, no assets, no library: the emblem is uploaded as it was built.
    const Icon& Entry = View->EnsureFactionIcon("core");
    // The emblem is the last resort, after the game's files, the assets and the unitsync library.
    // The library's failure is expected to leave its flag set, which the last check reads.
    EXPECT_EQ(Entry.Source, "generated");
    EXPECT_EQ(Entry.Width, 32);
    EXPECT_EQ(Entry.Height, 32);
    ASSERT_TRUE(Entry.Loaded);
    EXPECT_EQ(IconsTestTexture(Entry.TextureID, 32, 32), BuildFallbackFactionIcon("core", 32));
    EXPECT_TRUE(View->UnitsyncIconErrorLogged);
}

TEST_F(icons_faction, BadgeAndFittedDrawing)
{
    // An entry without a texture: the badge with "?" for an empty name.
    View->FactionIconCache[":"] = Icon{};
    // The key ":" is an empty game name and an empty faction. Because the entry is already cached,
    // the lookup does not generate an emblem for it, and its texture 0 leads to the badge.
    const std::vector<RendCall> Badge = DrawnInFrame([&] { View->DrawFactionIcon("", -0.5, 0.5, -0.3, 0.3); });
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    // The order counts: the blue rectangle is drawn after the black one and so lies over it.
    ASSERT_EQ(Rects.size(), 2u);
    EXPECT_TRUE(SameColour(Rects[0].Color, GLColor(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(SameColour(Rects[1].Color, GLColor(0.2f, 0.55f, 0.95f, 1.0f)));
    const std::vector<RendCall> Texts = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_TRUE(video_test::ShowsText(Texts[0], "?", *Font, SpringLobbyView::TextPx(11)));
    EXPECT_EQ(Rend.CallsNamed("drawLine").size(), 4u);

    // A 64 x 32 picture in a cell that is square on screen: full width, half height, centred.
    const std::vector<std::uint8_t> Wide(64 * 32 * 4, 255);
    Icon Picture;
    // A real texture, whose name passes to the cache entry with the copy below; the view then
    // deletes it, and the test must not.
    Picture.TextureID = UploadRGBAIconTexture(Wide, 64, 32);
    Picture.Width = 64;
    Picture.Height = 32;
    Picture.Loaded = true;
    View->FactionIconCache[":wide"] = Picture;
    // Normalized coordinates span 2 units per axis, so 0.2 across 1280 pixels is 128 pixels, and
    // the height needs the factor 1280 / 720 to match.
    const double W = 0.2, H = W * 1280.0 / 720.0; // 128 x 128 pixels
    DrawnInFrame([&] { View->DrawFactionIcon("wide", 0.1, 0.5, 0.1 + W, 0.5 - H); });
    const std::vector<RendCall> Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), 1u);
    EXPECT_EQ(Quads[0].Texture, Picture.TextureID);
    EXPECT_NEAR(Quads[0].Args[0], 0.1, 1e-6);
    EXPECT_NEAR(Quads[0].Args[2], 0.1 + W, 1e-6);
    // The picture is scaled by 2 to 128 x 64 pixels, which leaves 32 pixels, a quarter of H, above
    // and below it. The top is at 0.5 - 0.089 = 0.411 and the bottom at 0.5 - 0.267 = 0.233.
    EXPECT_NEAR(Quads[0].Args[1], 0.5 - H / 4.0, 1e-6);
    EXPECT_NEAR(Quads[0].Args[3], 0.5 - 3.0 * H / 4.0, 1e-6);
    EXPECT_EQ((std::vector<float>(Quads[0].Args.begin() + 4, Quads[0].Args.begin() + 8)),
              (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(icons_faction, TexturesAreDeletedByInvalidationTheNextScanAndTheView)
{
    // The texture name is copied out, because the entry that holds it is removed by the
    // invalidation below and a reference to it would dangle.
    const unsigned First = View->EnsureFactionIcon("core").TextureID;
    ASSERT_NE(First, 0u);
    ASSERT_TRUE(glIsTexture(First));
    // The lookup leaves an entry in the rank cache even without a picture; that entry is the one
    // counted after the invalidation.
    const unsigned Rank = View->EnsureRankIcon(3).TextureID; // no picture here: 0
    Window->InvalidateFactionIcons();
    EXPECT_FALSE(glIsTexture(First));
    EXPECT_TRUE(View->FactionIconCache.empty());
    EXPECT_EQ(View->RankIconCache.size(), 1u) << "rank icons stay";
    (void)Rank;

    // A scan that brings a picture: the next lookup searches again and finds it.
    const unsigned Generated = View->EnsureFactionIcon("Arm").TextureID;
    IconsTestWriteFile(Content() / "g" / "sidepics" / "arm.png", IconsTestPng({9, 9, 9, 255}));
    AddGame("G", Content() / "g");
    // A new scan generation makes the next lookup discard what it had cached, so the emblem's
    // texture is gone once the picture has been found.
    ++Window->LocalScanGeneration;
    // rfind with position 0 can match just at the start, so a result of 0 means that Source begins
    // with "file:".
    EXPECT_EQ(View->EnsureFactionIcon("Arm").Source.rfind("file:", 0), 0u);
    EXPECT_FALSE(glIsTexture(Generated));

    const unsigned Last = View->EnsureFactionIcon("Arm").TextureID;
    ASSERT_TRUE(glIsTexture(Last));
    // Destroys the view along with the window, so View must not be used after this. The GL context
    // has to be current still, both for the deletion and for glIsTexture.
    Window.reset();
    EXPECT_FALSE(glIsTexture(Last));
}

// The rank pictures are absent unless a test links them, so the text fallback and the loaded
// pictures can both be tested.
class icons_rank : public IconsGLTest
{
protected:
    void LinkRankPictures()
    {
        // Must run before the ranks are looked up, since the assets folder of the test has no
        // pictures until the link exists.
        fs::create_directory_symlink(fs::path(text_test::BuildAssetsDir()) / "vantrel", Assets->Path("assets/vantrel"));
    }
    void TearDown() override
    {
        std::error_code Ec;
        // Removes the link itself and not the build's pictures behind it. The error_code overload
        // does not throw, and the tests that made no link pass through here as well. The base
        // class's TearDown comes last, when the link is already gone.
        fs::remove(Assets->Path("assets/vantrel"), Ec);
        IconsGLTest::TearDown();
    }
};

TEST_F(icons_rank, OtherRanksShareOneEntryAndFallBackToText)
{
    struct Case
    {
        int Rank;
        const char* Shown;
        bool bDim;
    };
    // The text is the rank plus one, so 8 shows "9". A negative rank has no number to show and
    // gets a dimmed "?". The three ranks share the cache entry -1, yet each keeps its own text, so
    // the text cannot come from the entry.
    for (const Case& C : {Case{8, "9", false}, Case{100, "101", false}, Case{-3, "?", true}}) {
        DrawnInFrame([&] { View->DrawRankIcon(C.Rank, 0.0, 0.1, 0.1, 0.0); });
        const std::vector<RendCall> Texts = Rend.CallsNamed("drawTexturedQuads");
        ASSERT_EQ(Texts.size(), 1u) << C.Rank;
        EXPECT_TRUE(video_test::ShowsText(Texts[0], C.Shown, *Font, GLTheme::ScaleTextPx(20, 8, 96))) << C.Rank;
        EXPECT_TRUE(SameColour(Texts[0].Color, C.bDim ? SpringLobbyView::kDim : SpringLobbyView::kText)) << C.Rank;
    }
    // Checked before the cache is indexed with [-1], which would insert a missing entry and hide
    // the mistake.
    ASSERT_EQ(View->RankIconCache.size(), 1u);
    EXPECT_EQ(View->RankIconCache.count(-1), 1u);
    EXPECT_FALSE(View->RankIconCache[-1].Loaded);
    // File names carry the rank counted from 0, while the text on screen counts from 1: rank7.png
    // belongs to the rank shown as 8.
    EXPECT_EQ(VantrelRankIconPath(100).filename(), "rank_unknown.png");
    EXPECT_EQ(VantrelRankIconPath(7).filename(), "rank7.png");
}

TEST_F(icons_rank, CommittedPicturesLoadAndDrawAt24Pixels)
{
    LinkRankPictures();
    // -1 stands for the unknown rank's picture, the other eight values for the numbered ones.
    for (int Rank = -1; Rank <= 7; ++Rank) {
        const Icon& Entry = View->EnsureRankIcon(Rank);
        ASSERT_TRUE(Entry.Loaded) << Rank;
        EXPECT_EQ(Entry.Width, 24) << Rank;
        EXPECT_EQ(Entry.Height, 24) << Rank;
    }
    // Puts the pointer in the middle of the cell drawn below, which is what requests the tooltip.
    Pointer.X3D = 0.05;
    Pointer.Y3D = 0.05;
    DrawnInFrame([&] { View->DrawRankIcon(5, 0.0, 0.1, 0.1, 0.0); });
    const std::vector<RendCall> Quads = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Quads.size(), 1u);
    // 24 pixels are 24 x 2 / 1280 = 48 / 1280 units. The cell is 64 x 36 pixels, so the picture
    // keeps its own size and is not stretched to fit.
    EXPECT_NEAR(Quads[0].Args[2] - Quads[0].Args[0], 48.0 / 1280.0, 1e-6);
    EXPECT_NEAR(Quads[0].Args[1] - Quads[0].Args[3], 48.0 / 720.0, 1e-6);
    // Drawing the icon just notes the rank and the picture's top right corner; the tooltip is
    // drawn by a separate call, DrawRankTooltip.
    EXPECT_TRUE(View->PendingRankTooltip);
    EXPECT_EQ(View->PendingRankTooltipRank, 5);
    EXPECT_NEAR(View->PendingRankTooltipX, Quads[0].Args[2], 1e-6);
    EXPECT_NEAR(View->PendingRankTooltipY, Quads[0].Args[1], 1e-6);
}

TEST_F(icons_rank, BleedingTable)
{
    using Px = std::array<std::uint8_t, 4>;
    // Clear has a colour of its own under alpha 0, so a pixel that was left alone can be told from
    // one that was filled with black.
    const Px Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Clear{10, 20, 30, 0};
    struct Case
    {
        const char* What;
        int W, H;
        std::vector<Px> Before, After;
    };
    // Diagonal neighbours count: in the 2 x 2 case the corner opposite Red is filled too. The mean
    // of 255 and 0 is truncated to 127. In the last case the right column touches just pixels
    // filled in this same pass and keeps 10, 20, 30, so filled pixels must not act as sources.
    // With linear filtering, colours under alpha 0 would otherwise mix into the picture's edge.
    const Case Cases[] = {
        {"next to red becomes red, alpha 0", 2, 2, {Red, Clear, Clear, Clear},
         {Red, Px{255, 0, 0, 0}, Px{255, 0, 0, 0}, Px{255, 0, 0, 0}}},
        {"between red and blue takes their mean", 3, 2, {Red, Clear, Blue, Clear, Clear, Clear},
         {Red, Px{127, 0, 127, 0}, Blue, Px{255, 0, 0, 0}, Px{127, 0, 127, 0}, Px{0, 0, 255, 0}}},
        {"two pixels away keeps its colour", 3, 2, {Red, Clear, Clear, Clear, Clear, Clear},
         {Red, Px{255, 0, 0, 0}, Clear, Px{255, 0, 0, 0}, Px{255, 0, 0, 0}, Clear}},
    };
    for (const Case& C : Cases) {
        std::vector<std::uint8_t> Pixels, Expected;
        for (const Px& P : C.Before)
            Pixels.insert(Pixels.end(), P.begin(), P.end());
        for (const Px& P : C.After)
            Expected.insert(Expected.end(), P.begin(), P.end());
        BleedRankIconEdges(Pixels, C.W, C.H);
        EXPECT_EQ(Pixels, Expected) << C.What;
    }
}

TEST_F(icons_rank, TooltipTextAndPlacement)
{
    EXPECT_EQ(RankTooltipText(5), "Rank 6: Highly experienced");
    EXPECT_EQ(RankTooltipText(0), "Rank 1: Newbie");
    EXPECT_EQ(RankTooltipText(9), "Rank 10: Unknown");
    EXPECT_EQ(RankTooltipText(-2), "Rank ?: Unknown");

    const double Cell = Font->GetCellWidth(GLTheme::ScaleTextPx(20, 8, 96)) * 2.0 / 1280.0;
    // "Rank 6: Highly experienced" has 26 characters. The text's width plus 0.024 is used unless
    // that falls below the minimum of 0.15.
    const double Width = std::max(26 * Cell + 0.024, 0.15);
    struct Case
    {
        const char* What;
        double X, Y;
        double Left, Top;
    };
    // The box starts 0.012 right of the anchor and 0.022 above it: 0.5 gives 0.522. In the second
    // case there is no room on the right, so the box ends 0.012 left of the anchor, and 0.99 +
    // 0.022 = 1.012 is held at 0.98.
    const Case Cases[] = {
        {"right of the anchor", 0.0, 0.5, 0.012, 0.522},
        {"flipped near the right edge, held below the top", 0.95, 0.99, 0.95 - Width - 0.012, 0.98},
    };
    for (const Case& C : Cases) {
        DrawnInFrame([&] { View->DrawRankTooltip(5, C.X, C.Y); });
        const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
        ASSERT_EQ(Rects.size(), 1u) << C.What;
        EXPECT_NEAR(Rects[0].Args[0], C.Left, 1e-5) << C.What;
        EXPECT_NEAR(Rects[0].Args[1], C.Top, 1e-5) << C.What;
        EXPECT_NEAR(Rects[0].Args[2] - Rects[0].Args[0], Width, 1e-5) << C.What;
        EXPECT_NEAR(Rects[0].Args[1] - Rects[0].Args[3], 0.038, 1e-5) << C.What;
        const std::vector<RendCall> Texts = Rend.CallsNamed("drawTexturedQuads");
        ASSERT_EQ(Texts.size(), 1u);
        EXPECT_TRUE(video_test::ShowsText(Texts[0], "Rank 6: Highly experienced", *Font, GLTheme::ScaleTextPx(20, 8, 96)));
    }
    // A tooltip wider than the screen's room on either side starts at -0.98.
    Screen.Width = 200;
    // At 200 pixels across, a cell of the same pixel size takes 6.4 times the share it had at
    // 1280, so the box fits on neither side of the anchor. The left limit then decides, which
    // keeps the start of the text on screen.
    DrawnInFrame([&] { View->DrawRankTooltip(5, 0.5, 0.0); });
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    ASSERT_EQ(Rects.size(), 1u);
    EXPECT_NEAR(Rects[0].Args[0], -0.98, 1e-5);
}

} // namespace
