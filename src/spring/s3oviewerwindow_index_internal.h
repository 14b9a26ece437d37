#pragma once
// The unit index's scanners and text helpers, for its tests, fuzz target and benchmark. Each
// scanner gives exactly what an ECMAScript search with the pattern named beside it gives
// (first match from From, its groups, "." not matching line ends, \b on ASCII word
// characters), without recursion, so a long comment or line cannot exhaust the stack.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "spring/s3oviewerwindow_index.h"

namespace tarvik_spring::unit_index {

struct ScanMatch
{
    std::size_t Begin = 0, End = 0; // the whole match, [Begin, End)
    std::string_view Group1, Group2;
};

// --\[\[[\s\S]*?\]\]
bool ScanBlockComment(std::string_view Text, std::size_t From, ScanMatch& Out);
// --[^\n\r]*
bool ScanLineComment(std::string_view Text, std::size_t From, ScanMatch& Out);
// (?:return\s*)?\{\s*\[?([A-Za-z0-9_]+)\]?\s*=   (case-insensitive)
bool ScanFirstTableKey(std::string_view Text, std::size_t From, ScanMatch& Out);
// \b<key>\b\s*=\s*(["'])(.*?)\1   (case-insensitive)
bool ScanStringField(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out);
// \b<key>\b\s*=\s*(-?[0-9]+(?:\.[0-9]+)?)   (case-insensitive)
bool ScanNumberField(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out);
// \b<key>\b\s*=\s*\{   (case-insensitive)
bool ScanTableStart(std::string_view Text, std::string_view Key, std::size_t From, ScanMatch& Out);
// \b([A-Za-z0-9_]+)\b\s*=\s*\{   (case-insensitive)
bool ScanWeaponEntryStart(std::string_view Text, std::size_t From, ScanMatch& Out);
// \b(?:def|weapon)\b\s*=\s*(["'])(.*?)\1   (case-insensitive)
bool ScanWeaponReference(std::string_view Text, std::size_t From, ScanMatch& Out);
// (-?[0-9]+(?:\.[0-9]+)?)
bool ScanFirstNumber(std::string_view Text, std::size_t From, ScanMatch& Out);

// Block comments, then line comments, each replaced by one space (quotes are not known).
std::string StripLuaComments(std::string_view Text);

bool ExtractLuaStringField(std::string_view Text, std::string_view Key, std::string& Out);
bool ExtractLuaNumberField(std::string_view Text, std::string_view Key, double& Out);
// The text strictly between the "{" of Key's table and its matching "}" (quotes skipped).
bool ExtractLuaTableBody(std::string_view Text, std::string_view Key, std::string& OutBody);

struct WeaponStats
{
    std::string InternalName;
    std::string DisplayName;
    double Damage = 0.0;
    double Range = 0.0;
    double ReloadTime = 0.0;
    double AreaOfEffect = 0.0;
    double EnergyPerShot = 0.0;
    double WeaponVelocity = 0.0;
    std::string WeaponType;
};

std::vector<std::string> ExtractWeaponDetails(std::string_view Text, std::string& OutSummary);
std::string BuildWeaponStatsLine(const WeaponStats& W);
std::string CanonicalFactionLabel(std::string_view FactionName, std::string_view UnitName);

} // namespace tarvik_spring::unit_index
