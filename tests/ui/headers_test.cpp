// The toolkit's header types: UTF-8 measuring and cutting, signals, key-action routing and
// rectangles.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/glgeometry.h"
#include "ui/glkeyaction.h"
#include "ui/glutf8.h"
#include "ui/signalslot.h"
#include "text_rules.h"

namespace {

// Feeds tables of texts and room widths to the GLUtf8 functions, then checks signals, key routing
// and rectangles with small fixed cases. Widths are in cells, where a wide character takes two and
// a combining mark none, while offsets are in bytes. ElideMiddleApart cuts several texts together,
// so its tests check mostly rules and few exact strings: CutPieces splits a result at its marks,
// KeepsItsPart judges whether a row still shows where it differs, and ExpectEachKeepsItsPart
// applies that to a pair.
const std::string kAcute = "\xC3\xA9";           // U+00E9, 2 bytes
const std::string kCombining = "\xCC\x81";       // U+0301
const std::string kIdeograph = "\xE4\xB8\xAD";   // U+4E2D, wide
const std::string kEmoji = "\xF0\x9F\x98\x80";   // U+1F600, wide

TEST(headers, DisplayWidth)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int Begin, End, Width;
    };
    // An end of -1 means the end of the text, and offsets out of range are clamped. In "a",
    // ideograph, "b" the offset 2 falls inside the ideograph, which fills bytes 1 to 3, so
    // counting starts at byte 1: 2 + 1 = 3 cells. Bytes that form no whole character count one
    // cell each, as do the two left when the end cuts an ideograph.
    const Case Cases[] = {
        {"a and U+00E9", "a" + kAcute, 0, -1, 2},
        {"an ideograph", kIdeograph, 0, -1, 2},
        {"an emoji", kEmoji, 0, -1, 2},
        {"e and a combining acute", "e" + kCombining, 0, -1, 1},
        {"a tab", "\t", 0, -1, 0},
        {"DEL counts one", "\x7F", 0, -1, 1},
        {"end beyond the text", "abc", 0, 99, 3},
        {"begin inside a character moves back", "a" + kIdeograph + "b", 2, -1, 3},
        {"begin past end", "abc", 5, 2, 0},
        {"negative begin", "abc", -4, 2, 2},
        {"stray continuation byte counts one", "a\x80z", 0, -1, 3},
        {"truncated sequence counts one per byte", "\xE4\xB8", 0, -1, 2},
        {"end cuts a sequence", kIdeograph, 0, 2, 2},
        {"empty", "", 0, -1, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::DisplayWidth(C.Text, C.Begin, C.End), C.Width) << C.Name;
}

TEST(headers, ValidPrefixLength)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int End, Length;
    };
    // The result is the longest run of whole characters from the start that ends at or before End.
    // It stops at the first bad byte: "ab", F8, "c" gives 2 although the "c" after it is fine. "a"
    // and three bytes of an emoji give 1, since the tail is incomplete.
    const Case Cases[] = {
        {"two-byte character does not fit", "a" + kAcute, 2, 1},
        {"two-byte character fits", "a" + kAcute, 3, 3},
        {"stray continuation second byte", "a\x80" "bc", 4, 1},
        {"end below 1", "abc", 0, 0},
        {"negative end", "abc", -3, 0},
        {"end beyond the text", "abc", 10, 3},
        {"invalid lead byte", "ab\xF8" "c", 4, 2},
        {"incomplete four-byte tail", "a" + kEmoji.substr(0, 3), 4, 1},
        {"whole emoji", kEmoji + "x", 5, 5},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::ValidPrefixLength(C.Text, C.End), C.Length) << C.Name;
}

TEST(headers, TruncateToWidth)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int Columns;
        bool bEllipsis;
        std::string Result;
    };
    const std::string Cjk = kIdeograph + kIdeograph + kIdeograph;
    // The ellipsis takes three of the columns: at 5, two are left and "abcdef" becomes "ab...".
    // With only 2 columns it does not fit and the text is cut plainly. Three ideographs at 4 leave
    // one cell beside the ellipsis, too little for a wide character, so the ellipsis stands alone.
    const Case Cases[] = {
        {"ellipsis", "abcdef", 5, true, "ab..."},
        {"no ellipsis", "abcdef", 5, false, "abcde"},
        {"no room for the ellipsis at 2", "abc", 2, true, "ab"},
        {"fits unchanged", "abc", 3, true, "abc"},
        {"zero columns", "abc", 0, false, ""},
        {"negative columns", "abc", -1, true, ""},
        {"odd width leaves a column empty", Cjk, 5, false, kIdeograph + kIdeograph},
        {"odd width with ellipsis", Cjk, 4, true, "..."},
        {"wide at 3 with ellipsis", kIdeograph + "abcdef", 5, true, kIdeograph + "..."},
        {"combining mark stays with its letter", "e" + kCombining + "xyz", 3, false, "e" + kCombining + "xy"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::TruncateToWidth(C.Text, C.Columns, C.bEllipsis), C.Result) << C.Name;
}

