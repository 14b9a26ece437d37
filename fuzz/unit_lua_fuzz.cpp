// Outside bytes as a TechA unit file: ParseUnitFile (through a real file) and the table scanner
// must finish without fault, and for short inputs every scanner must find exactly what
// std::regex finds with the pattern it stands for (which is only safe on short inputs).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_index_internal.h"
#include "work_folder.h"

namespace {

namespace ui = tarvik_spring::unit_index;

// Unlike assert, this still aborts in builds with NDEBUG.
void UnitLuaRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Steps the regex and the scanner through Text together; each match must agree in span and in the
// first Groups captures.
void UnitLuaCompare(const std::string& Text, const char* Pattern, bool bIcase, int Groups,
                    const std::function<bool(std::string_view, std::size_t, ui::ScanMatch&)>& Scan)
{
    auto Flags = std::regex::ECMAScript;
    if (bIcase)
        Flags |= std::regex::icase;
    const std::regex Re(Pattern, Flags);
    std::size_t From = 0;
    ui::ScanMatch M;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator(); ++It) {
        UnitLuaRequire(Scan(Text, From, M));
        // Both positions count from the start of Text, not from From.
        UnitLuaRequire(M.Begin == std::size_t(It->position(0)) && M.End == M.Begin + std::size_t(It->length(0)));
        if (Groups >= 1)
            UnitLuaRequire(M.Group1 == (*It)[1].str());
        if (Groups >= 2)
            UnitLuaRequire(M.Group2 == (*It)[2].str());
        // The search resumes where the match ended. None of the patterns used can match nothing,
        // so From moves on each time. The scanner gets the whole text because \b depends on the
        // character before From.
        From = M.End;
    }
    // The scanner must not find more than the regex did; without a regex match this is the only
    // test.
    UnitLuaRequire(!Scan(Text, From, M));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const std::string Path = (FuzzWorkFolder("unit-lua-fuzz") / "unit.lua").string();
    {
        // The inner scope closes the stream, so the bytes are on file before ParseUnitFile opens
        // it; trunc removes the rest of a longer earlier input.
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(Text.data(), std::streamsize(Text.size()));
    }
    TechAUnitIndex Index;
    Index.CacheRoot = FuzzWorkFolder("unit-lua-fuzz").string();
    TechAUnitDef Unit;
    // Rejecting the file is a valid outcome, so the fields are checked only on success.
    if (Index.ParseUnitFile(Path, Unit)) {
        UnitLuaRequire(!Unit.InternalName.empty() && Unit.SourceLuaPath == Path);
        UnitLuaRequire(Unit.WeaponSummary.empty() == Unit.WeaponDetails.empty());
    }
    std::string Body;
    ui::ExtractLuaTableBody(Text, "weapondefs", Body);
    // Holds for a missing table too, as Body starts empty.
    UnitLuaRequire(Body.size() <= Text.size());

    if (Size >= 2048)
        return 0;
    UnitLuaCompare(Text, R"(--\[\[[\s\S]*?\]\])", false, 0, ui::ScanBlockComment);
    UnitLuaCompare(Text, R"(--[^\n\r]*)", false, 0, ui::ScanLineComment);
    UnitLuaCompare(Text, R"((?:return\s*)?\{\s*\[?([A-Za-z0-9_]+)\]?\s*=)", true, 1, ui::ScanFirstTableKey);
    // Group 1 is the quote mark and group 2 the value, which ends at the next mark of the same
    // kind.
    UnitLuaCompare(Text, R"(\bname\b\s*=\s*(["'])(.*?)\1)", true, 2,
                   [](std::string_view T, std::size_t F, ui::ScanMatch& M) { return ui::ScanStringField(T, "name", F, M); });
    UnitLuaCompare(Text, R"(\bmaxDamage\b\s*=\s*(-?[0-9]+(?:\.[0-9]+)?))", true, 1,
                   [](std::string_view T, std::size_t F, ui::ScanMatch& M) {
                       return ui::ScanNumberField(T, "maxDamage", F, M);
                   });
    UnitLuaCompare(Text, R"(\bweapons\b\s*=\s*\{)", true, 0,
                   [](std::string_view T, std::size_t F, ui::ScanMatch& M) { return ui::ScanTableStart(T, "weapons", F, M); });
    UnitLuaCompare(Text, R"(\b([A-Za-z0-9_]+)\b\s*=\s*\{)", true, 1, ui::ScanWeaponEntryStart);
    UnitLuaCompare(Text, R"(\b(?:def|weapon)\b\s*=\s*(["'])(.*?)\1)", true, 2, ui::ScanWeaponReference);
    // A dot counts only between digits: "1.2.3" gives 1.2, then 3.
    UnitLuaCompare(Text, R"((-?[0-9]+(?:\.[0-9]+)?))", false, 1, ui::ScanFirstNumber);
    return 0;
}
