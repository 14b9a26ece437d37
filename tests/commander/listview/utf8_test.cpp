// The list cuts its texts with the toolkit's GLUtf8 helpers; these are its cases.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudlistview_internal.h"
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

// The names of one column cut together at every width: each cut has one "...", in one place,
// between a start and an end of its name, and shows Chars - 3 cells of it, so that a shorter
// name never shows less of itself than a longer one; a label keeps its extension where the
// room allows. Names alike but for an inserted word ("bars-build.configure.log" beside
// "bars-build-address.configure.log"), growing in their middle, non-ASCII, with "#" and "%",
// and of 200 characters; each also alone.
TEST(utf8, NameCutsKeepOneMarkAndShowAsMuchOfEachName)
{
    const std::string Uni = "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9"; // Ünïcødé
    struct Case
    {
        const char* Name;
        std::vector<std::string> Names;
        std::string Extension; // kept by every cut from 24 cells on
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
                std::vector<int> Kept(Names.size());
                for (size_t I = 0; I < Names.size(); ++I) {
                    const std::string At = std::string(C.Name) + ", " + std::to_string(Names.size()) + " names at " +
                                           std::to_string(Chars) + ": \"" + Shown[I] + "\" of \"" + Names[I] + "\"";
                    EXPECT_LE(Cells(Shown[I]), Chars) << At;
                    Kept[I] = Cells(Shown[I]);
                    if (Shown[I] == Names[I])
                        continue;
                    // The mark is a run of three dots or more (a dot of the name may touch it).
                    const size_t Mark = Shown[I].find("...");
                    ASSERT_NE(Mark, std::string::npos) << At << ": cut without a mark";
                    const size_t After = Shown[I].find_first_not_of('.', Mark);
                    const size_t RunEnd = After == std::string::npos ? Shown[I].size() : After;
                    EXPECT_EQ(Shown[I].find("...", RunEnd), std::string::npos) << At << ": a second mark";
                    bool bFromName = false;
                    for (size_t Dots = Mark; Dots + 3 <= RunEnd; ++Dots)
                        bFromName = bFromName || (Names[I].starts_with(Shown[I].substr(0, Dots)) &&
                                                  Names[I].ends_with(Shown[I].substr(Dots + 3)));
                    EXPECT_TRUE(bFromName) << At << ": not a start and an end of the name";
                    if (Chars >= 5) {
                        EXPECT_GT(Mark, 0u) << At << ": the start left out";
                        EXPECT_LT(RunEnd, Shown[I].size()) << At << ": the end left out";
                    }
                    Kept[I] -= 3;
                    EXPECT_EQ(Kept[I], Chars - 3) << At << ": shows less of the name than the room holds";
                    if (!C.Extension.empty() && Chars >= 24)
                        EXPECT_TRUE(Shown[I].ends_with(C.Extension)) << At << ": the extension lost";
                }
                for (size_t A = 0; A < Names.size(); ++A)
                    for (size_t B = 0; B < Names.size(); ++B)
                        if (Cells(Names[A]) < Cells(Names[B]))
                            EXPECT_GE(Kept[A], std::min(Cells(Names[A]), Kept[B]))
                                << C.Name << " at " << Chars << ": \"" << Shown[A] << "\" shows less of \"" << Names[A]
                                << "\" than \"" << Shown[B] << "\" of the longer \"" << Names[B] << "\"";
            }
    }
}

} // namespace
