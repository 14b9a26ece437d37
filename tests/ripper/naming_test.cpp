// Output names: template rendering, cleaning of metadata, the length rule and collisions.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Service = AudioCDRipperService;

struct Inputs
{
    CDRipSettings Settings;
    Service::DiscMetadata Album;
    CDTrackInfo Track;
};

Inputs Defaults()
{
    Inputs In;
    In.Settings.OutputDirectory = "/out";
    In.Settings.NamingTemplate.clear();
    In.Track.Number = 1;
    return In;
}

std::string Render(const Inputs& In)
{
    return Service::BuildOutputPath(In.Settings, In.Album, In.Track).string();
}

// Valid UTF-8 as the cuts see it: no lead byte without its continuation bytes at the end.
bool EndsOnCharacter(const std::string& Text)
{
    return CutAtCharacter(Text, Text.size()) == Text;
}

bool IsValidUtf8(const std::string& Text)
{
    for (std::size_t I = 0; I < Text.size();) {
        const unsigned char C = static_cast<unsigned char>(Text[I]);
        std::size_t Length = C < 0x80 ? 1 : C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : C >= 0xC2 ? 2 : 0;
        if (Length == 0 || I + Length > Text.size())
            return false;
        for (std::size_t K = 1; K < Length; ++K)
            if ((static_cast<unsigned char>(Text[I + K]) & 0xC0) != 0x80)
                return false;
        I += Length;
    }
    return true;
}

} // namespace

TEST(naming, TemplateAndCleaningTable)
{
    const struct
    {
        const char* Name;
        void (*Set)(Inputs&);
        const char* Expected;
    } Cases[] = {
        {"empty metadata, FLAC, no title", [](Inputs& In) { In.Settings.Codec = CDRipCodec::FLAC; },
         "/out/Unknown/Unknown/01 - Track 01.flac"},
        {"worked example",
         [](Inputs& In) {
             In.Album.AlbumArtist = "A/B";
             In.Album.AlbumTitle = "C: D";
             In.Track = {.Number = 3, .Title = "E?"};
         },
         "/out/A_B/C_ D/03 - E_.ogg"},
        {"empty year and genre",
         [](Inputs& In) { In.Settings.NamingTemplate = "%year%/%genre%/%track%.%ext%"; },
         "/out/Unknown Year/Unknown Genre/01.ogg"},
        {"year and genre given",
         [](Inputs& In) {
             In.Settings.NamingTemplate = "%year% %genre%";
             In.Album.Year = "1999";
             In.Album.Genre = "Rock";
         },
         "/out/1999 Rock"},
        {"three full stops", [](Inputs& In) { In.Track.Title = "..."; }, "/out/Unknown/Unknown/01 - Unknown.ogg"},
        {"trailing space and stop", [](Inputs& In) { In.Track.Title = "Song ."; }, "/out/Unknown/Unknown/01 - Song.ogg"},
        {"leading space stays", [](Inputs& In) { In.Track.Title = " Song"; }, "/out/Unknown/Unknown/01 -  Song.ogg"},
        {"tab and line feed", [](Inputs& In) { In.Track.Title = "a\tb\nc"; }, "/out/Unknown/Unknown/01 - a_b_c.ogg"},
        {"all nine separators", [](Inputs& In) { In.Track.Title = "\\/:*?\"<>|x"; },
         "/out/Unknown/Unknown/01 - _________x.ogg"},
        {"title alone", [](Inputs& In) { In.Settings.NamingTemplate = "%title%"; }, "/out/Track 01"},
        {"unknown tokens as typed", [](Inputs& In) { In.Settings.NamingTemplate = "%ARTIST%-%foo%-%tracknum%"; },
         "/out/%ARTIST%-%foo%-01"},
        {"album holding %title%",
         [](Inputs& In) {
             In.Settings.NamingTemplate = "%album%";
             In.Album.AlbumTitle = "x %title% y";
             In.Track.Title = "T?";
         },
         "/out/x T_ y"},
        {"absolute template", [](Inputs& In) { In.Settings.NamingTemplate = "/abs/%tracknum%.%ext%"; }, "/abs/01.ogg"},
        {"track artist over album artist",
         [](Inputs& In) {
             In.Settings.NamingTemplate = "%albumartist%|%artist%";
             In.Album.AlbumArtist = "Album";
             In.Track.Artist = "Solo";
         },
         "/out/Album|Solo"},
        {"any other codec is mp3",
         [](Inputs& In) {
             In.Settings.NamingTemplate = "%ext%";
             In.Settings.Codec = static_cast<CDRipCodec>(9);
         },
         "/out/mp3"},
        {"dot-dot value", [](Inputs& In) { In.Album.AlbumArtist = ".."; }, "/out/Unknown/Unknown/01 - Track 01.ogg"},
    };
    for (const auto& Case : Cases) {
        Inputs In = Defaults();
        Case.Set(In);
        EXPECT_EQ(Render(In), Case.Expected) << Case.Name;
    }
}