// A path cut in its middle keeps its start and, with two thirds of the room, its file name.
TEST(headers, ElideMiddle)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int Columns;
        std::string Result;
    };
    const std::string Cjk = kIdeograph + kIdeograph + kIdeograph + kIdeograph;
    // At 15 columns the mark leaves 12: a third, 4, goes to the start "/hom" and 8 to the end
    // "port.pdf". At 7 columns 4 are left: one for "a" and three for an ideograph and "b". At 3
    // columns the mark would fill the room, so the start alone is shown.
    const Case Cases[] = {
        {"fits", "/home/a.pdf", 11, "/home/a.pdf"},
        {"start and end", "/home/user/projects/report.pdf", 15, "/hom...port.pdf"},
        {"too narrow for the mark", "/home/user", 3, "/ho"},
        {"wide characters stay whole", "a" + Cjk + "b", 7, "a..." + kIdeograph + "b"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(GLUtf8::ElideMiddle(C.Text, C.Columns), C.Result) << C.Name;
        EXPECT_LE(GLUtf8::DisplayWidth(GLUtf8::ElideMiddle(C.Text, C.Columns)), C.Columns) << C.Name;
    }
}

// A text cut at its end keeps as much as fits with its mark, and never ends on a number: a
// figure the cut would split or end on is left out whole.
TEST(headers, CutAtEnd)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        int Columns;
        std::string Result;
    };
    // This mark is one cell wide. At 7 columns six are left, "mit 10" would split the figure, and
    // the cut goes back to "mit ". At 9 the room ends right on "100%", which is dropped as well;
    // at 10 the blank after it fits, so the figure is known to be whole and stays. "#1" does not
    // count as a figure. "100000 frames" has no word in front to fall back to, so its digits are
    // split.
    const Case Cases[] = {
        {"fits", "Audio input unavailable", 23, "Audio input unavailable"},
        {"cut within a word", "Audio input unavailable", 10, "Audio inp\u2026"},
        {"a figure split", "mit 100% Lautstärke", 7, "mit \u2026"},
        {"a figure ending the room", "mit 100% Lautstärke", 9, "mit \u2026"},
        {"a figure and its blank", "mit 100% Lautstärke", 10, "mit 100% \u2026"},
        {"a figure and its unit", "took 6.1GB of room", 9, "took \u2026"},
        {"not a figure", "cut #1 100%.ogg", 7, "cut #1\u2026"},
        {"a figure without a word before it", "100000 frames", 4, "100\u2026"},
        {"wide characters count as cells", "Zoë für Zoë", 8, "Zoë für\u2026"},
        {"no room", "abc", 0, ""},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(GLUtf8::CutAtEnd(C.Text, C.Columns), C.Result) << C.Name;
        EXPECT_LE(GLUtf8::DisplayWidth(GLUtf8::CutAtEnd(C.Text, C.Columns)), C.Columns) << C.Name;
    }
}

