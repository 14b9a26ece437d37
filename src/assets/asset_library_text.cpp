// Catalogue text helpers: plain ASCII rules, so results never depend on the process locale.
#include "assets/asset_library_internal.h"

namespace tarvik::asset_library {
namespace {

// Folds case, trims blanks and looks for substrings byte by byte; the search is case-sensitive, so
// ignoring case takes Lower on both sides first.
bool IsSpace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

} // namespace

// Bytes outside A-Z stay as they are, so UTF-8 sequences survive and the length is unchanged.
std::string Lower(std::string Value)
{
    for (char& Byte : Value)
        if (Byte >= 'A' && Byte <= 'Z')
            Byte = static_cast<char>(Byte - 'A' + 'a');
    return Value;
}

std::string Trim(std::string Value)
{
    std::size_t End = Value.size();
    while (End > 0 && IsSpace(Value[End - 1]))
        --End;
    std::size_t Begin = 0;
    // The End bound matters for all-blank text: "  " leaves both at 0 and yields an empty string.
    while (Begin < End && IsSpace(Value[Begin]))
        ++Begin;
    return Value.substr(Begin, End - Begin);
}

bool ContainsAny(std::string_view Value, std::span<const char* const> Needles)
{
    // Null entries are skipped, but an empty needle matches every Value.
    for (const char* Needle : Needles)
        if (Needle && Value.find(Needle) != std::string_view::npos)
            return true;
    return false;
}

bool ContainsAny(std::string_view Value, std::initializer_list<const char*> Needles)
{
    // The explicit span selects the other overload; the list's array outlives this call.
    return ContainsAny(Value, std::span<const char* const>(Needles.begin(), Needles.size()));
}

} // namespace tarvik::asset_library
