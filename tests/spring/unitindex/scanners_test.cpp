// The unit index's scanners against std::regex with the ECMAScript patterns they stand for:
// every match of a hand-made table and of seeded Lua-like texts, with positions and groups;
// and inputs of 1 MiB (a block comment, a line, a string) on a thread with a 256 KiB stack,
// where std::regex would overflow the stack.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_index_internal.h"
#include "temp_dir.h"

namespace {

namespace ui = tarvik_spring::unit_index;

// Pairs a regex with the scanner that has to find the same matches. RegexMatches and
// ScannerMatches turn both sides into lists of strings in one format, so a test compares them with
// plain equality, and a wrong position, a wrong group and a missing match all show up as different
// lists.
struct ScannerPattern
{
    const char* Name;
    const char* Regex;
    // Only the regex side reads this. Scan gets no such flag, so a scanner paired with true has to
    // ignore case by itself.
    bool bIcase;
    // Stays within 0 to 2: ScannerMatches can print just Group1 and Group2, so with 3 the lists
    // would differ on every match.
    int Groups; // compared groups
    // Takes the text, the offset to search from and the match to fill, and returns false when
    // nothing more is found. std::function lets plain functions and the lambdas that fix a field
    // name share one type.
    std::function<bool(std::string_view, std::size_t, ui::ScanMatch&)> Scan;
};

std::vector<ScannerPattern> ScannerPatterns()
{
    // A row added here is picked up by both agreement tests. In the rows with a lambda, the field
    // name stands in the regex and again in the call, and the two have to stay equal.
    return {
        {"block comment", R"(--\[\[[\s\S]*?\]\])", false, 0, ui::ScanBlockComment},
        {"line comment", R"(--[^\n\r]*)", false, 0, ui::ScanLineComment},
        {"first table key", R"((?:return\s*)?\{\s*\[?([A-Za-z0-9_]+)\]?\s*=)", true, 1, ui::ScanFirstTableKey},
        {"string field name", R"(\bname\b\s*=\s*(["'])(.*?)\1)", true, 2,
         [](std::string_view T, std::size_t F, ui::ScanMatch& M) { return ui::ScanStringField(T, "name", F, M); }},
        {"number field maxDamage", R"(\bmaxDamage\b\s*=\s*(-?[0-9]+(?:\.[0-9]+)?))", true, 1,
         [](std::string_view T, std::size_t F, ui::ScanMatch& M) { return ui::ScanNumberField(T, "maxDamage", F, M); }},
        {"table start weapons", R"(\bweapons\b\s*=\s*\{)", true, 0,
         [](std::string_view T, std::size_t F, ui::ScanMatch& M) { return ui::ScanTableStart(T, "weapons", F, M); }},
        {"weapon entry start", R"(\b([A-Za-z0-9_]+)\b\s*=\s*\{)", true, 1, ui::ScanWeaponEntryStart},
        {"weapon reference", R"(\b(?:def|weapon)\b\s*=\s*(["'])(.*?)\1)", true, 2, ui::ScanWeaponReference},
        {"first number", R"((-?[0-9]+(?:\.[0-9]+)?))", false, 1, ui::ScanFirstNumber},
    };
}

// Every match as "begin end [group...]", left to right without overlap.
std::vector<std::string> RegexMatches(const ScannerPattern& P, const std::string& Text)
{
    auto Flags = std::regex::ECMAScript;
    if (P.bIcase)
        Flags |= std::regex::icase;
    // The iterator below keeps a pointer to this object, so it needs a name and must outlive the
    // loop.
    const std::regex Re(P.Regex, Flags);
    std::vector<std::string> Out;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator(); ++It) {
        const std::smatch& M = *It;
        // Positions count from the start of Text, not from the end of the previous match, as the
        // scanner offsets do.
        std::string Line = std::to_string(M.position(0)) + " " + std::to_string(M.position(0) + M.length(0));
        for (int G = 1; G <= P.Groups; ++G)
            Line += " [" + M[G].str() + "]";
        Out.push_back(Line);
    }
    return Out;
}

std::vector<std::string> ScannerMatches(const ScannerPattern& P, const std::string& Text)
{
    std::vector<std::string> Out;
    ui::ScanMatch M;
    // The scanner gets the whole text and an offset, not a cut-off rest, so it can still see the
    // character before From that a word boundary depends on. The loop ends only because none of
    // the patterns can match an empty string: a match with End equal to From would repeat forever.
    // From may equal the size, so scanners must accept an empty rest. First number on "a-1 -2.5.3
    // --4" gives "1 3 [-1]", "4 8 [-2.5]", "9 10 [3]" and "12 14 [-4]".
    for (std::size_t From = 0; From <= Text.size() && P.Scan(Text, From, M); From = M.End) {
        std::string Line = std::to_string(M.Begin) + " " + std::to_string(M.End);
        if (P.Groups >= 1)
            Line += " [" + std::string(M.Group1) + "]";
        if (P.Groups >= 2)
            Line += " [" + std::string(M.Group2) + "]";
        Out.push_back(Line);
    }
    return Out;
}

// Short texts of Lua-ish tokens that meet every branch of the patterns.
std::string ScannerRandomText(std::mt19937& Random)
{
    // Tokens are joined without separators, so "x" and "name" also make "xname", where the word
    // boundary must fail. The last token is one two-byte UTF-8 letter, which puts bytes outside
    // ASCII next to words.
    static const char* Tokens[] = {"name", "NAME", "Name", "fullname", "name_", "def", "DEF", "weapon", "Weapons",
                                   "weapons", "maxDamage", "maxdamage", "return", "RETURN", "{", "}", "[", "]", "=",
                                   " ", "  ", "\n", "\r", "\t", "\"", "'", "-", "--", "--[[", "]]", "[[", "1", "25",
                                   "2.5", ".", "5.", "e3", "x", "_", "armcom", "\\", ",", "a1", "\v", "\xc3\xa9"};
    // Both bounds are inclusive, hence the size minus one.
    std::uniform_int_distribution<int> Count(1, 24), Pick(0, int(std::size(Tokens)) - 1);
    std::string Text;
    for (int I = Count(Random); I > 0; --I)
        Text += Tokens[Pick(Random)];
    return Text;
}

// Runs Body on a thread with a 256 KiB stack.
void RunOnSmallStack(std::function<void()> Body)
{
    // std::thread offers no way to set the stack size, so pthread is used directly.
    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    pthread_attr_setstacksize(&Attr, 256 * 1024);
    pthread_t Thread;
    // Without captures the lambda converts to the function pointer pthread_create wants. Body
    // travels as the argument by address, which stays valid because the join comes before this
    // function returns.
    auto Start = [](void* Arg) -> void* {
        (*static_cast<std::function<void()>*>(Arg))();
        return nullptr;
    };
    // A failed assertion leaves only this helper. The caller goes on with bParsed still false and
    // reports that too.
    ASSERT_EQ(pthread_create(&Thread, &Attr, Start, &Body), 0);
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attr);
}

} // namespace