// Names alike but for their middle stay apart when cut: each keeps where they differ, within
// the room and with a mark where text was left out; names that read apart anyway, or that are
// the same, are cut as ElideMiddle cuts them.
TEST(headers, ElideMiddleApart)
{
    // Numbers below 10 get a leading zero, so that the names have the same length and differ in
    // digits alone.
    const auto Clips = [](int Count) {
        std::vector<std::string> Names;
        for (int I = 1; I <= Count; ++I)
            Names.push_back("Clip " + std::string(I < 10 ? "0" : "") + std::to_string(I) +
                            " with a long description for the columns");
        return Names;
    };
    const auto Tracks = [](int Count) {
        std::vector<std::string> Names;
        for (int I = 1; I <= Count; ++I)
            Names.push_back("Artist Name - Album " + std::to_string(1000 + I) + " - Title for the artist column.mp3");
        return Names;
    };
    struct Case
    {
        const char* Name;
        std::vector<std::string> Texts;
        int Columns;
        std::vector<std::string> Want; // empty: only the general rules below
    };
    // The plain middle cut would turn both names of the first case into "Clip... columns". Keeping
    // the number gives "Clip 01...lumns", 7 + 3 + 5 = 15 cells. In the last case the differing
    // word does not fit whole, so a cut takes two marks and keeps three cells of it: 1 + 3 + 3 + 3
    // + 1 = 11.
    const Case Cases[] = {
        {"differ near the start", {"Clip 01 for the columns", "Clip 02 for the columns"}, 15,
         {"Clip 01...lumns", "Clip 02...lumns"}},
        {"differ near the end", {"columns shown for clip 01.mp4", "columns shown for clip 02.mp4"}, 15,
         {"colu...p 01.mp4", "colu...p 02.mp4"}},
        {"differ in the middle", {"Artist - 0001 - Title.mp3", "Artist - 0002 - Title.mp3"}, 16, {}},
        {"apart already: plain middle elision", {"/home/user/projects/report.pdf", "/home/user/notes/list.txt"}, 15,
         {"/hom...port.pdf", "/hom...list.txt"}},
        {"the same texts stay the same", {"/home/user/projects/report.pdf", "/home/user/projects/report.pdf"}, 15,
         {"/hom...port.pdf", "/hom...port.pdf"}},
        {"fits", {"a.txt", "b.txt"}, 10, {"a.txt", "b.txt"}},
        {"21 clips", Clips(21), 15, {}},
        {"500 tracks", Tracks(500), 24, {}},
        {"500 tracks, narrow", Tracks(500), 12, {}},
        {"non-ASCII", {"Кириллица العربية 01 конец.jpg", "Кириллица العربية 02 конец.jpg"}, 14, {}},
        {"the word where they differ wider than the room",
         {"player_Alpha12_of_the_northern_front_xx", "player_Alpha16_of_the_northern_front_xx"}, 11,
         {"p...a12...x", "p...a16...x"}},
    };
    for (const Case& C : Cases) {
        const std::vector<std::string> Shown = GLUtf8::ElideMiddleApart(C.Texts, C.Columns);
        // Results are matched to their texts by index below, so the counts must agree before the
        // loop runs.
        ASSERT_EQ(Shown.size(), C.Texts.size()) << C.Name;
        if (!C.Want.empty())
            EXPECT_EQ(Shown, C.Want) << C.Name;
        // Maps each shown row to the full text it stands for, to find two different texts that
        // read alike.
        std::map<std::string, std::string> FullOf;
        for (size_t I = 0; I < Shown.size(); ++I) {
            EXPECT_LE(GLUtf8::DisplayWidth(Shown[I]), C.Columns) << C.Name << ": " << Shown[I];
            if (Shown[I] != C.Texts[I]) {
                EXPECT_NE(Shown[I].find("..."), std::string::npos) << C.Name << ": cut without a mark: " << Shown[I];
                EXPECT_FALSE(Shown[I].starts_with("...") || Shown[I].ends_with("..."))
                    << C.Name << ": an end left out: " << Shown[I];
            }
            // emplace leaves an earlier entry in place and returns it, so At->second is then the
            // text that was first shown this way. Equal rows are accepted if their full texts are
            // equal too.
            const auto [At, bNew] = FullOf.emplace(Shown[I], C.Texts[I]);
            EXPECT_TRUE(bNew || At->second == C.Texts[I])
                << C.Name << ": \"" << C.Texts[I] << "\" and \"" << At->second << "\" both read \"" << Shown[I] << "\"";
        }
    }
}

// The pieces of a cut text between its marks ("..." or "…"), in order.
std::vector<std::string> CutPieces(const std::string& Shown)
{
    // Starts with one empty piece, so a text with n marks always gives n + 1 pieces: "p...a12...x"
    // gives "p", "a12" and "x". A mark at either end leaves an empty piece there, which callers
    // use to detect a lost end.
    std::vector<std::string> Pieces(1);
    for (size_t At = 0; At < Shown.size();) {
        // Both marks are three bytes long, three dots or the single character E2 80 A6, so one
        // step of 3 fits either. Near the end compare looks only at the bytes that are left, so it
        // does not read past the text.
        if (Shown.compare(At, 3, "...") == 0 || Shown.compare(At, 3, "\xE2\x80\xA6") == 0) {
            Pieces.emplace_back();
            At += 3;
        } else {
            Pieces.back() += Shown[At++];
        }
    }
    return Pieces;
}

// A letter, or a byte of a character beyond ASCII, as against a separator (" ", "_", "/").
bool IsLetterAt(const std::string& Text, size_t At)
{
    // The cast matters: a plain char may be negative for bytes from 0x80 on, which isalnum does
    // not accept and which would fail the comparison.
    const unsigned char Byte = static_cast<unsigned char>(Text[At]);
    return Byte >= 0x80 || std::isalnum(Byte);
}

