// The unit definition index. Values come from the comment-free file text wherever their key
// first stands, found by scanners that give what the ECMAScript patterns of the header give;
// std::regex itself recurses once per character and ends the program on one long comment.
#include "spring/s3oviewerwindow_index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "spring/s3oviewerwindow_index_internal.h"
#include "spring/s3oviewerwindow_texture.h"
#include "spring/springmap_files.h"
#include "spring/techa_lua_scan.h"

namespace fs = std::filesystem;

namespace tarvik_spring::unit_index {

namespace {

// The low-level helpers are the TechA scan module's, shared with the aircraft model scan.
using techa_scan::IsDigitChar;
using techa_scan::IsSpaceChar;
using techa_scan::IsWordBoundary;
using techa_scan::IsWordChar;
using techa_scan::LowerChar;
using techa_scan::MatchAssign;
using techa_scan::MatchesWordAt;
using techa_scan::MatchNumber;
using techa_scan::NextCandidate;
using techa_scan::NoMatch;
using techa_scan::SkipSpaces;

// (["'])(.*?)\1 at At: the closing quote's position, or NoMatch.
std::size_t MatchQuoted(std::string_view Text, std::size_t At)
{
    // At may be the end of the text, when nothing follows the equals sign, so the size is tested
    // before Text[At] is read.
    if (At >= Text.size() || (Text[At] != '"' && Text[At] != '\''))
        return NoMatch;
    const char Quote = Text[At];
    for (std::size_t I = At + 1; I < Text.size(); ++I) {
        // The value closes at the next quote of the same kind: "it's" opened by a double quote
        // keeps its apostrophe. A backslash is an ordinary character here, unlike in
        // MatchingBrace.
        if (Text[I] == Quote)
            return I;
        // "." in the pattern does not match a line end, so a quote left open on its line is no
        // match, and the calling scanner goes on to a later key.
        if (Text[I] == '\n' || Text[I] == '\r')
            return NoMatch;
    }
    return NoMatch;
}

// End is a position, not a length, and must not be before Begin. The result is a view, so it lives
// no longer than Text does.
std::string_view Slice(std::string_view Text, std::size_t Begin, std::size_t End)
{
    return Text.substr(Begin, End - Begin);
}

// The "}" that closes the "{" at Open; quotes are skipped, a backslash skips the next byte.
bool MatchingBrace(std::string_view Text, std::size_t Open, std::size_t& OutClose)
{
    int Depth = 0;
    // The walk starts on the opening brace itself, which brings Depth to 1; a "}" met at Depth 1
    // is therefore the partner. For "{a={1}}" with Open 0, the "}" at 5 lowers Depth from 2 to 1
    // and the one at 6 is returned.
    for (std::size_t I = Open; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C == '{') {
            ++Depth;
        } else if (C == '}') {
            if (Depth == 1) {
                OutClose = I;
                return true;
            }
            --Depth;
        } else if (C == '"' || C == '\'') {
            std::size_t J = I + 1;
            // Braces inside a string must not change Depth. The step of 2 after a backslash can
            // pass the end of the text, hence the >= in the test below.
            while (J < Text.size() && Text[J] != C)
                J += Text[J] == '\\' ? 2 : 1;
            // A string that is not closed hides the rest of the text, so no closing brace is
            // reported.
            if (J >= Text.size())
                return false;
            I = J;
        }
    }
    return false;
}

bool LowerEquals(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (LowerChar(A[I]) != LowerChar(B[I]))
            return false;
    return true;
}

std::string LowerCopy(std::string_view Text)
{
    std::string Out(Text);
    for (char& C : Out)
        C = LowerChar(C);
    return Out;
}

// Replaces every match of Scan by one space.
template <typename ScanFn>
std::string ReplaceMatches(std::string_view Text, ScanFn&& Scan)
{
    std::string Out;
    Out.reserve(Text.size());
    std::size_t From = 0;
    ScanMatch M;
    // Scan must return a match that ends after From, or this loop would not advance. Text already
    // written to Out is not scanned again, so a match cannot form across a replaced piece.
    while (Scan(Text, From, M)) {
        Out.append(Text.substr(From, M.Begin - From));
        // The space keeps the neighbours apart: without it, "a--[[x]]b" would become the single
        // word "ab" instead of "a b".
        Out.push_back(' ');
        From = M.End;
    }
    Out.append(Text.substr(From));
    return Out;
}

} // namespace