TEST(scanners, AgreeWithTheRegexOnATable)
{
    // Many entries are near misses. In "{ [ a ] =" the space after the bracket prevents a table
    // key, while "{ [a] =" has one. For the text with "a' the double quote never closes, so the
    // string field is found at the second name, as "11 21 ['] [b]".
    const std::vector<std::string> Texts = {
        "", "name = \"x\"", "Name='y' name = \"z\"", "fullname = \"no\" name=\"yes\"", "name = \"a' name = 'b'",
        "name =\n\"next line\"", "name = \"split\nline\" name = 'ok'", "name = \"\"", "_name = \"x\"", "name2 = \"x\"",
        "maxDamage = 12.5", "maxDamage=-3", "maxdamage = .5", "MAXDAMAGE = 7.", "maxDamage = 1.5e3", "maxDamage = - 4",
        "maxDamage = x maxDamage = 9", "return { armcom = {", "return{[armcom]=", "{ [ a ] =", "{ [a] =", "{[a]]=",
        "x = { y = 1 }", "return\n{\n  key = 1", "returnx { a = 1", "{ = }", "{ a b = 1 } { c = 2 }",
        "weapons = { { def = \"A\" }, { weapon = 'B' }, { def = \"C' } }", "weaponsx = {", "weapons= {", "weapons =\t{",
        "--[[ a ]] b --[[ c ]]", "--[[ never closed", "--[[]]", "--[[ ] ]]", "-- a\r-- b\n--", "---", "a-1 -2.5.3 --4",
        "12.", "1.2.3", "-", "-.5", "a_b = { c = {} }", "1x = {", "x1 = {", "é = {", "name = \"é\"",
    };
    for (const ScannerPattern& P : ScannerPatterns())
        for (const std::string& Text : Texts)
            EXPECT_EQ(ScannerMatches(P, Text), RegexMatches(P, Text)) << P.Name << " on [" << Text << "]";
}