// Whether Shown, cut from Text, keeps some of Text's own part (the bytes from Differ to Same,
// where it differs from another row) beyond a run of letters under three cells that a mark
// cuts out of a word of that part: "cam...e_take_4" keeps only "e" of "one". A piece found
// more than once in the text counts wherever it shows most.
bool KeepsItsPart(const std::string& Text, const std::string& Shown, size_t Differ, size_t Same)
{
    const std::vector<std::string> Pieces = CutPieces(Shown);
    // Fewer than two pieces means that nothing was cut, and an empty range means that this text
    // has no part of its own, as with a name that is the start of the other one.
    if (Pieces.size() < 2 || Differ >= Same)
        return true;
    const auto Cells = [&](size_t A, size_t B) { return GLUtf8::DisplayWidth(Text, int(A), int(B)); };
    for (size_t K = 0; K < Pieces.size(); ++K) {
        // The search moves on by one byte, not by the length of the piece, so overlapping places
        // are tried too.
        for (size_t Begin = Text.find(Pieces[K]); Begin != std::string::npos; Begin = Text.find(Pieces[K], Begin + 1)) {
            // The first piece can stand only at the start of the text and the last only at its
            // end. Without this a short last piece such as "a" could be counted at an earlier
            // place where it is not shown.
            if ((K == 0 && Begin != 0) || (K + 1 == Pieces.size() && Begin + Pieces[K].size() != Text.size()))
                continue;
            const size_t End = Begin + Pieces[K].size();
            // The part of this piece that lies within the text's own range; it is empty if the
            // piece shows only what the rows share.
            size_t Own = std::max(Begin, Differ), OwnEnd = std::min(End, Same);
            if (Own >= OwnEnd)
                continue;
            // A mark before or after the piece that hides some of the part, inside a word.
            if (K > 0 && Differ < Begin && IsLetterAt(Text, Begin - 1) && IsLetterAt(Text, Begin)) {
                // Take "camera_one_take_4" beside "camera_two_take_4": the own part is bytes 7 to
                // 10, "one". In "cam...e_take_4" the last piece begins at byte 9, inside that
                // word. The run of letters there is "e", one cell and so under three; Own moves up
                // to 10, nothing of the part is left, and this piece does not count.
                size_t Run = Begin;
                while (Run < End && IsLetterAt(Text, Run))
                    ++Run;
                if (Cells(Begin, Run) < 3)
                    Own = std::max(Own, Run);
            }
            if (K + 1 < Pieces.size() && Same > End && IsLetterAt(Text, End) && IsLetterAt(Text, End - 1)) {
                // The same step for a mark behind the piece, walking left from it: a short run of
                // letters at the end of the piece is taken off the own range.
                size_t Run = End;
                while (Run > Begin && IsLetterAt(Text, Run - 1))
                    --Run;
                if (Cells(Run, End) < 3)
                    OwnEnd = std::min(OwnEnd, Run);
            }
            if (Own < OwnEnd)
                return true;
        }
    }
    return false;
}

// Each of two rows keeps enough of where the two texts differ to be read apart.
void ExpectEachKeepsItsPart(const std::string& A, const std::string& ShownA, const std::string& B,
                            const std::string& ShownB, const std::string& At)
{
    // The own part of each text lies between the start and the end that the two have in common.
    // Both are measured in bytes and then moved to character borders.
    size_t Prefix = 0;
    const size_t Limit = std::min(A.size(), B.size());
    while (Prefix < Limit && A[Prefix] == B[Prefix])
        ++Prefix;
    // Two characters can share their first byte: Ö is C3 96 and Ü is C3 9C. Stepping back over
    // continuation bytes (10xxxxxx) puts the whole character into the part that differs. If the
    // prefix is all of A, the index reads the string's closing zero, which ends the loop.
    while (Prefix > 0 && (static_cast<unsigned char>(A[Prefix]) & 0xC0) == 0x80)
        --Prefix;
    size_t Suffix = 0;
    // Limit - Prefix keeps the common end from overlapping the common start. For "name_1" and
    // "name_10" the prefix takes the whole shorter text, so the suffix stays 0 and the shorter one
    // has no part of its own.
    while (Suffix < Limit - Prefix && A[A.size() - 1 - Suffix] == B[B.size() - 1 - Suffix])
        ++Suffix;
    // Worked out for each text, since the lengths may differ while the suffix is the same. Here
    // the border moves forward, so a character cut by the byte comparison counts as part of the
    // difference.
    const auto Same = [&](const std::string& Text) {
        size_t At = Text.size() - Suffix;
        while (At < Text.size() && (static_cast<unsigned char>(Text[At]) & 0xC0) == 0x80)
            ++At;
        return At;
    };
    EXPECT_TRUE(KeepsItsPart(A, ShownA, Prefix, Same(A)) && KeepsItsPart(B, ShownB, Prefix, Same(B)))
        << At << " and \"" << ShownB << "\" (of \"" << B << "\") differ only by a letter or two beside a mark";
}