bool ScanBlockComment(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    const std::size_t Open = Text.find("--[[", From);
    if (Open == NoMatch)
        return false;
    // The search starts behind the four opening characters, so "--[[]]" is a complete comment that
    // ends at 6.
    const std::size_t Close = Text.find("]]", Open + 4);
    if (Close == NoMatch)
        return false; // nor can a later opening find a close
    Out = ScanMatch{Open, Close + 2, {}, {}};
    return true;
}

bool ScanLineComment(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    const std::size_t Open = Text.find("--", From);
    if (Open == NoMatch)
        return false;
    // A plain loop: find_first_of calls memchr once per byte.
    std::size_t End = Open + 2;
    while (End < Text.size() && Text[End] != '\n' && Text[End] != '\r')
        ++End;
    // The line end stays outside the match, so the line after a removed comment does not join the
    // one before it.
    Out = ScanMatch{Open, End, {}, {}};
    return true;
}

// Finds the first "{ key =" and returns the key in Group1. In "return { armcom = {" the match
// begins at 0, the key is "armcom" and End is 17, just behind the equals sign.
bool ScanFirstTableKey(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    for (std::size_t I = From; I < Text.size(); ++I) {
        std::size_t Brace = NoMatch;
        if (Text[I] == '{') {
            // A brace can begin a match by itself, so when an attempt from "return" fails, the
            // same brace is not tried with better luck later: both ways run the same test from the
            // brace on.
            Brace = I;
        } else if (LowerChar(Text[I]) == 'r' && I + 6 <= Text.size() && LowerEquals(Text.substr(I, 6), "return")) {
            const std::size_t After = SkipSpaces(Text, I + 6);
            if (After < Text.size() && Text[After] == '{')
                Brace = After;
        }
        if (Brace == NoMatch)
            continue;
        std::size_t K = SkipSpaces(Text, Brace + 1);
        // The bracket is stepped over just when a word character follows, so "{[armcom]=" and
        // "{armcom=" give the same key.
        if (K < Text.size() && Text[K] == '[' && K + 1 < Text.size() && IsWordChar(Text[K + 1]))
            ++K;
        const std::size_t Key = K;
        while (K < Text.size() && IsWordChar(Text[K]))
            ++K;
        // No word character stands here, as in "{}" or "{{", so the search moves on to the next
        // brace.
        if (K == Key)
            continue;
        std::size_t After = K;
        if (After < Text.size() && Text[After] == ']')
            ++After;
        After = SkipSpaces(Text, After);
        if (After < Text.size() && Text[After] == '=') {
            Out = ScanMatch{I, After + 1, Slice(Text, Key, K), {}};
            return true;
        }
    }
    return false;
}

bool ScanStringField(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out)
{
    // A failed candidate does not end the search. With the key "name", the text name = 5, name =
    // "Tank" fails at the first place for want of a quote and matches at the second.
    for (std::size_t I = NextCandidate(Text, From, Key); I < Text.size(); I = NextCandidate(Text, I + 1, Key)) {
        if (!MatchesWordAt(Text, I, Key))
            continue;
        const std::size_t Open = MatchAssign(Text, I + Key.size());
        const std::size_t Close = Open == NoMatch ? NoMatch : MatchQuoted(Text, Open);
        if (Close == NoMatch)
            continue;
        // Groups are numbered as in the pattern: Group1 is the quote character and Group2 the text
        // between the quotes, which may be empty.
        Out = ScanMatch{I, Close + 1, Slice(Text, Open, Open + 1), Slice(Text, Open + 1, Close)};
        return true;
    }
    return false;
}

bool ScanNumberField(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out)
{
    techa_scan::NumberMatch Match;
    if (!techa_scan::FindNumberKey(Text, Key, From, Match))
        return false;
    Out = ScanMatch{Match.Begin, Match.End, Match.Number, {}};
    return true;
}

