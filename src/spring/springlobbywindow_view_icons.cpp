// Faction and rank icons of the lobby view.
//
// [SECTION] Pixel steps (upload, matte, emblem, rank edge bleeding)
// [SECTION] Archive source
// [SECTION] Faction icons (EnsureFactionIcon, DrawFactionIcon, InvalidateFactionIcons)
// [SECTION] Rank icons (EnsureRankIcon, DrawRankIcon, DrawRankTooltip)
#include "spring/springlobbywindow_view_icons.h"

#include <GL/gl.h>
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "gfx/image_decode.h"
#include "services/app_paths.h"
#include "spring/battle_rejoin.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace fs = std::filesystem;

namespace {

using Icon = SpringLobbyView::FactionIcon;

// Clamping comes before the cast because converting an out-of-range double to a byte is undefined.
// The cast truncates, so 127.5 becomes 127.
std::uint8_t IconClampByte(double Value)
{
    return static_cast<std::uint8_t>(std::clamp(Value, 0.0, 255.0));
}

bool IconIsRegularFile(const fs::path& Path)
{
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so one bad candidate can't abort an icon search.
    std::error_code Ec;
    return fs::is_regular_file(Path, Ec);
}

bool IconIsDirectory(const fs::path& Path)
{
    std::error_code Ec;
    return fs::is_directory(Path, Ec);
}

// Changes only the bytes A to Z, independent of the locale; bytes of multi-byte characters pass
// through untouched.
std::string IconAsciiLower(std::string Text)
{
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

// Needs the GL context that owns the textures to be current. Clearing the map also ends the life
// of every Icon reference handed out from it.
void IconDeleteTextures(std::unordered_map<std::string, Icon>& Cache)
{
    for (auto& [Key, Entry] : Cache)
        if (Entry.TextureID != 0)
            glDeleteTextures(1, &Entry.TextureID);
    Cache.clear();
}

// Matte, upload and the icon record of one decoded picture.
void IconTakePicture(Icon& Out, std::vector<std::uint8_t>& Pixels, int Width, int Height, std::string Source)
{
    // The matte edits Pixels in place, so it has to run before the upload copies them to the
    // texture.
    ApplyFactionIconMatte(Pixels, Width, Height);
    Out.TextureID = !Pixels.empty() && Width >= 1 && Height >= 1 ? UploadRGBAIconTexture(Pixels, Width, Height) : 0;
    Out.Width = Width;
    Out.Height = Height;
    // Size and source are recorded even when no texture came out, so callers have to test Loaded.
    // A later attempt on the same record overwrites all the fields.
    Out.Loaded = Out.TextureID != 0;
    Out.Source = std::move(Source);
}

// The file loader: a regular file that decodes, with the label and the path as its source.
bool IconLoadFile(Icon& Out, const fs::path& Path, const char* Label)
{
    if (!IconIsRegularFile(Path))
        return false;
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    if (!LoadImageRGBAFromFile(Path.string(), Pixels, Width, Height, nullptr))
        return false;
    IconTakePicture(Out, Pixels, Width, Height, std::string(Label) + ":" + Path.string());
    return Out.Loaded;
}

// Appends the picture names the faction may go by inside Dir.
void IconScanDirectory(const fs::path& Dir, const std::string& Faction, std::vector<fs::path>& Out)
{
    // An empty Dir would turn the names below into paths relative to the working directory.
    if (Dir.empty())
        return;
    static const char* const Exts[4] = {".png", ".jpg", ".jpeg", ".bmp"};
    // The order pushed here is the order of preference, since the caller stops at the first file
    // that loads. "Core" gives Core.png, side_Core.png, faction_Core.png, then the same three with
    // .jpg, and so on; each non-empty form adds twelve paths. Forms that turn out equal are simply
    // listed twice.
    for (const std::string& Form : {Faction, springlobby::NormalizeLobbyIdentity(Faction), IconAsciiLower(Faction)}) {
        if (Form.empty())
            continue;
        for (const char* Ext : Exts) {
            Out.push_back(Dir / (Form + Ext));
            Out.push_back(Dir / ("side_" + Form + Ext));
            Out.push_back(Dir / ("faction_" + Form + Ext));
        }
    }
}

// Base colour of a generated emblem, with channels from 0 to 1. Name is compared exactly with the
// normalized faction, so it must be written in normalized form.
struct IconEmblemStyle
{
    const char* Name;
    float R, G, B;
};

const IconEmblemStyle kIconEmblemColours[] = {
    {"core", 1.0f, 0.2f, 0.12f},  {"tll", 0.15f, 0.95f, 0.3f},  {"talon", 0.98f, 0.75f, 0.1f},
    {"gok", 0.68f, 0.34f, 1.0f},  {"rumad", 0.95f, 0.38f, 0.9f},
};

// Colour of the lettered badge that DrawFactionIcon paints when an icon has no texture.
struct IconBadgeStyle
{
    const char* Name;
    GLColor Colour;
};

// Drawable width or height in pixels, never below 1, because the aspect arithmetic in
// DrawFactionIcon divides by it.
int IconDrawableSide(bool Width)
{
    if (!p || !p->pCoreSDL)
        return 1;
    return std::max(Width ? p->pCoreSDL->Width : p->pCoreSDL->Height, 1);
}

// Indexed by the zero-based rank 0 to 7, while the number shown to the user is one higher.
const char* const kRankNames[8] = {"Newbie",      "Beginner", "Average", "Above average",
                                   "Experienced", "Highly experienced", "Veteran", "Legendary"};

// Shared by the text drawing and by the tooltip's width measurement, so the box is sized for the
// text size that is really drawn.
int RankTextPx()
{
    return GLTheme::ScaleTextPx(20, 8, 96);
}

// Null when there is no renderer; callers then leave the text out.
TTF* RankFont()
{
    return p && p->pRend ? p->pRend->pTTF : nullptr;
}

// libarchive's skip loses its place in a solid 7z stream after large stored chunks and
// reports the archive truncated; a solid stream has to be decoded to get past an entry
// anyway, so reading it through costs the same. Other formats seek past.
void IconSkipArchiveEntry(struct archive* Reader)
{
    // The format is known only once a header has been read, so this may be called only after
    // archive_read_next_header.
    if (archive_format(Reader) != ARCHIVE_FORMAT_7ZIP) {
        archive_read_data_skip(Reader);
        return;
    }
    std::uint8_t Scratch[32768];
    // Stops at the end of the entry (0) and on an error (negative) alike; the next header read
    // decides whether the walk can go on.
    while (archive_read_data(Reader, Scratch, sizeof(Scratch)) > 0) {
    }
}

} // namespace

// [SECTION] Pixel steps

unsigned UploadRGBAIconTexture(const std::vector<std::uint8_t>& Pixels, int Width, int Height)
{
    // The caller must supply at least Width * Height * 4 bytes, as glTexImage2D reads that many
    // without knowing the vector's size. The caller also owns the returned texture name.
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping stops linear filtering from mixing the opposite edge into the icon's border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return Texture;
}

// Cuts out a flat backdrop. The four corners vote on its colour, and if they are opaque and agree,
// every pixel near that colour is cleared. The test goes by colour alone, not by connection to the
// border, so matching areas inside the emblem turn transparent too.
void ApplyFactionIconMatte(std::vector<std::uint8_t>& Pixels, int Width, int Height)
{
    if (Width < 2 || Height < 2 || Pixels.size() < 4)
        return;
    const std::size_t W = static_cast<std::size_t>(Width), H = static_cast<std::size_t>(Height);
    if (Pixels.size() < W * H * 4)
        return;
    // Byte offsets of the top-left, top-right, bottom-left and bottom-right pixels in row order.
    const std::size_t Corners[4] = {0, (W - 1) * 4, W * (H - 1) * 4, (W * (H - 1) + W - 1) * 4};
    // Four opaque corners sum to 1020. The 880 limit below is a mean alpha of 220, so a single
    // fully clear corner (765 in total) already leaves the picture as it is.
    int AlphaSum = 0, Sum[3] = {0, 0, 0};
    for (const std::size_t C : Corners) {
        AlphaSum += Pixels[C + 3];
        for (int k = 0; k < 3; ++k)
            Sum[k] += Pixels[C + k];
    }
    // Corners already mostly transparent: the picture has its own cut-out.
    if (AlphaSum < 880)
        return;
    const int Key[3] = {Sum[0] / 4, Sum[1] / 4, Sum[2] / 4};
    // Distances stay squared to spare a square root per pixel; the limits are squared to match.
    auto Distance2 = [&](std::size_t At) {
        int D = 0;
        for (int k = 0; k < 3; ++k) {
            const int Diff = Pixels[At + k] - Key[k];
            D += Diff * Diff;
        }
        return D;
    };
    // A corner more than 28 from the mean colour shows there is no uniform backdrop, and nothing
    // may be removed.
    for (const std::size_t C : Corners)
        if (Distance2(C) > 28 * 28)
            return;
    for (std::size_t At = 0; At + 3 < W * H * 4; At += 4) {
        const int D2 = Distance2(At);
        if (D2 <= 44 * 44) {
            Pixels[At] = Pixels[At + 1] = Pixels[At + 2] = Pixels[At + 3] = 0;
        } else if (D2 <= 70 * 70) {
            // A soft edge between 44 and 70 keeps anti-aliased outlines from a hard halo.
            const double F = (std::sqrt(static_cast<double>(D2)) - 44.0) / 26.0;
            // Colour fades along with alpha. With a black key, the pixel (57, 0, 0, 255) lies at
            // distance 57, so F is 13 / 26 = 0.5 and it becomes (28, 0, 0, 127).
            for (int k = 0; k < 4; ++k)
                Pixels[At + k] = IconClampByte(Pixels[At + k] * F);
        }
    }
}

// Draws an emblem without any file: a yellow ring around a shape chosen by faction, on a
// transparent ground. Unlisted names get a plain blue disc. A Size of zero or less returns an
// empty vector.
std::vector<std::uint8_t> BuildFallbackFactionIcon(const std::string& Faction, int Size)
{
    const int N = std::max(Size, 0);
    std::vector<std::uint8_t> Out(static_cast<std::size_t>(N) * N * 4, 0);
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Faction);
    float Base[3] = {0.3f, 0.72f, 1.0f};
    for (const IconEmblemStyle& S : kIconEmblemColours)
        if (Compact == S.Name) {
            Base[0] = S.R, Base[1] = S.G, Base[2] = S.B;
        }
    // The centre falls between pixels for even sizes. For N = 32, C is 15.5 and R is 13.76, which
    // keeps the disc clear of the picture's edge.
    const double C = (N - 1) / 2.0;
    const double R = 0.43 * N;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double Dx = x - C, Dy = y - C;
            const double Dist = std::sqrt(Dx * Dx + Dy * Dy);
            const bool InDisc = Dist <= R;
            const bool Border = InDisc && Dist >= R - 2.0;
            // The plain disc is the default. Below, core becomes a square, tll a diamond, gok
            // diagonal stripes five pixels wide in every nine, talon a shape that narrows upwards
            // and downwards, and rumad a cross clipped to the disc.
            bool Fill = InDisc && Dist <= R - 2.0;
            const double Ax = std::abs(Dx), Ay = std::abs(Dy);
            if (Compact == "core")
                Fill = std::max(Ax, Ay) <= 0.72 * R;
            else if (Compact == "tll")
                Fill = Ax + Ay <= 1.1 * R;
            else if (Compact == "gok")
                Fill = Fill && (x + y) % 9 <= 4;
            else if (Compact == "talon")
                Fill = Ay < 0.7 * R && Ax < R * (0.82 - Ay / (1.8 * R));
            else if (Compact == "rumad")
                Fill = Dist <= R - 2.0 && (Ax < 0.34 * R || Ay < 0.34 * R);
            std::uint8_t* Px = &Out[(static_cast<std::size_t>(y) * N + x) * 4];
            // The ring is tested first, so it stays unbroken where a shape reaches into it.
            if (Border) {
                Px[0] = 255, Px[1] = 245, Px[2] = 80, Px[3] = 255;
            } else if (Fill) {
                // Brightness falls from 1.0 at the centre to 0.7 at radius R. The min holds it at
                // 0.7 for the diamond's tips, which pass the disc: at N = 32 the pixel 14.5 across
                // and 0.5 down from the centre is filled although R is 13.76.
                const double Shade = 0.7 + 0.3 * (1.0 - std::min(1.0, Dist / R));
                for (int k = 0; k < 3; ++k)
                    Px[k] = IconClampByte(Base[k] * Shade * 255.0);
                Px[3] = 255;
            }
        }
    return Out;
}