// The texts of each caller, cut together at every room: a list box's file names (one
// the other less a word inserted), a table's paths, a room's player names, a CD's track
// titles and a video pane's clips. A cut with one mark shows all the room but its mark, and a
// text that is each other one less a piece ("bars-build.configure.log" beside
// "bars-build-address.configure.log"), having no part of its own to keep, gets the plain cut
// and never shows less of itself than the longer ones. With CutMarks::Fewest a cut has at
// most two marks, "..." only, and one with a single mark fills the room.
TEST(headers, ElideMiddleApartShowsAsMuchOfAShorterText)
{
    struct Case
    {
        const char* Caller;
        std::vector<std::string> Texts;
        std::string Extension;
    };
    // In each group the first text is every longer one with a single stretch taken out, so the
    // comparison with the plain cut has a subject in each. The 200 character case repeats one
    // letter, so its pieces can be found in many places.
    const Case Cases[] = {
        {"list box, an inserted word",
         {"bars-build.configure.log", "bars-build-address.configure.log", "bars-build-address-sanitizer.configure.log"},
         ".log"},
        {"table, paths", {"/srv/renders/take_1.txt", "/srv/renders_of_the_harbour/take_1.txt",
                          "/srv/renders_of_the_harbour_v2/take_1.txt"}, ".txt"},
        {"room, player names", {"Commander_of_the_front", "Commander_of_the_northern_front",
                                "Commander_of_the_far_northern_front"}, ""},
        {"CD, track titles", {"Artist - Album - Title.flac", "Artist - Album 1001 - Title.flac",
                              "Artist - Album 1001 (Remastered) - Title.flac"}, ".flac"},
        {"video pane, clips", {"clip_01.mp4", "clip_01_long_take_of_the_harbour.mp4"}, ".mp4"},
        {"non-ASCII, # and %",
         {"\xC3\x9cn\xC3\xAF_#1_100%.txt", "\xC3\x9cn\xC3\xAF_#1_\xC3\xA5\xC3\xA4\xC3\xB6_100%.txt"},
         ".txt"},
        {"200 characters",
         {std::string(200, 'a') + ".bin", std::string(150, 'a') + "_b_" + std::string(50, 'a') + ".bin"},
         ".bin"},
    };
    const auto Cells = [](const std::string& Text) { return GLUtf8::DisplayWidth(Text); };
    for (const Case& C : Cases)
        for (int Room = 8; Room <= 60; ++Room) {
            // The same texts and room are cut twice, once with the default marks and once with the
            // fewest. The checks on AsNeeded come first, those on One after them.
            const std::vector<std::string> AsNeeded = GLUtf8::ElideMiddleApart(C.Texts, Room);
            const std::vector<std::string> One = GLUtf8::ElideMiddleApart(C.Texts, Room, GLUtf8::CutMarks::Fewest);
            for (size_t I = 0; I < C.Texts.size(); ++I) {
                const std::string At = std::string(C.Caller) + " at " + std::to_string(Room) + ": ";
                const std::string& Text = C.Texts[I];
                const std::vector<std::string> Pieces = CutPieces(AsNeeded[I]);
                // Two pieces mean one mark. The rule that the room is filled applies only to a cut
                // made with three dots; one with the single character mark is passed over.
                if (AsNeeded[I] != Text && Pieces.size() == 2 && AsNeeded[I].find("...") != std::string::npos)
                    EXPECT_EQ(Cells(AsNeeded[I]), Room) << At << "\"" << AsNeeded[I] << "\" leaves room unused";
                // Every other text less a piece: nothing of its own to keep.
                if (std::all_of(C.Texts.begin(), C.Texts.end(), [&](const std::string& Other) {
                        return Other == Text || tarvik_test::LessAPiece(Text, Other);
                    }))
                    EXPECT_EQ(AsNeeded[I], GLUtf8::ElideMiddle(Text, Room))
                        << At << "\"" << Text << "\" is each other text less a piece";
                EXPECT_LE(Cells(One[I]), Room) << At << One[I];
                // A text shown whole has no marks or pieces to check.
                if (One[I] == Text)
                    continue;
                const std::vector<std::string> OnePieces = CutPieces(One[I]);
                EXPECT_EQ(One[I].find("\xE2\x80\xA6"), std::string::npos) << At << One[I];
                // Has to stop the test: without a mark, the first and the last piece would be the
                // same one and the checks below would mean nothing.
                ASSERT_GE(OnePieces.size(), 2u) << At << One[I];
                EXPECT_LE(OnePieces.size(), 3u) << At << "\"" << One[I] << "\" has more than two marks";
                EXPECT_TRUE(Text.starts_with(OnePieces.front()) && Text.ends_with(OnePieces.back())) << At << One[I];
                // Only a cut with one mark must use the whole room; with two marks some cells may
                // stay empty.
                if (OnePieces.size() != 2)
                    continue;
                EXPECT_EQ(Cells(One[I]), Room) << At << "\"" << One[I] << "\" leaves room unused";
                // Applies only where the result equals the plain cut. At 24 cells that cut gives
                // its end 14 of the 21 cells beside the mark, ample for ".flac", the longest
                // extension here. Below 24 no extension is demanded.
                if (!C.Extension.empty() && Room >= 24 && One[I] == GLUtf8::ElideMiddle(Text, Room))
                    EXPECT_TRUE(One[I].ends_with(C.Extension)) << At << "\"" << One[I] << "\" loses its extension";
            }
        }
}