bool ScanTableStart(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out)
{
    for (std::size_t I = NextCandidate(Text, From, Key); I < Text.size(); I = NextCandidate(Text, I + 1, Key)) {
        if (!MatchesWordAt(Text, I, Key))
            continue;
        const std::size_t Brace = MatchAssign(Text, I + Key.size());
        if (Brace == NoMatch || Brace >= Text.size() || Text[Brace] != '{')
            continue;
        // End lies just behind the brace. Callers rely on this: End - 1 is the brace to give to
        // MatchingBrace, and End is where the table's body starts.
        Out = ScanMatch{I, Brace + 1, {}, {}};
        return true;
    }
    return false;
}

// Finds the next "word = {" whatever the word is, so it would also report tables nested in an
// entry. The caller avoids that by continuing behind the entry's closing brace.
bool ScanWeaponEntryStart(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    for (std::size_t I = From; I < Text.size(); ++I) {
        // A match may start just at the first character of a word; otherwise "laser = {" would
        // also match from "aser".
        if (!IsWordChar(Text[I]) || (I > 0 && IsWordChar(Text[I - 1])))
            continue;
        std::size_t End = I;
        while (End < Text.size() && IsWordChar(Text[End]))
            ++End;
        const std::size_t Brace = MatchAssign(Text, End);
        if (Brace == NoMatch || Brace >= Text.size() || Text[Brace] != '{') {
            // The loop adds the one that is taken off here, so the scan resumes at End and a long
            // word is read once instead of once per character.
            I = End - 1; // no other word starts inside this one
            continue;
        }
        Out = ScanMatch{I, Brace + 1, Slice(Text, I, End), {}};
        return true;
    }
    return false;
}

// A weapon slot may name its weapon under either key, and the reference found first in the text is
// returned whichever key it uses. The name is in Group2.
bool ScanWeaponReference(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    for (std::size_t I = From; I < Text.size(); ++I) {
        std::size_t KeyEnd = NoMatch;
        if (MatchesWordAt(Text, I, "def"))
            KeyEnd = I + 3;
        else if (MatchesWordAt(Text, I, "weapon"))
            KeyEnd = I + 6;
        if (KeyEnd == NoMatch)
            continue;
        const std::size_t Open = MatchAssign(Text, KeyEnd);
        const std::size_t Close = Open == NoMatch ? NoMatch : MatchQuoted(Text, Open);
        if (Close == NoMatch)
            continue;
        Out = ScanMatch{I, Close + 1, Slice(Text, Open, Open + 1), Slice(Text, Open + 1, Close)};
        return true;
    }
    return false;
}

bool ScanFirstNumber(std::string_view Text, std::size_t From, ScanMatch& Out)
{
    for (std::size_t I = From; I < Text.size(); ++I) {
        // A minus sign counts just when a digit follows it directly, so a lone dash is passed
        // over.
        if (!IsDigitChar(Text[I]) && !(Text[I] == '-' && I + 1 < Text.size() && IsDigitChar(Text[I + 1])))
            continue;
        const std::size_t End = MatchNumber(Text, I);
        Out = ScanMatch{I, End, Slice(Text, I, End), {}};
        return true;
    }
    return false;
}

std::string StripLuaComments(std::string_view Text)
{
    // Blocks must go first: the line pass would cut a block comment of several lines after its
    // first line and leave the rest standing as code. A block opening without a close is left by
    // this pass and then loses the rest of its own line in the next.
    const std::string WithoutBlocks = ReplaceMatches(Text, ScanBlockComment);
    return ReplaceMatches(WithoutBlocks, ScanLineComment);
}

bool ExtractLuaStringField(std::string_view Text, std::string_view Key, std::string& Out)
{
    // Out is written on success alone, so a caller can set a default beforehand and ignore the
    // result. The number and table versions below keep the same rule.
    ScanMatch M;
    if (!ScanStringField(Text, Key, 0, M))
        return false;
    Out = std::string(M.Group2);
    return true;
}

bool ExtractLuaNumberField(std::string_view Text, std::string_view Key, double& Out)
{
    ScanMatch M;
    if (!ScanNumberField(Text, Key, 0, M))
        return false;
    double Value = 0.0;
    const auto [End, Error] = std::from_chars(M.Group1.data(), M.Group1.data() + M.Group1.size(), Value);
    // The whole matched text must convert. A number too large for a double reports an error here
    // and leaves Out as it was.
    if (Error != std::errc() || End != M.Group1.data() + M.Group1.size())
        return false;
    Out = Value;
    return true;
}