TEST(naming, LongNamesAreCutAtCharactersAndLeaveRoomForSuffixes)
{
    std::string Cjk;
    while (Cjk.size() < 600)
        Cjk += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "; // 日本語 and a space
    std::string Accents;
    for (int I = 0; I < 200; ++I)
        Accents += "\xC3\xA9"; // é
    const struct
    {
        const char* Name;
        void (*Set)(Inputs&, const std::string&, const std::string&);
    } Cases[] = {
        {"200 x e-acute title", [](Inputs& In, const std::string& A, const std::string&) { In.Track.Title = A; }},
        {"CJK title", [](Inputs& In, const std::string&, const std::string& C) { In.Track.Title = C; }},
        {"300-byte album",
         [](Inputs& In, const std::string&, const std::string&) { In.Album.AlbumTitle = std::string(300, 'a'); }},
        {"CJK artist and album",
         [](Inputs& In, const std::string&, const std::string& C) { In.Album.AlbumArtist = In.Album.AlbumTitle = C; }},
    };
    for (const CDRipCodec Codec : {CDRipCodec::OggVorbis, CDRipCodec::FLAC, CDRipCodec::MP3}) {
        for (const auto& Case : Cases) {
            Inputs In = Defaults();
            In.Settings.Codec = Codec;
            Case.Set(In, Accents, Cjk);
            const fs::path Path = Service::BuildOutputPath(In.Settings, In.Album, In.Track);
            const fs::path Relative = Path.lexically_relative("/out");
            ASSERT_EQ(std::distance(Relative.begin(), Relative.end()), 3) << Case.Name;
            for (const fs::path& Component : Relative) {
                EXPECT_LE(Component.string().size(), kMaxNameBytes) << Case.Name;
                EXPECT_TRUE(IsValidUtf8(Component.string())) << Case.Name;
                EXPECT_NE(Component.string().back(), ' ') << Case.Name;
            }
            const std::string Ext = Codec == CDRipCodec::FLAC ? ".flac" : Codec == CDRipCodec::MP3 ? ".mp3" : ".ogg";
            EXPECT_EQ(Path.extension().string(), Ext) << Case.Name;
            const std::string Stem = Path.stem().string();
            // The collision name and the encoder's temporary name of it still fit.
            const std::string Longest = "." + Stem + " (9999)" + ".part-XXXXXX" + Ext;
            EXPECT_LE(Longest.size(), kMaxNameBytes) << Case.Name;
        }
    }
    // Short names are never cut.
    Inputs In = Defaults();
    In.Track.Title = Accents.substr(0, 100);
    EXPECT_EQ(Service::BuildOutputPath(In.Settings, In.Album, In.Track).filename().string(),
              "01 - " + Accents.substr(0, 100) + ".ogg");
}

TEST(naming, CutsCountAStrayByteAsOneCharacter)
{
    EXPECT_EQ(CutAtCharacter("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(CutAtCharacter("ab\xC3\xA9", 4), "ab\xC3\xA9");
    EXPECT_EQ(CutAtCharacter("a\xC3z", 2), "a\xC3");
    EXPECT_EQ(CutAtCharacter("\xE6\x97\xA5", 2), "");
    EXPECT_TRUE(EndsOnCharacter("x\xF0\x9F\x98\x80"));
}

TEST(naming, Collisions)
{
    tarvik_test::TempDir Dir;
    const fs::path Root = Dir.Path();
    tarvik_test::WriteFile(Dir / "03 - E_.ogg", "x");
    tarvik_test::WriteFile(Dir / "track", "x");
    tarvik_test::WriteFile(Dir / "a.b.flac", "x");
    tarvik_test::WriteFile(Dir / ".ogg", "x");
    fs::create_directory(Root / "folder.ogg");
    const fs::path New = Root / "new.ogg";
    const struct
    {
        fs::path In;
        CDRipOverwriteMode Mode;
        fs::path Out;
    } Cases[] = {
        {Root / "03 - E_.ogg", CDRipOverwriteMode::Overwrite, Root / "03 - E_.ogg"},
        {Root / "03 - E_.ogg", CDRipOverwriteMode::Skip, fs::path()},
        {New, CDRipOverwriteMode::Skip, New},
        {New, CDRipOverwriteMode::AutoNumber, New},
        {Root / "03 - E_.ogg", CDRipOverwriteMode::AutoNumber, Root / "03 - E_ (2).ogg"},
        {Root / "track", CDRipOverwriteMode::AutoNumber, Root / "track (2)"},
        {Root / "a.b.flac", CDRipOverwriteMode::AutoNumber, Root / "a.b (2).flac"},
        {Root / ".ogg", CDRipOverwriteMode::AutoNumber, Root / ".ogg (2)"},
        {Root / "folder.ogg", CDRipOverwriteMode::Skip, fs::path()},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Service::ResolveOutputCollision(Case.In, Case.Mode), Case.Out) << Case.In << " " << int(Case.Mode);

    tarvik_test::WriteFile(Dir / "03 - E_ (2).ogg", "x");
    EXPECT_EQ(Service::ResolveOutputCollision(Root / "03 - E_.ogg", CDRipOverwriteMode::AutoNumber),
              Root / "03 - E_ (3).ogg");
    for (int N = 2; N <= 9999; ++N)
        tarvik_test::WriteFile(Dir / ("full (" + std::to_string(N) + ").ogg"), "");
    tarvik_test::WriteFile(Dir / "full.ogg", "");
    EXPECT_EQ(Service::ResolveOutputCollision(Root / "full.ogg", CDRipOverwriteMode::AutoNumber), fs::path());
}