// Families of names alike but for one or more places (the start, the middle or the end of a
// word, with and without separators around it, ASCII and not), cut together at every room
// from 8 to 40 cells: no two rows read alike, not even but for a letter or two a mark cuts
// from the word where they differ ("cam...e_take_4" beside "cam...o_take_4"), each fits its room, keeps its two
// ends, is made of pieces of its text in their order, and a piece kept between two marks
// reads as a word.
TEST(headers, ElideMiddleApartAtEveryRoom)
{
    // Calls Name with 0 to Count - 1 and collects the results, so a family is described by the
    // rule that tells its members apart.
    const auto Family = [](int Count, auto&& Name) {
        std::vector<std::string> Names;
        for (int I = 0; I < Count; ++I)
            Names.push_back(Name(I));
        return Names;
    };
    const auto Two = [](int I) { return std::string(I < 10 ? "0" : "") + std::to_string(I); };
    // The words repeat after six, so a larger family has to add a number, as the one of twelve
    // non-ASCII names does with Two.
    const auto Word = [](int I) {
        static const char* const Words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
        return std::string(Words[I % 6]);
    };
    // The literal is split after AF and B8 because a hex escape takes in every hex digit that
    // follows, and the letters "c" and "d" would be read as part of it.
    const std::string Uni = "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9";   // Ünïcødé
    const std::string Wide = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";       // three wide letters
    struct Case
    {
        const char* Name;
        std::vector<std::string> Texts;
        // Raised where a row has to keep two separate places and the narrowest rooms cannot hold
        // both.
        int Least = 8; // the narrowest room tried
    };
    const Case Cases[] = {
        {"inside the first word, no separator",
         Family(60, [&](int I) { return "player" + Two(I + 1) + "name_xx"; })},
        {"inside the first word, long tail",
         Family(20, [&](int I) { return "player" + Two(I) + "name_of_the_northern_front_xx"; })},
        {"at the start of a word after a separator",
         Family(20, [&](int I) { return "player_" + Two(I) + "name_of_the_northern_front_xx"; })},
        {"at the end of a word",
         Family(12, [&](int I) { return "The_Cold_Place_of_the_Acid" + Two(I) + "_and_more_text_xx"; })},
        {"whole words differ in the middle",
         Family(6, [&](int I) { return "aaaa long model name for the catalogue " + Word(I) + " then the same tail"; })},
        {"words that differ after a shared start",
         Family(6, [&](int I) { return "/home/user/projects/render_" + Word(I) + "_scenes/out/frame.png"; })},
        {"the very end", Family(15, [&](int I) { return "a_long_recording_of_the_camera_" + Two(I); })},
        {"the very start", Family(15, [&](int I) { return Two(I) + "_a_long_recording_of_the_camera.mp4"; })},
        {"two places in one word", Family(16, [&](int I) {
             // Sixteen names from two digits of four values each: 6 gives "set2x1". Neither digit
             // is enough alone, since four names share each value.
             return "the_long_folder_name_set" + std::to_string(I % 4) + "x" + std::to_string(I / 4) + "_take.wav";
         })},
        // Sixteen rows whose two differences lie far apart need both kept: "set0...e0.wav".
        {"two places far apart", Family(16, [&](int I) {
             // The same 4 x 4 scheme with the digits at opposite ends: 6 gives "set2" at the start
             // and "take1" at the end.
             return "set" + std::to_string(I % 4) + "_of_the_long_folder_name_take" + std::to_string(I / 4) + ".wav";
         }), 12},
        {"several digits and lengths",
         Family(30, [&](int I) { return "track" + std::to_string(I * 7) + "mix_for_the_long_album_name.flac"; })},
        {"non-ASCII names alike but for their middle",
         Family(12, [&](int I) { return Uni + "_" + Word(I) + Two(I) + "_of_the_northern_front_Indeed"; })},
        {"non-ASCII letters differ", {Uni + "_long_name_Ö_of_the_front", Uni + "_long_name_Ü_of_the_front",
                                      Uni + "_long_name_É_of_the_front"}},
        {"inside a non-ASCII word",
         Family(12, [&](int I) { return Uni + Two(I) + Uni + "_and_the_same_long_end"; })},
        {"wide letters", Family(10, [&](int I) { return Wide + Wide + Two(I) + Wide + "_the_same_long_end"; })},
        {"short words differ between separators", {"camera_one_take_4", "camera_two_take_4", "camera_six_take_4"}},
        {"words alike at their ends", Family(5, [&](int I) {
             // All five end in "a", and beta and delta even share "ta", so the common end of two
             // names begins inside the word and not at the separator.
             static const char* const Greek[] = {"alpha", "beta", "gamma", "delta", "omega"};
             return "box_long_prefix_" + std::string(Greek[I]) + "_same_suffix.obj";
         })},
        // The longer cut where the plain cut hides "_v2", the shorter whole beside it.
        {"one whole beside one cut", {"/srv/renders_of_the_harbour/t_1.txt", "/srv/render_v2s_of_the_harbour/t_1.txt"}},
        {"a name and the same name longer",
         {"folder_of_the_project_name_1", "folder_of_the_project_name_10", "folder_of_the_project_name_100"}},
    };
    for (const Case& C : Cases) {
        for (int Room = C.Least; Room <= 40; ++Room) {
            const std::vector<std::string> Shown = GLUtf8::ElideMiddleApart(C.Texts, Room);
            ASSERT_EQ(Shown.size(), C.Texts.size()) << C.Name;
            std::map<std::string, std::string> FullOf;
            for (size_t I = 0; I < Shown.size(); ++I) {
                const std::string At = std::string(C.Name) + " at " + std::to_string(Room) + ": \"" + Shown[I] + "\"";
                // Each row is held against the earlier ones, which covers each pair once. Equal
                // texts have nothing to tell apart, and different texts shown alike are left to
                // the map below.
                for (size_t J = 0; J < I; ++J)
                    if (C.Texts[J] != C.Texts[I] && Shown[J] != Shown[I])
                        ExpectEachKeepsItsPart(C.Texts[I], Shown[I], C.Texts[J], Shown[J], At);
                EXPECT_LE(GLUtf8::DisplayWidth(Shown[I]), Room) << At;
                // The valid prefix reaches the full length only if no character was cut in two on
                // either side of a mark.
                EXPECT_EQ(GLUtf8::ValidPrefixLength(Shown[I], int(Shown[I].size())), int(Shown[I].size()))
                    << At << " cuts a character";
                const auto [Seen, bNew] = FullOf.emplace(Shown[I], C.Texts[I]);
                EXPECT_TRUE(bNew || Seen->second == C.Texts[I])
                    << At << " reads as \"" << C.Texts[I] << "\" and \"" << Seen->second << "\" both";
                if (Shown[I] == C.Texts[I])
                    continue;
                const std::vector<std::string> Pieces = CutPieces(Shown[I]);
                // Also guards the reads of the first and last piece and the loop over the pieces
                // between them.
                ASSERT_GE(Pieces.size(), 2u) << At << " cut without a mark";
                EXPECT_FALSE(Pieces.front().empty() || Pieces.back().empty()) << At << " leaves out an end";
                EXPECT_TRUE(C.Texts[I].starts_with(Pieces.front()) && C.Texts[I].ends_with(Pieces.back())) << At;
                // The middle pieces are searched for from here on, each one behind the one before,
                // so a piece that is in the text but out of order is not found.
                size_t From = Pieces.front().size();
                for (size_t K = 1; K + 1 < Pieces.size(); ++K) {
                    const size_t Found = C.Texts[I].find(Pieces[K], From);
                    EXPECT_NE(Found, std::string::npos) << At << ": \"" << Pieces[K] << "\" out of its place";
                    // A failed search is already reported; going on with npos would spoil From for
                    // the pieces that follow.
                    if (Found == std::string::npos)
                        continue;
                    From = Found + Pieces[K].size();
                    // Three cells, or as many as two wide letters around it leave.
                    const int Before = GLUtf8::PrevCharIndex(C.Texts[I], int(Found));
                    // A piece under three cells is accepted when the characters on both sides of
                    // it take two cells each, as around "01" between wide letters, where it could
                    // grow only by two cells at a time.
                    const bool bWideAround =
                        GLUtf8::DisplayWidth(C.Texts[I], Before, int(Found)) == 2 &&
                        GLUtf8::DisplayWidth(C.Texts[I], int(From), GLUtf8::NextCharIndex(C.Texts[I], int(From))) == 2;
                    EXPECT_TRUE(GLUtf8::DisplayWidth(Pieces[K]) >= 3 || bWideAround)
                        << At << ": a kept part of fewer than three";
                }
                // The last middle piece has to end before the closing piece begins, or the row
                // would show the same bytes of the text twice.
                EXPECT_LE(From, C.Texts[I].size() - Pieces.back().size()) << At;
            }
        }
    }
}