bool ExtractLuaTableBody(std::string_view Text, std::string_view Key, std::string& OutBody)
{
    ScanMatch M;
    if (!ScanTableStart(Text, Key, 0, M))
        return false;
    std::size_t Close = 0;
    // A table that is not closed gives false, not the text up to the end of the file.
    if (!MatchingBrace(Text, M.End - 1, Close))
        return false;
    // Nested tables stay in the body. The body is a copy, so it does not depend on Text
    // afterwards.
    OutBody = std::string(Slice(Text, M.End, Close));
    return true;
}

// Works in two stages: the weapondefs entries are read into Entries, then the references in the
// weapons table choose which of them are printed and in what order. An entry referenced twice gets
// two lines. The function returns the lines and puts the weapon names, joined by commas, in
// OutSummary.
std::vector<std::string> ExtractWeaponDetails(std::string_view Text, std::string& OutSummary)
{
    // Entries of weapondefs, nested tables inside an entry skipped with it.
    std::vector<WeaponStats> Entries;
    std::string Defs;
    if (ExtractLuaTableBody(Text, "weapondefs", Defs)) {
        std::size_t At = 0;
        ScanMatch M;
        while (ScanWeaponEntryStart(Defs, At, M)) {
            std::size_t Close = 0;
            if (!MatchingBrace(Defs, M.End - 1, Close))
                break;
            // Body is a view into Defs, which must stay unchanged while the loop runs.
            const std::string_view Body = Slice(Defs, M.End, Close);
            WeaponStats W;
            W.InternalName = std::string(M.Group1);
            if (!ExtractLuaStringField(Body, "name", W.DisplayName))
                W.DisplayName = W.InternalName;
            // The results are ignored on purpose: a missing key leaves the field at 0.0, which
            // FormatStat turns into "-" and BuildWeaponStatsLine then leaves out.
            ExtractLuaNumberField(Body, "range", W.Range);
            ExtractLuaNumberField(Body, "reloadtime", W.ReloadTime);
            ExtractLuaNumberField(Body, "areaofeffect", W.AreaOfEffect);
            ExtractLuaNumberField(Body, "energypershot", W.EnergyPerShot);
            ExtractLuaNumberField(Body, "weaponvelocity", W.WeaponVelocity);
            ExtractLuaStringField(Body, "weapontype", W.WeaponType);
            std::string Damage;
            // The "default" value is preferred. When the damage table has none, its first number
            // stands in, so a body of "shields = 25" gives 25. Without a damage table the field
            // stays 0.0.
            if (ExtractLuaTableBody(Body, "damage", Damage) && !ExtractLuaNumberField(Damage, "default", W.Damage)) {
                ScanMatch First;
                if (ScanFirstNumber(Damage, 0, First)) {
                    double Value = 0.0;
                    const auto Result = std::from_chars(First.Group1.data(), First.Group1.data() + First.Group1.size(), Value);
                    if (Result.ec == std::errc())
                        W.Damage = Value;
                }
            }
            Entries.push_back(std::move(W));
            // Continuing behind the entry's brace keeps its inner tables, such as damage, from
            // being read as weapons.
            At = Close + 1;
        }
    }

    std::vector<std::string> References;
    std::string Weapons;
    if (ExtractLuaTableBody(Text, "weapons", Weapons)) {
        std::size_t At = 0;
        ScanMatch M;
        while (ScanWeaponReference(Weapons, At, M)) {
            References.emplace_back(M.Group2);
            At = M.End;
        }
    }
    // Without references, each entry counts as referenced once, in the order of the file.
    if (References.empty())
        for (const WeaponStats& W : Entries)
            References.push_back(W.InternalName);

    // Names are compared without regard to case, and the first of several equal entries wins. The
    // pointer leads into Entries, which must not grow or shrink from here on.
    auto Lookup = [&](const std::string& Reference) -> const WeaponStats* {
        for (const WeaponStats& W : Entries)
            if (LowerEquals(W.InternalName, Reference))
                return &W;
        return nullptr;
    };
    std::vector<std::string> Details;
    for (const std::string& Reference : References)
        if (const WeaponStats* W = Lookup(Reference))
            Details.push_back(BuildWeaponStatsLine(*W));
    // None of the references named a known entry, so all entries are listed rather than nothing.
    if (Details.empty())
        for (const WeaponStats& W : Entries)
            Details.push_back(BuildWeaponStatsLine(W));

    // Names pair with the detail texts by position, not by the reference each text came
    // from: a reference that matched nothing still takes a name's place.
    OutSummary.clear();
    for (std::size_t I = 0; I < Details.size(); ++I) {
        std::string Name;
        if (I < References.size()) {
            const WeaponStats* W = Lookup(References[I]);
            Name = W && !W->DisplayName.empty() ? W->DisplayName : References[I];
        } else if (I < Entries.size()) {
            // Reached when the list of all entries is longer than the list of references.
            Name = Entries[I].InternalName;
        }
        if (I > 0)
            OutSummary += ", ";
        OutSummary += Name;
    }
    return Details;
}

