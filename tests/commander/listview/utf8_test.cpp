// The list cuts its texts with the toolkit's GLUtf8 helpers; these are its cases.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudlistview_internal.h"
#include "text_rules.h"
#include "ui/glutf8.h"

namespace {

TEST(utf8, TruncateToWidth)
{
    const std::string Wide = "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80"; // three CJK characters, 2 columns each
    struct Case
    {
        std::string In;
        int Columns;
        bool bEllipsis;
        std::string Out;
    };
    const Case Cases[] = {
        {"abcdefgh", 5, true, "ab..."},
        {"abcdefgh", 3, true, "..."},
        {"abcdefgh", 2, true, "ab"},
        {"abc", 3, true, "abc"},
        {"abcdefgh", 0, true, ""},
        {"abcdefgh", -4, false, ""},
        {"", 5, true, ""},
        {Wide, 5, true, "\xE4\xB8\x80..."},
        {Wide, 5, false, "\xE4\xB8\x80\xE4\xB8\x80"},
        // A combining accent right after the last character taken stays with it.
        {"abe\xCC\x81xyz", 5, true, "ab..."},
        {"ae\xCC\x81xyzw", 5, true, "ae\xCC\x81..."},
        // A lone 0xFF is one column and stays as it is.
        {"a\xFF", 2, true, "a\xFF"},
        {"ab\xFF" "cdef", 6, true, "ab\xFF..."},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLUtf8::TruncateToWidth(C.In, C.Columns, C.bEllipsis), C.Out) << C.In << " " << C.Columns;
    EXPECT_EQ(GLUtf8::DisplayWidth("a\x80" "b"), 3); // each stray byte is one column
    EXPECT_EQ(GLUtf8::DisplayWidth(Wide), 6);
}

TEST(utf8, ColumnTextFitting)
{
    namespace lvi = divazaduvudlistview_internal;
    // 100 px with 8 px padding each side and 7 px cells: floor(84 / 7) = 12 columns.
    EXPECT_EQ(lvi::ColumnTextChars(100, 8, 7), 12);
    EXPECT_EQ(GLUtf8::TruncateToWidth("abcdefghijklmnopqrstuv", lvi::ColumnTextChars(100, 8, 7), true),
              "abcdefghi...");
    // Too narrow for any character, and bad metrics: nothing.
    EXPECT_EQ(lvi::ColumnTextChars(10, 8, 7), 0);
    EXPECT_EQ(lvi::ColumnTextChars(-50, 8, 7), 0);
    EXPECT_EQ(lvi::ColumnTextChars(100, 8, 0), 84);
    EXPECT_EQ(lvi::ColumnTextChars(std::nan(""), 8, 7), 0);
}

TEST(utf8, ReplaceInvalidKeepsValidText)
{
    const std::pair<std::string, std::string> Cases[] = {
        {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xE4\xB8", "a\xEF\xBF\xBD\xEF\xBF\xBD"}, // a cut sequence
        {"", ""}};
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(GLUtf8::ReplaceInvalid(In), Out);
}

// A family of names, each one a little longer than the one before.
std::vector<std::string> Growing(const std::string& Head, const std::string& Piece, const std::string& Tail, int Count)
{
    std::vector<std::string> Names;
    std::string Middle;
    for (int I = 0; I < Count; ++I, Middle += Piece)
        Names.push_back(Head + Middle + Tail);
    return Names;
}

// The marks of a cut name: runs of three dots or more (a dot of the name may touch one), and
// whether the pieces between them are a start, parts in order and an end of the name.
struct Marks
{
    int Count = 0;
    bool bFromName = false;
    bool bEndsKept = false;
};
Marks MarksOf(const std::string& Name, const std::string& Shown)
{
    Marks M;
    std::vector<std::pair<size_t, size_t>> Runs;
    for (size_t At = Shown.find("..."); At != std::string::npos;) {
        const size_t End = std::min(Shown.find_first_not_of('.', At), Shown.size());
        Runs.emplace_back(At, End);
        At = Shown.find("...", End);
    }
    M.Count = int(Runs.size());
    if (Runs.empty())
        return M;
    M.bEndsKept = Runs.front().first > 0 && Runs.back().second < Shown.size();
    // Every piece between marks found in order in the name, the first at its start and the
    // last at its end, each run's dots beyond three given to the piece before it (or after).
    std::vector<std::string> Pieces;
    size_t Start = 0;
    for (const auto& [Begin, End] : Runs) {
        Pieces.push_back(Shown.substr(Start, Begin - Start) + std::string(End - Begin - 3, '.'));
        Start = End;
    }
    Pieces.push_back(Shown.substr(Start));
    const auto InOrder = [&](const std::vector<std::string>& P) {
        if (!Name.starts_with(P.front()) || !Name.ends_with(P.back()))
            return false;
        size_t From = P.front().size();
        for (size_t K = 1; K + 1 < P.size(); ++K) {
            const size_t Found = Name.find(P[K], From);
            if (Found == std::string::npos)
                return false;
            From = Found + P[K].size();
        }
        return From + P.back().size() <= Name.size();
    };
    M.bFromName = InOrder(Pieces);
    if (!M.bFromName) {
        // The extra dots belong to the piece after the run instead.
        Pieces.clear();
        Start = 0;
        size_t Extra = 0;
        for (const auto& [Begin, End] : Runs) {
            Pieces.push_back(std::string(Extra, '.') + Shown.substr(Start, Begin - Start));
            Extra = End - Begin - 3;
            Start = End;
        }
        Pieces.push_back(std::string(Extra, '.') + Shown.substr(Start));
        M.bFromName = InOrder(Pieces);
    }
    return M;
}

// The names of one column cut together at every width. A name alone, whatever its length, is
// cut with one "..." in one place between a start and an end of it, showing Chars - 3 cells.
// Together, a cut with one mark shows as many cells, so a shorter name cut so never shows
// less of itself than a longer one, and a name that is each other name less a piece (nothing
// of its own to keep) gets that plain cut; a second mark comes only where a name's difference
// from the others lies beyond both ends of the room, and never the one-cell mark. A label
// keeps its extension where the room allows, unless it gives that room to where it differs
// from the others. Names alike but for an inserted word ("bars-build.configure.log" beside
// "bars-build-address.configure.log"), growing in their middle, non-ASCII, with "#" and "%",
// and of 200 characters.
TEST(utf8, NameCutsKeepOneMarkAndShowAsMuchOfEachName)
{
    const std::string Uni = "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9"; // Ünïcødé
    struct Case
    {
        const char* Name;
        std::vector<std::string> Names;
        std::string Extension; // kept from 24 cells on by a cut not kept apart from the others
    };
    const Case Cases[] = {
        {"an inserted word",
         {"bars-build.configure.log", "bars-build-address.configure.log", "bars-build-address-sanitizer.configure.log",
          "bars-build.log"},
         ".log"},
        {"an inserted word, names without extension", {"bars-build.configure", "bars-build-address.configure"}, ""},
        {"growing in the middle", Growing("report", "_draft", "_final.pdf", 12), ".pdf"},
        {"growing with digits", Growing("run_2024", "7", "_4591.csv", 20), ".csv"},
        {"non-ASCII letters", Growing(Uni + "_", "\xC3\xA5\xC3\xA4", "_\xC3\xB6vers\xC3\xA4ttning.txt", 14), ".txt"},
        {"# and %", Growing("#42 100%", " done #", "% of 7.md", 10), ".md"},
        {"200 characters", {std::string(200, 'a') + ".bin", std::string(100, 'a') + "b" + std::string(99, 'a') + ".bin"},
         ".bin"},
        {"alike but for their middle",
         {"player_Alpha12_of_the_northern_front_xx.dem", "player_Alpha16_of_the_northern_front_xx.dem",
          "player_Bravo3_of_the_northern_front_xx.dem"},
         ".dem"},
    };
    const auto Cells = [](const std::string& Text) { return GLUtf8::DisplayWidth(Text); };
    for (const Case& C : Cases) {
        std::vector<std::vector<std::string>> Lists = {C.Names};
        for (const std::string& Name : C.Names)
            Lists.push_back({Name});
        for (const std::vector<std::string>& Names : Lists)
            for (int Chars = 4; Chars <= 60; ++Chars) {
                const std::vector<std::string> Shown = divazaduvudlistview_internal::ElideNamesApart(Names, Chars);
                ASSERT_EQ(Shown.size(), Names.size());
                std::vector<int> Kept(Names.size()), MarkCount(Names.size(), 0);
                for (size_t I = 0; I < Names.size(); ++I) {
                    const std::string At = std::string(C.Name) + ", " + std::to_string(Names.size()) + " names at " +
                                           std::to_string(Chars) + ": \"" + Shown[I] + "\" of \"" + Names[I] + "\"";
                    EXPECT_LE(Cells(Shown[I]), Chars) << At;
                    Kept[I] = Cells(Shown[I]);
                    if (Shown[I] == Names[I])
                        continue;
                    const Marks M = MarksOf(Names[I], Shown[I]);
                    ASSERT_GE(M.Count, 1) << At << ": cut without a mark";
                    EXPECT_EQ(Shown[I].find("\xE2\x80\xA6"), std::string::npos) << At << ": the one-cell mark";
                    EXPECT_TRUE(M.bFromName) << At << ": not pieces of the name in order";
                    if (Chars >= 5)
                        EXPECT_TRUE(M.bEndsKept) << At << ": an end left out";
                    const bool bNothingOwn = std::all_of(Names.begin(), Names.end(), [&](const std::string& Other) {
                        return Other == Names[I] || tarvik_test::LessAPiece(Names[I], Other);
                    });
                    if (Names.size() == 1 || bNothingOwn)
                        EXPECT_EQ(M.Count, 1) << At << ": more than one mark";
                    EXPECT_LE(M.Count, 2) << At;
                    Kept[I] -= 3 * M.Count;
                    MarkCount[I] = M.Count;
                    if (M.Count == 1)
                        EXPECT_EQ(Kept[I], Chars - 3) << At << ": shows less of the name than the room holds";
                    // A name kept apart from the others may give its extension's room to
                    // where it differs; the others keep it.
                    if ((Names.size() == 1 || bNothingOwn) && !C.Extension.empty() && Chars >= 24)
                        EXPECT_TRUE(Shown[I].ends_with(C.Extension)) << At << ": the extension lost";
                }
                for (size_t A = 0; A < Names.size(); ++A)
                    for (size_t B = 0; B < Names.size(); ++B)
                        if (tarvik_test::LessAPiece(Names[A], Names[B]) && MarkCount[A] <= 1)
                            EXPECT_GE(Kept[A], std::min(Cells(Names[A]), Kept[B]))
                                << C.Name << " at " << Chars << ": \"" << Shown[A] << "\" shows less of \"" << Names[A]
                                << "\" than \"" << Shown[B] << "\" of the longer \"" << Names[B] << "\"";
            }
    }
}

} // namespace