TEST(headers, DecodingRules)
{
    EXPECT_EQ(GLUtf8::DecodeCodepoint(kEmoji, 0, 4), 0x1F600u);
    // With three of the four bytes in range the sequence is not decoded and its first byte is
    // returned; NextIndex below likewise moves on by a single byte, so a walk over broken text
    // still advances.
    EXPECT_EQ(GLUtf8::DecodeCodepoint(kEmoji, 0, 3), 0xF0u) << "incomplete: the byte itself";
    EXPECT_EQ(GLUtf8::DecodeCodepoint("\xC0\x80", 0, 2), 0u) << "overlong passes";
    EXPECT_EQ(GLUtf8::DecodeCodepoint("\xED\xA0\x80", 0, 3), 0xD800u) << "surrogate passes";
    EXPECT_EQ(GLUtf8::NextIndex(kEmoji, 0, 4), 4);
    EXPECT_EQ(GLUtf8::NextIndex(kEmoji, 0, 2), 1);
    // Mostly values at the borders of a range, such as FFE6 with two cells and FFE7 with one, or
    // 3FFFD and 3FFFE. Control characters differ: 1F counts none, while 7F and 85 count one. 36F
    // and FE0F take no cell, as they only change the character before them.
    const std::pair<std::uint32_t, int> Widths[] = {{0x1F, 0}, {0x20, 1}, {0x7F, 1}, {0x85, 1}, {0x36F, 0},
                                                    {0x1100, 2}, {0x2329, 2}, {0xAC00, 2}, {0xD7A4, 1},
                                                    {0xFE0F, 0}, {0xFE10, 2}, {0xFFE6, 2}, {0xFFE7, 1},
                                                    {0x1FAFF, 2}, {0x3FFFD, 2}, {0x3FFFE, 1}};
    for (const auto& [Codepoint, Width] : Widths)
        EXPECT_EQ(GLUtf8::CellWidth(Codepoint), Width) << std::hex << Codepoint;
}