// Builds two lines of text: the name behind a dash, then the indented values. Damage 40, Range 300
// and ReloadTime 0.5 with the rest at zero give "dmg 40, rng 300, reload 0.50".
std::string BuildWeaponStatsLine(const WeaponStats& W)
{
    std::string Out = "  - " + (W.DisplayName.empty() ? W.InternalName : W.DisplayName) + "\n    ";
    std::string Items;
    const std::pair<const char*, double> Stats[] = {{"dmg", W.Damage},          {"rng", W.Range},
                                                    {"reload", W.ReloadTime},   {"aoe", W.AreaOfEffect},
                                                    {"energy", W.EnergyPerShot}, {"vel", W.WeaponVelocity}};
    for (const auto& [Label, Value] : Stats) {
        const std::string Text = FormatStat(Value);
        // "-" is how FormatStat marks a value that is zero, negative or not a number; such items
        // are dropped along with their label.
        if (Text == "-")
            continue;
        Items += (Items.empty() ? "" : ", ") + std::string(Label) + " " + Text;
    }
    if (!W.WeaponType.empty() && W.WeaponType != "-")
        Items += (Items.empty() ? "" : ", ") + std::string("type ") + W.WeaponType;
    return Out + (Items.empty() ? "-" : Items);
}

// Tries the faction text first, then the start of the unit name, then falls back to a fixed label,
// so the result is one of the six labels whatever the file says.
std::string CanonicalFactionLabel(std::string_view FactionName, std::string_view UnitName)
{
    const std::string F = LowerCopy(TrimCopy(FactionName));
    // The words are searched anywhere in the text and the first row that fits wins, so the order
    // of the rows decides: a text with both "talon" and "arm" in it gives "Talon".
    const std::pair<const char*, const char*> ByName[] = {
        {"talon", "Talon"}, {"rumad", "Rumad"}, {"gok", "GOK"}, {"tll", "TLL"}, {"core", "Core"}, {"arm", "Arm"}};
    // "cor" is accepted as the whole faction text alone, and just in the "core" row.
    for (const auto& [Word, Label] : ByName)
        if (F.find(Word) != std::string::npos || (std::string_view(Word) == "core" && F == "cor"))
            return Label;
    const std::string N = LowerCopy(TrimCopy(UnitName));
    // Here the word must open the name: "corcom" gives "Core" and "armcom" gives "Arm", while
    // "alarm" fits no row.
    const std::pair<const char*, const char*> ByPrefix[] = {
        {"talon", "Talon"}, {"rumad", "Rumad"}, {"gok", "GOK"}, {"tll", "TLL"}, {"cor", "Core"}, {"arm", "Arm"}};
    for (const auto& [Prefix, Label] : ByPrefix)
        if (N.starts_with(Prefix))
            return Label;
    return "Core";
}

} // namespace tarvik_spring::unit_index

namespace tarvik_spring {

std::string FormatStat(double Value)
{
    // Written as a negation because a comparison with NaN is false; Value <= 0.0 would let NaN
    // through.
    if (!(Value > 0.0))
        return "-";
    char Text[64];
    const double Nearest = std::round(Value);
    // 2.9995 prints as "3" and 2.5 as "2.50". A positive value up to 0.001 prints as "0", not as
    // "-".
    if (std::fabs(Value - Nearest) <= 0.001)
        std::snprintf(Text, sizeof(Text), "%.0f", Nearest);
    else
        std::snprintf(Text, sizeof(Text), "%.2f", Value);
    return Text;
}

std::string TrimCopy(std::string_view Text)
{
    const char* Spaces = " \t\n\v\f\r";
    const std::size_t Begin = Text.find_first_not_of(Spaces);
    // For blank text Begin is npos, and substr would throw on it.
    if (Begin == std::string_view::npos)
        return {};
    const std::size_t End = Text.find_last_not_of(Spaces);
    return std::string(Text.substr(Begin, End - Begin + 1));
}

} // namespace tarvik_spring