// Gives fully transparent pixels the average colour of their visible neighbours and keeps their
// alpha at 0. Linear filtering blends the colour of clear texels into the outline, so black ones
// would show as a dark fringe.
void BleedRankIconEdges(std::vector<std::uint8_t>& Pixels, int Width, int Height)
{
    if (Pixels.empty() || Width <= 1 || Height <= 1)
        return;
    const std::size_t W = static_cast<std::size_t>(Width), H = static_cast<std::size_t>(Height);
    if (Pixels.size() < W * H * 4)
        return;
    const std::vector<std::uint8_t> Source = Pixels;
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) {
            const std::size_t At = (y * W + x) * 4;
            // Visible pixels are never changed, and only they are sampled below, so the bleed goes
            // exactly one pixel deep.
            if (Source[At + 3] != 0)
                continue;
            int Count = 0, Sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    // Signed arithmetic is needed here: at x = 0 the left neighbour is -1, which
                    // would wrap round in size_t and pass for a huge index.
                    const long Nx = static_cast<long>(x) + dx, Ny = static_cast<long>(y) + dy;
                    if (Nx < 0 || Ny < 0 || Nx >= static_cast<long>(W) || Ny >= static_cast<long>(H))
                        continue;
                    const std::size_t N = (static_cast<std::size_t>(Ny) * W + static_cast<std::size_t>(Nx)) * 4;
                    if (Source[N + 3] == 0)
                        continue;
                    ++Count;
                    for (int k = 0; k < 3; ++k)
                        Sum[k] += Source[N + k];
                }
            if (Count == 0)
                continue;
            // Integer mean: two visible neighbours with red 200 and 101 give 301 / 2 = 150.
            for (int k = 0; k < 3; ++k)
                Pixels[At + k] = static_cast<std::uint8_t>(Sum[k] / Count);
        }
}