TEST(scanners, AgreeWithTheRegexOnGeneratedTexts)
{
    // A fixed seed repeats the same texts on each run with the same standard library.
    std::mt19937 Random(20261219);
    const std::vector<ScannerPattern> Patterns = ScannerPatterns();
    int Disagreements = 0;
    // The limit keeps a broken scanner from flooding the log. It is tested between texts, so the
    // last text still goes through the remaining patterns.
    for (int I = 0; I < 4000 && Disagreements < 10; ++I) {
        const std::string Text = ScannerRandomText(Random);
        for (const ScannerPattern& P : Patterns) {
            const auto Ours = ScannerMatches(P, Text), Theirs = RegexMatches(P, Text);
            if (Ours != Theirs) {
                ++Disagreements;
                ADD_FAILURE() << P.Name << " on [" << Text << "]: " << testing::PrintToString(Ours) << " vs "
                              << testing::PrintToString(Theirs);
            }
        }
    }
}

TEST(scanners, TableBodiesMatchBracesAndSkipQuotes)
{
    struct Case
    {
        const char* Text;
        bool bFound;
        // Expected text between the outer braces, spaces included. It is ignored when bFound is
        // false.
        const char* Body;
    } Cases[] = {
        {"weapons = { a }", true, " a "},
        {"weapons = { { } x }", true, " { } x "},
        {"weapons = { \"}\" }", true, " \"}\" "},
        {"weapons = { '\\'}' }", true, " '\\'}' "},
        {"weapons = { \"open }", false, ""},
        {"weapons = { 'a\\", false, ""},
        {"weapons = { { }", false, ""},
        {"weapons = x", false, ""},
        {"WEAPONS = {1} weapons = {2}", true, "1"},
    };
    for (const Case& C : Cases) {
        // The marker shows that a failed extraction leaves the output string as it was.
        std::string Body = "unchanged";
        EXPECT_EQ(ui::ExtractLuaTableBody(C.Text, "weapons", Body), C.bFound) << C.Text;
        EXPECT_EQ(Body, C.bFound ? C.Body : "unchanged") << C.Text;
    }
}

TEST(scanners, OneMebibyteInputsOnASmallStack)
{
    tarvik_test::TempDir Dir;
    // 1 MiB is four times the small stack, so even one byte of stack per character would overflow
    // it.
    const std::string Big(1 << 20, 'a');
    struct Case
    {
        const char* Name;
        std::string Text;
        // Null means that the expected name is Big itself.
        const char* Display;
    } Cases[] = {
        {"block comment", "--[[" + Big + "]]\nreturn { armcom = { name = \"After\" } }", "After"},
        {"line comment", "return { armcom = {\n--" + Big + "\nname = \"After\" } }", "After"},
        {"long line", "return { armcom = { description = " + Big + ", name = \"After\" } }", "After"},
        {"string", "return { armcom = { name = \"" + Big + "\" } }", nullptr},
        {"unclosed string", "return { armcom = { weapons = { \"" + Big + " } name = 'After' } }", "After"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / "big.lua";
        tarvik_test::WriteFile(Path, C.Text);
        TechAUnitDef Unit;
        bool bParsed = false;
        std::string Body;
        RunOnSmallStack([&] {
            bParsed = TechAUnitIndex().ParseUnitFile(Path, Unit);
            // Only has to return without exhausting the stack. Its result goes unchecked, since in
            // the unclosed string case the closing brace counts as quoted text.
            ui::ExtractLuaTableBody(C.Text, "armcom", Body);
        });
        EXPECT_TRUE(bParsed);
        EXPECT_EQ(Unit.InternalName, "armcom");
        EXPECT_EQ(Unit.DisplayName, C.Display ? std::string(C.Display) : Big);
    }
}