namespace ui = tarvik_spring::unit_index;

bool TechAUnitIndex::ParseUnitFile(const std::string& Path, TechAUnitDef& OutUnit) const
{
    std::vector<std::uint8_t> Bytes;
    // Fails before OutUnit is touched when the file cannot be read or is empty.
    if (!tarvik_spring::ReadMapFileBytes(Path, tarvik_spring::UnitFileMaxBytes, true, Bytes) || Bytes.empty())
        return false;
    // Comments go first because the scanners take the first place a key stands, which could
    // otherwise be a line that is commented out.
    const std::string Text =
        ui::StripLuaComments(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    // Swapping with an empty vector releases the file's memory before parsing; clear() would keep
    // the capacity.
    std::vector<std::uint8_t>().swap(Bytes);

    // The extractors leave a field alone when its key is missing, so values from an earlier use of
    // OutUnit would survive without this reset.
    OutUnit = TechAUnitDef();
    OutUnit.SourceLuaPath = Path;
    ui::ScanMatch Key;
    if (ui::ScanFirstTableKey(Text, 0, Key))
        OutUnit.InternalName = std::string(Key.Group1);
    else
        OutUnit.InternalName = fs::path(Path).stem().string();
    ui::ExtractLuaStringField(Text, "name", OutUnit.DisplayName);
    ui::ExtractLuaStringField(Text, "description", OutUnit.Description);
    std::string Faction;
    if (!ui::ExtractLuaStringField(Text, "faction", Faction))
        ui::ExtractLuaStringField(Text, "side", Faction);
    // Needs InternalName, which must be set before this point, since its prefix decides when the
    // faction text does not.
    OutUnit.Faction = ui::CanonicalFactionLabel(Faction, OutUnit.InternalName);
    ui::ExtractLuaStringField(Text, "objectName", OutUnit.ObjectName);
    // The scanners ignore case, so "buildCostMetal" also finds "buildcostmetal". The pointers lead
    // into OutUnit and are used just in the loop below.
    const std::pair<const char*, double*> Numbers[] = {
        {"buildCostMetal", &OutUnit.BuildCostMetal}, {"buildCostEnergy", &OutUnit.BuildCostEnergy},
        {"buildTime", &OutUnit.BuildTime},           {"maxDamage", &OutUnit.MaxDamage},
        {"maxVelocity", &OutUnit.MaxVelocity},       {"acceleration", &OutUnit.Acceleration},
        {"brakerate", &OutUnit.BrakeRate},           {"turnrate", &OutUnit.TurnRate},
        {"sightDistance", &OutUnit.SightDistance},   {"radarDistance", &OutUnit.RadarDistance}};
    for (const auto& [Name, Field] : Numbers)
        ui::ExtractLuaNumberField(Text, Name, *Field);
    OutUnit.WeaponDetails = ui::ExtractWeaponDetails(Text, OutUnit.WeaponSummary);
    // Depends on CacheRoot: while that is empty, the model path stays empty too.
    if (!OutUnit.ObjectName.empty())
        OutUnit.ResolvedModelPath = ResolveModelPath(OutUnit.ObjectName);
    return !OutUnit.InternalName.empty();
}

std::string TechAUnitIndex::ResolveModelPath(const std::string& ObjectName) const
{
    if (ObjectName.empty() || CacheRoot.empty())
        return {};
    fs::path Name(ObjectName);
    // "armcom" becomes "armcom.s3o"; a name that brings its own extension keeps it.
    if (!Name.has_extension())
        Name += ".s3o";
    // The name comes from a unit file: it may not lead out of the model folder.
    const std::string Inside = tarvik_spring::PathInsideFolder((fs::path(CacheRoot) / "objects3d").string(), Name.string());
    if (Inside.empty())
        return {};
    const fs::path Candidate(Inside);
    // The exact spelling is tried first. The folder walk below serves file systems that tell case
    // apart, where the unit file and the disk may spell the name differently.
    if (tarvik_spring::IsRegularFileAfterLinks(Candidate.string()))
        return Candidate.string();
    const fs::path Folder = Candidate.parent_path();
    std::error_code Error;
    if (Folder.empty() || !fs::is_directory(Folder, Error))
        return {};
    // Just the last part of the path is compared without case; the folders before it must exist as
    // spelled.
    const std::string Wanted = ui::LowerCopy(Candidate.filename().string());
    fs::directory_iterator It(Folder, Error), End;
    for (; !Error && It != End; It.increment(Error)) {
        if (ui::LowerCopy(It->path().filename().string()) != Wanted)
            continue;
        // An entry that fits by name but is no regular file does not end the walk, as another
        // spelling may still follow.
        if (tarvik_spring::IsRegularFileAfterLinks(It->path().string()))
            return It->path().string();
    }
    return {};
}

std::string tarvik_spring::PathInsideFolder(const std::string& Folder, const std::string& Relative)
{
    const fs::path Name(Relative);
    // A rooted name has to be refused before the join, because the path operator / drops the left
    // side when the right side is absolute.
    if (Relative.empty() || Name.has_root_directory() || Name.has_root_name())
        return {};
    const fs::path Base = fs::path(Folder).lexically_normal();
    const fs::path Candidate = (Base / Name).lexically_normal();
    // Works on the text of the paths and does not look at the disk. Under "/c/objects3d",
    // "a/../b.s3o" gives "b.s3o" and passes, while "../units/x" begins with ".." and gives an
    // empty result. The whole first part is compared, so a file named "..a.s3o" is allowed.
    const fs::path Inside = Candidate.lexically_relative(Base);
    if (Inside.empty() || *Inside.begin() == ".." || *Inside.begin() == ".")
        return {};
    return Candidate.string();
}

// The pointer leads into Units and is invalid after Clear, Rebuild or any other change of that
// vector.
const TechAUnitDef* TechAUnitIndex::UnitAt(int Index) const
{
    if (Index < 0 || std::size_t(Index) >= Units.size())
        return nullptr;
    return &Units[std::size_t(Index)];
}

void TechAUnitIndex::Clear()
{
    Units.clear();
    LastLog.clear();
    CacheRoot.clear();
}

bool TechAUnitIndex::Rebuild(const std::string& CachePath)
{
    // CachePath must not refer to this object's own CacheRoot, because Clear empties that string
    // before it is read.
    Clear();
    // Must be set before the walk, since ParseUnitFile resolves each model path against it.
    CacheRoot = CachePath;
    const fs::path UnitsFolder = fs::path(CacheRoot) / "units";
    const std::string Report = "TechA unit index\ncache=" + CacheRoot + "\nunits=" + UnitsFolder.string() + "\n";
    std::error_code Error;
    if (!fs::is_directory(UnitsFolder, Error)) {
        LastLog = Report + "TechA assets not synced yet.\n";
        return false;
    }
    std::size_t Found = 0;
    // Directory links are not followed; a folder that cannot be opened is skipped, and an
    // error of the walk itself keeps what was found before it.
    fs::recursive_directory_iterator It(UnitsFolder, fs::directory_options::skip_permission_denied, Error), End;
    for (; !Error && It != End; It.increment(Error)) {
        // A separate error code keeps one unreadable entry from ending the walk, whose loop tests
        // Error.
        std::error_code KindError;
        if (!fs::is_regular_file(It->path(), KindError))
            continue;
        if (ui::LowerCopy(It->path().extension().string()) != ".lua")
            continue;
        // Counted before parsing, so the log shows a difference when a file could not be indexed.
        ++Found;
        TechAUnitDef Unit;
        if (ParseUnitFile(It->path().string(), Unit))
            Units.push_back(std::move(Unit));
    }
    // The walk's order is unspecified, so the list is sorted by name without regard to case. Units
    // with equal names may come in either order.
    std::sort(Units.begin(), Units.end(), [](const TechAUnitDef& A, const TechAUnitDef& B) {
        return ui::LowerCopy(A.InternalName) < ui::LowerCopy(B.InternalName);
    });
    LastLog = Report + "unit files found=" + std::to_string(Found) + "\n" + "units indexed=" +
              std::to_string(Units.size()) + "\n";
    return !Units.empty();
}