// [SECTION] Archive source

bool ReadArchiveEntryBytes(struct archive* Reader, std::vector<std::uint8_t>& Bytes)
{
    // True means the entry was read to its end, and Bytes may still be empty. On false Bytes can
    // hold a partial picture, and the rest of the entry is still unread.
    Bytes.clear();
    std::uint8_t Chunk[32768];
    for (;;) {
        const la_ssize_t Got = archive_read_data(Reader, Chunk, sizeof(Chunk));
        if (Got == 0)
            return true;
        if (Got < 0)
            return false;
        // Pictures are small; a bigger entry is not one, and is never buffered whole.
        if (Bytes.size() + static_cast<std::size_t>(Got) > kUnitsyncMaxPictureBytes)
            return false;
        Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
    }
}

// Walks the archive once and keeps the decodable picture with the highest score. Pixels, Width and
// Height are written only when a picture is found.
bool ReadFactionPictureFromArchive(const fs::path& Archive, const std::string& Faction,
                                   std::vector<std::uint8_t>& Pixels, int& Width, int& Height)
{
    struct archive* Reader = archive_read_new();
    if (!Reader)
        return false;
    archive_read_support_filter_all(Reader);
    archive_read_support_format_all(Reader);
    if (archive_read_open_filename(Reader, Archive.c_str(), 10240) != ARCHIVE_OK) {
        archive_read_free(Reader);
        return false;
    }
    // Starting at 0 means entries scored 0 are never read. Between equal scores the earlier entry
    // stays.
    int BestScore = 0;
    bool HaveBest = false;
    std::vector<std::uint8_t> Bytes;
    struct archive_entry* Entry = nullptr;
    for (;;) {
        // ARCHIVE_WARN still delivers a usable entry. End of archive and the other codes end the
        // walk, and the best picture found until then is still returned.
        const int Header = archive_read_next_header(Reader, &Entry);
        if (Header != ARCHIVE_OK && Header != ARCHIVE_WARN)
            break;
        const char* Name = archive_entry_pathname(Entry);
        const int Score = Name ? ScoreFactionArchiveEntry(Name, Faction) : 0;
        // Only an entry that could beat the best so far is read at all.
        if (!Name || Score <= BestScore) {
            IconSkipArchiveEntry(Reader);
            continue;
        }
        if (!ReadArchiveEntryBytes(Reader, Bytes)) {
            IconSkipArchiveEntry(Reader); // the rest of an entry past the bound
            continue;
        }
        // An empty entry was already read to its end, so there is nothing to skip before the next
        // header.
        if (Bytes.empty())
            continue;
        // Decoding into a separate buffer protects the best picture so far. BestScore rises only
        // after a successful decode, so a broken picture scored 90 doesn't shut out a sound one
        // scored 60.
        std::vector<std::uint8_t> Decoded;
        int W = 0, H = 0;
        if (!LoadImageRGBAFromMemory(Bytes.data(), Bytes.size(), Decoded, W, H, nullptr))
            continue;
        Pixels = std::move(Decoded);
        Width = W;
        Height = H;
        BestScore = Score;
        HaveBest = true;
        // Ends the walk early and saves unpacking the remaining entries.
        if (Score == 100)
            break;
    }
    archive_read_free(Reader);
    return HaveBest;
}