TEST(headers, SignalOrderCopiesAndSlotsAddedDuringEmit)
{
    Signal<std::string> Changed;
    std::vector<std::string> Got;
    // Assigns to its parameter on purpose: if the slots shared one string, the second would
    // receive "changed" and not "x".
    Changed.connect([&](std::string Text) {
        Got.push_back("1:" + Text);
        Text = "changed";
    });
    Changed.connect([&](std::string Text) {
        Got.push_back("2:" + Text);
        // True only while two slots exist, so the third is added once; without the check each emit
        // would add one more.
        if (Changed.slots.size() == 2)
            Changed.connect([&](std::string Late) { Got.push_back("3:" + Late); });
    });
    const std::string Arg = "x";
    Changed.emit(Arg);
    EXPECT_EQ(Got, (std::vector<std::string>{"1:x", "2:x"})) << "each slot gets its own copy; late slot waits";
    Got.clear();
    // A temporary this time, after the const variable above; the second slot must still receive
    // "y" after the first has had its copy.
    Changed.emit(std::string("y"));
    EXPECT_EQ(Got, (std::vector<std::string>{"1:y", "2:y", "3:y"}));

    Signal<> Clicked;
    int Clicks = 0;
    Clicked.connect([&] { ++Clicks; });
    Clicked.emit();
    EXPECT_EQ(Clicks, 1);
    Signal<std::string, std::string> Pair;
    std::string Joined;
    Pair.connect([&](std::string A, std::string B) { Joined = A + B; });
    Pair.emit("a", "b");
    EXPECT_EQ(Joined, "ab");
    // Put into the list directly to get an empty std::function. Calling one throws
    // bad_function_call, and emit must let that through to its caller.
    Clicked.slots.emplace_back();
    EXPECT_THROW(Clicked.emit(), std::bad_function_call) << "an empty slot is a programming error";
}

TEST(headers, KeyActionRouting)
{
    struct Case
    {
        GLKeyAction Action;
        bool bExecutorAnswer;
        bool bConsumed;
        bool bExecutorCalled;
    };
    // Where the executor must not be called, its answer is set to the opposite of the expected
    // result, so a stray call shows in the return value as well as in the count. Consume is
    // handled without asking. For real commands the executor's answer is the result, so Activate,
    // answered with false, stays unconsumed. The values 32 and -1 stand for no known action and
    // are not passed on.
    const Case Cases[] = {
        {GLKeyAction::None, true, false, false},
        {GLKeyAction::PassThrough, true, false, false},
        {GLKeyAction::Consume, false, true, false},
        {GLKeyAction::PassToFocusedChild, true, false, false},
        {GLKeyAction::CyclePanelTabFocus, true, false, false},
        {GLKeyAction::MoveLeft, true, true, true},
        {GLKeyAction::Activate, false, false, true},
        {GLKeyAction::SelectAll, true, true, true},
        {GLKeyAction(32), true, false, false},
        {GLKeyAction(-1), true, false, false},
    };
    for (const Case& C : Cases) {
        std::vector<GLKeyAction> Calls;
        const bool bConsumed = GLDispatchKeyAction(C.Action, [&](GLKeyAction Action) {
            Calls.push_back(Action);
            return C.bExecutorAnswer;
        });
        EXPECT_EQ(bConsumed, C.bConsumed) << int(C.Action);
        EXPECT_EQ(Calls.size(), C.bExecutorCalled ? 1u : 0u) << int(C.Action);
        // The count was checked without stopping the test, so the first entry is read only if
        // there is one.
        if (!Calls.empty()) {
            EXPECT_EQ(Calls[0], C.Action);
        }
    }
}

TEST(headers, RectangleEdges)
{
    // The order is left, top, right, bottom, and y grows upwards, so a valid rectangle has its top
    // value above its bottom value.
    const GLGeometry::Rect R{-0.5, 0.5, 0.5, -0.5};
    EXPECT_TRUE(GLGeometry::IsValidRect(R));
    // Edges that meet make the rectangle invalid: it needs a width and a height above zero.
    EXPECT_FALSE(GLGeometry::IsValidRect(-0.5, 0.5, 0.5, 0.5)) << "YTop equal to YBottom";
    EXPECT_FALSE(GLGeometry::IsValidRect(0.5, 0.5, 0.5, -0.5)) << "zero width";
    EXPECT_FALSE(GLGeometry::IsValidRect(0.5, -0.5, -0.5, 0.5)) << "inverted";
    // All four edges count as inside, and so does the corner (0.5, 0.5); a point 0.01 beyond an
    // edge does not.
    const std::pair<std::pair<double, double>, bool> Points[] = {
        {{0.5, 0.0}, true},  {{-0.5, 0.0}, true},  {{0.0, 0.5}, true},    {{0.0, -0.5}, true},
        {{0.5, 0.5}, true},  {{0.51, 0.0}, false}, {{0.0, -0.51}, false}, {{0.0, 0.0}, true},
    };
    for (const auto& [Point, bInside] : Points)
        EXPECT_EQ(GLGeometry::PointInRect(Point.first, Point.second, R), bInside)
            << Point.first << ", " << Point.second;
}

} // namespace