// [SECTION] Faction icons

void SpringLobbyWindow::InvalidateFactionIcons()
{
    // Icons are searched for again the next time they are drawn. Rank icons stay cached.
    if (pView)
        IconDeleteTextures(pView->FactionIconCache);
}

// Looks up or builds the icon for a faction in the current game. Sources are tried in order: loose
// files, unitsync, game archives, bundled assets, a generated emblem. The returned reference
// survives later insertions into the map, but not a cache clear, so use it at once and don't store
// it.
const SpringLobbyView::FactionIcon& SpringLobbyView::EnsureFactionIcon(const std::string& Faction)
{
    // A finished content scan may have brought pictures: search every key again.
    if (Window && Window->LocalScanGeneration != FactionIconScanGeneration) {
        IconDeleteTextures(FactionIconCache);
        FactionIconScanGeneration = Window->LocalScanGeneration;
    }
    const springlobby::BattleInfo* Battle = Window ? Window->GetCurrentBattle() : nullptr;
    // The game is part of the key because two games may have different pictures for the same
    // faction name. Outside a battle the key begins with ":".
    const std::string Key = springlobby::NormalizeLobbyIdentity(Battle ? Battle->GameName : std::string()) + ":"
                            + springlobby::NormalizeLobbyIdentity(Faction);
    if (auto Found = FactionIconCache.find(Key); Found != FactionIconCache.end())
        return Found->second;

    // Asset paths are kept apart because they are tried only after the game's own pictures.
    // MatchedGames points into ContentDb.Games, so that list must not change before the unitsync
    // step is over.
    std::vector<fs::path> Candidates, AssetCandidates, ArchiveCandidates;
    std::vector<const springlobby::LocalGame*> MatchedGames;
    IconScanDirectory(fs::path(AppPaths::AssetsDir()) / "vantrel" / "factions", Faction, AssetCandidates);
    {
        std::error_code Ec;
        const fs::path Cwd = fs::current_path(Ec);
        if (!Ec)
            IconScanDirectory(Cwd / "assets" / "vantrel" / "factions", Faction, AssetCandidates);
    }
    if (Window) {
        // Several folders appear in two spellings because file systems may be case-sensitive.
        static const char* const GameDirs[] = {"sidepics",     "sidedata",   "LuaUI/Images",
                                               "LuaUI/Images/factions", "LuaUI/Icons", "luaui/images",
                                               "luaui/images/factions", "luaui/icons", "unitpics"};
        for (const springlobby::LocalGame& Game : Window->ContentDb.Games) {
            // Without a battle no game is ruled out, so pictures from every local game may serve.
            if (Battle && !SpringLobbyWindow::GameNameMatches(Game, Battle->GameName))
                continue;
            MatchedGames.push_back(&Game);
            // An unpacked game is searched through file names, a packed one is left for the
            // archive step.
            if (IconIsDirectory(Game.path)) {
                for (const char* Sub : GameDirs)
                    IconScanDirectory(Game.path / Sub, Faction, Candidates);
            } else if (IconIsRegularFile(Game.path)) {
                ArchiveCandidates.push_back(Game.path);
            }
        }
        static const char* const ContentDirs[] = {"sidepics", "LuaUI/Images/factions", "LuaUI/Icons",
                                                  "luaui/images/factions", "luaui/icons"};
        for (const fs::path& Scanned : Window->ContentDb.ScannedPaths)
            for (const char* Sub : ContentDirs)
                IconScanDirectory(Scanned / Sub, Faction, Candidates);
    }

    Icon Out;
    bool Done = false;
    // The assignment inside the condition is intended: it stores the result and stops at the first
    // file that loads.
    for (const fs::path& Path : Candidates)
        if ((Done = IconLoadFile(Out, Path, "file")))
            break;

    if (!Done && Window) {
        UnitsyncSidePictureReader* Reader = UnitsyncReader();
        if (Reader->Load(Window->Settings, Window->ContentDb)) {
            for (const springlobby::LocalGame* Game : MatchedGames) {
                std::vector<std::uint8_t> Pixels;
                int Width = 0, Height = 0;
                if (!Reader->LoadSidePicture(*Game, Faction, Pixels, Width, Height))
                    continue;
                IconTakePicture(Out, Pixels, Width, Height, "unitsync:" + Game->name);
                if ((Done = Out.Loaded))
                    break;
            }
        } else {
            // This branch runs again for each uncached key that found no loose file; the flag
            // stops the message from repeating.
            if (!UnitsyncIconErrorLogged && p)
                Core::Info("[Vantrel] unitsync faction icons unavailable: %s\n", Reader->Error().c_str());
            UnitsyncIconErrorLogged = true;
        }
    }

    for (std::size_t i = 0; !Done && i < ArchiveCandidates.size(); ++i) {
        const fs::path& Archive = ArchiveCandidates[i];
        // Lowercasing lets ".SD7" match as well. Files with other extensions are not opened.
        const std::string Ext = IconAsciiLower(Archive.extension().string());
        if (!IconIsRegularFile(Archive) || (Ext != ".sd7" && Ext != ".sdz"))
            continue;
        std::vector<std::uint8_t> Pixels;
        int Width = 0, Height = 0;
        if (!ReadFactionPictureFromArchive(Archive, Faction, Pixels, Width, Height))
            continue;
        IconTakePicture(Out, Pixels, Width, Height, "archive:" + Archive.string());
        Done = Out.Loaded;
    }

    // Done is tested first, so an earlier find ends the loop before any asset is read.
    for (const fs::path& Path : AssetCandidates)
        if (Done || (Done = IconLoadFile(Out, Path, "asset")))
            break;

    if (!Done) {
        // The emblem's corners are transparent, so the matte step leaves it unchanged.
        std::vector<std::uint8_t> Pixels = BuildFallbackFactionIcon(Faction, 32);
        IconTakePicture(Out, Pixels, 32, 32, "generated");
    }

    if (p)
        Core::Info("[Vantrel] faction icon '%s' source=%s\n", Faction.c_str(),
                   Out.Source.empty() ? "none" : Out.Source.c_str());
    // The record is cached even when no texture could be made. Otherwise the whole search would
    // run again on every draw.
    return FactionIconCache.emplace(Key, std::move(Out)).first->second;
}

// Fits the icon into the box without distorting it and centres it; y grows upwards, so yTop is the
// larger value. Without a texture it paints a coloured badge with the faction's initial.
void SpringLobbyView::DrawFactionIcon(const std::string& Faction, double x1, double yTop, double x2, double yBottom)
{
    const Icon& Entry = EnsureFactionIcon(Faction);
    // The tiny minimum keeps an empty or reversed box from causing a division by zero.
    const double w = std::max(x2 - x1, 1e-9), h = std::max(yTop - yBottom, 1e-9);
    const double W = IconDrawableSide(true), H = IconDrawableSide(false);
    const double Aspect =
        Entry.Width > 0 && Entry.Height > 0 ? static_cast<double>(Entry.Width) / Entry.Height : 1.0;
    // Shapes are compared in pixels, since a unit of x and a unit of y cover different pixel
    // counts. A 0.1 by 0.1 box on a 1600 by 800 drawable has ratio 2, so a square icon gets DrawW
    // = 0.1 * 800 / 1600 = 0.05 and a margin of 0.025 on each side.
    double DrawW = w, DrawH = h;
    if ((w * W) / (h * H) > Aspect)
        DrawW = Aspect * h * H / W;
    else
        DrawH = (w / Aspect) * W / H;
    const double Top = yTop - (h - DrawH) / 2.0, Bottom = Top - DrawH;
    const double Left = x1 + (w - DrawW) / 2.0, Right = Left + DrawW;
    Rend* R = p ? p->pRend : nullptr;

    if (Entry.Loaded && Entry.TextureID != 0) {
        if (R)
            R->drawTexturedQuad(Entry.TextureID, float(Left), float(Top), float(Right), float(Bottom), 0.0f, 0.0f,
                                1.0f, 1.0f, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
        return;
    }

    static const IconBadgeStyle Badges[] = {
        {"core", GLColor(0.92f, 0.12f, 0.08f, 1.0f)},  {"claw", GLColor(0.92f, 0.12f, 0.08f, 1.0f)},
        {"tll", GLColor(0.12f, 0.78f, 0.24f, 1.0f)},   {"sphere", GLColor(0.12f, 0.78f, 0.24f, 1.0f)},
        {"talon", GLColor(0.95f, 0.66f, 0.08f, 1.0f)}, {"gear", GLColor(0.95f, 0.66f, 0.08f, 1.0f)},
        {"gok", GLColor(0.56f, 0.26f, 0.95f, 1.0f)},   {"rumad", GLColor(0.92f, 0.24f, 0.78f, 1.0f)},
    };
    GLColor Colour(0.2f, 0.55f, 0.95f, 1.0f);
    const std::string Compact = springlobby::NormalizeLobbyIdentity(Faction);
    for (const IconBadgeStyle& B : Badges)
        if (Compact == B.Name) {
            Colour = B.Colour;
            break;
        }
    if (R) {
        // The black rectangle shows as a thin rim because the coloured one on top is inset by
        // 0.002.
        R->drawRect(float(Left), float(Top), float(Right), float(Bottom), GLColor(0.0f, 0.0f, 0.0f, 1.0f));
        R->drawRect(float(Left + 0.002), float(Top - 0.002), float(Right - 0.002), float(Bottom + 0.002), Colour);
    }
    std::string Initial = "?";
    if (!Faction.empty()) {
        const char C = Faction[0];
        Initial = std::string(1, C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C);
    }
    DrawText(Initial, Left + 0.34 * DrawW, (Top + Bottom) / 2.0 + 0.006, 11, GLColor(1.0f, 1.0f, 0.8f, 1.0f));
    if (R) {
        const GLColor Edge(0.025f, 0.035f, 0.04f, 1.0f);
        R->drawLine(float(Left), float(Top), float(Right), float(Top), Edge, 1.0f);
        R->drawLine(float(Left), float(Bottom), float(Right), float(Bottom), Edge, 1.0f);
        R->drawLine(float(Left), float(Top), float(Left), float(Bottom), Edge, 1.0f);
        R->drawLine(float(Right), float(Top), float(Right), float(Bottom), Edge, 1.0f);
    }
}

// [SECTION] Rank icons

fs::path VantrelRankIconPath(int Rank)
{
    const std::string Name = Rank >= 0 && Rank <= 7 ? "rank" + std::to_string(Rank) + ".png" : "rank_unknown.png";
    return fs::path(AppPaths::AssetsDir()) / "vantrel" / "ranks" / "24" / Name;
}

std::string RankTooltipText(int Rank)
{
    // Widening before adding 1 avoids overflow for the largest int. Rank 0 reads "Rank 1: Newbie",
    // rank 9 "Rank 10: Unknown" and any negative rank "Rank ?: Unknown".
    const std::string Shown = Rank < 0 ? std::string("?") : std::to_string(static_cast<long long>(Rank) + 1);
    const char* Name = Rank >= 0 && Rank <= 7 ? kRankNames[Rank] : "Unknown";
    return "Rank " + Shown + ": " + Name;
}

const SpringLobbyView::FactionIcon& SpringLobbyView::EnsureRankIcon(int Rank)
{
    // All ranks outside 0 to 7 share the slot -1, which also selects the unknown picture, so odd
    // values can't make the cache grow.
    const int Key = Rank >= 0 && Rank <= 7 ? Rank : -1;
    if (auto Found = RankIconCache.find(Key); Found != RankIconCache.end())
        return Found->second;
    const fs::path Path = VantrelRankIconPath(Key);
    std::vector<std::uint8_t> Pixels;
    int Width = 0, Height = 0;
    std::string Error;
    Icon Out;
    if (LoadImageRGBAFromFile(Path.string(), Pixels, Width, Height, &Error)) {
        // Has to come before the upload, which copies the pixels as they are at that moment.
        BleedRankIconEdges(Pixels, Width, Height);
        if (!Pixels.empty() && Width > 0 && Height > 0) {
            Out.TextureID = UploadRGBAIconTexture(Pixels, Width, Height);
            Out.Loaded = Out.TextureID != 0;
            Out.Width = Width;
            Out.Height = Height;
        }
    } else if (p) {
        Core::Info("[Vantrel] rank icon load failed: rank=%d path='%s' error='%s'\n", Key, Path.c_str(),
                   Error.c_str());
    }
    // Failures are cached too, so a missing file is not reopened and logged on every draw.
    return RankIconCache.emplace(Key, std::move(Out)).first->second;
}

void SpringLobbyView::DrawRankIcon(int Rank, double x1, double yTop, double x2, double yBottom)
{
    const Icon& Entry = EnsureRankIcon(Rank);
    double MaxW = 0.018, MaxH = 0.018;
    if (p && p->pCoreSDL && p->pCoreSDL->Width > 0 && p->pCoreSDL->Height > 0) {
        // The view is two units wide, so 48 / Width is 24 pixels: 0.025 on a 1920-pixel drawable.
        // The icon is thus capped at 24 pixels and centred in larger boxes.
        MaxW = 48.0 / p->pCoreSDL->Width;
        MaxH = 48.0 / p->pCoreSDL->Height;
    }
    const double BoxW = std::min(MaxW, std::max(x2 - x1, 0.001));
    const double BoxH = std::min(MaxH, std::max(yTop - yBottom, 0.001));
    const double Cx = (x1 + x2) / 2.0, Cy = (yTop + yBottom) / 2.0;
    const double Left = Cx - BoxW / 2.0, Right = Cx + BoxW / 2.0, Top = Cy + BoxH / 2.0, Bottom = Cy - BoxH / 2.0;
    if (!p)
        return;
    if (Entry.Loaded && Entry.TextureID != 0) {
        if (p->pRend)
            p->pRend->drawTexturedQuad(Entry.TextureID, float(Left), float(Top), float(Right), float(Bottom), 0.0f,
                                       0.0f, 1.0f, 1.0f, GLColor(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, false);
    } else if (TTF* Font = RankFont()) {
        const std::string Text = Rank >= 0 ? std::to_string(static_cast<long long>(Rank) + 1) : std::string("?");
        Font->Text3DL(Text.c_str(), float(Left + 0.003), float(Cy + 0.006), 0.0f, RankTextPx(),
                      Rank >= 0 ? kText : kDim);
    }
    // The tooltip is only requested here, because anything drawn after it would cover it. A later
    // hovered icon overwrites the request, and the rank is passed on unclamped so that the text
    // can show its real number.
    if (p->pMouse && PointIn(p->pMouse->X3D, p->pMouse->Y3D, Left, Top, Right, Bottom)) {
        PendingRankTooltip = true;
        PendingRankTooltipRank = Rank;
        PendingRankTooltipX = Right;
        PendingRankTooltipY = Top;
    }
}

void SpringLobbyView::DrawRankTooltip(int Rank, double x, double y)
{
    const std::string Text = RankTooltipText(Rank);
    TTF* Font = RankFont();
    double Cell = 0.01;
    // A non-null Font implies that p is set, as RankFont checks it. The factor 2 converts pixels
    // to view units.
    if (Font && p->pCoreSDL && p->pCoreSDL->Width > 0)
        Cell = Font->GetCellWidth(RankTextPx()) * 2.0 / p->pCoreSDL->Width;
    // With the default cell of 0.01, the 14 characters of "Rank 1: Newbie" give 0.14 + 0.024 =
    // 0.164.
    const double Width = std::max(static_cast<double>(Text.size()) * Cell + 0.024, 0.15);
    double Left = x + 0.012;
    // A box that would pass the right edge moves to the left of the anchor. With x = 0.9 and width
    // 0.164 the right side would be at 1.076, so Left becomes 0.724.
    if (Left + Width > 0.98)
        Left = std::max(x - Width - 0.012, -0.98);
    const double Top = std::min(y + 0.022, 0.98), Bottom = Top - 0.038, Right = Left + Width;
    Rend* R = p ? p->pRend : nullptr;
    if (!R)
        return;
    R->drawRect(float(Left), float(Top), float(Right), float(Bottom), GLColor(0.006f, 0.012f, 0.018f, 1.0f));
    R->drawLine(float(Left), float(Top), float(Right), float(Top), kHot, 1.2f);
    R->drawLine(float(Left), float(Bottom), float(Right), float(Bottom), kBorder, 1.0f);
    R->drawLine(float(Left), float(Top), float(Left), float(Bottom), kBorder, 1.0f);
    R->drawLine(float(Right), float(Top), float(Right), float(Bottom), kBorder, 1.0f);
    if (Font)
        Font->Text3DL(Text.c_str(), float(Left + 0.01), float(Top - 0.014), 0.0f, RankTextPx(), kHot);
}
