#include "commander/divazaduvudpane.h"

// Sections, in order:
//   [Text]   ASCII folding and the name/extension split
//   [Sort]   keys, the order of two entries, the sort
//   [Size]   the size text
//   [Cdda]   cdda:// pseudo-paths

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <limits>

#include "commander/divazaduvudpane_internal.h"

// ---------------------------------------------------------------------------------------
// [Text]
// ---------------------------------------------------------------------------------------

namespace divazaduvudpane_internal {

std::string LowercaseCopy(const std::string& Text)
{
    std::string Lower = Text;
    for (char& Byte : Lower) {
        if (Byte >= 'A' && Byte <= 'Z')
            Byte = static_cast<char>(Byte - 'A' + 'a');
    }
    return Lower;
}

std::pair<std::string, std::string> SplitNameAndExtension(const std::string& Name, bool bDirectory,
                                                          bool bParentLink)
{
    if (bParentLink)
        return {"..", ""};
    if (bDirectory)
        return {Name + "/", ""};
    const std::size_t Dot = Name.rfind('.');
    // No dot, a hidden file (.bashrc) or a name ending in a dot: no extension.
    if (Dot == std::string::npos || Dot == 0 || Dot + 1 == Name.size())
        return {Name, ""};
    return {Name.substr(0, Dot), Name.substr(Dot + 1)};
}

} // namespace divazaduvudpane_internal

namespace {

using divazaduvudpane_internal::LowercaseCopy;
using divazaduvudpane_internal::SplitNameAndExtension;

// ---------------------------------------------------------------------------------------
// [Sort]
// ---------------------------------------------------------------------------------------

// Keys computed once per entry; the order only reads these.
struct SortKey
{
    DIVazaduvudEntry* Entry = nullptr;
    std::string NameKey;
    std::string ExtensionKey; // files only, and only in the extension modes
    std::uintmax_t Size = 0;
    std::int64_t Time = 0;
};

SortKey MakeKey(DIVazaduvudEntry& Entry, DIVazaduvudSortMode Mode)
{
    SortKey Key;
    Key.Entry = &Entry;
    Key.NameKey = LowercaseCopy(Entry.Name);
    if ((Mode == DIVazaduvudSortExtensionAsc || Mode == DIVazaduvudSortExtensionDesc) && !Entry.bDirectory)
        Key.ExtensionKey = LowercaseCopy(SplitNameAndExtension(Entry.Name, false, false).second);
    Key.Size = Entry.bHasSize ? Entry.SizeBytes : 0;
    // Without a time an entry counts as the oldest possible.
    Key.Time = Entry.bHasModifiedTime ? Entry.ModifiedTicks : std::numeric_limits<std::int64_t>::min();
    return Key;
}

// Folded name, then the raw bytes (so "B" before "b"). std::string compares as unsigned bytes.
int CompareNames(const SortKey& A, const SortKey& B)
{
    if (const int Folded = A.NameKey.compare(B.NameKey))
        return Folded;
    return A.Entry->Name.compare(B.Entry->Name);
}

template <typename T>
int CompareValues(const T& A, const T& B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

// True when A comes before B. Every mode is a lexicographic order of (directory first,
// primary key, name), so the whole is a strict weak order as std::sort needs.
bool Before(const SortKey& A, const SortKey& B, DIVazaduvudSortMode Mode)
{
    const bool ADir = A.Entry->bDirectory;
    const bool BDir = B.Entry->bDirectory;
    if (ADir != BDir)
        return ADir;
    int Primary = 0;
    switch (Mode) {
    case DIVazaduvudSortNameAsc:
        return CompareNames(A, B) < 0;
    case DIVazaduvudSortNameDesc:
        return CompareNames(A, B) > 0;
    case DIVazaduvudSortExtensionAsc:
    case DIVazaduvudSortExtensionDesc:
        // Directories carry no extension: they keep name order.
        if (!ADir)
            Primary = A.ExtensionKey.compare(B.ExtensionKey);
        if (Mode == DIVazaduvudSortExtensionDesc)
            Primary = -Primary;
        break;
    case DIVazaduvudSortSizeAsc:
    case DIVazaduvudSortSizeDesc:
        if (!ADir)
            Primary = CompareValues(A.Size, B.Size);
        if (Mode == DIVazaduvudSortSizeDesc)
            Primary = -Primary;
        break;
    default:
        // Date modes, and every value outside the enumeration: newest first except in 6.
        Primary = CompareValues(A.Time, B.Time);
        if (Mode != DIVazaduvudSortDateAsc)
            Primary = -Primary;
        break;
    }
    if (Primary != 0)
        return Primary < 0;
    return CompareNames(A, B) < 0;
}

// ---------------------------------------------------------------------------------------
// [Size]
// ---------------------------------------------------------------------------------------

constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};

// ---------------------------------------------------------------------------------------
// [Cdda]
// ---------------------------------------------------------------------------------------

constexpr const char kCddaPrefix[] = "cdda://";
constexpr std::size_t kCddaPrefixLength = sizeof(kCddaPrefix) - 1;
constexpr const char kTrackMarker[] = "/track";

bool IsCWhitespace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

// std::stoi's reading (white space, sign, digits up to the first other byte) without its
// exceptions: no digits or a value outside int give 0.
int ReadInt(const std::string& Text, std::size_t Start)
{
    std::size_t Index = Start;
    while (Index < Text.size() && IsCWhitespace(Text[Index]))
        ++Index;
    bool bNegative = false;
    if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-')) {
        bNegative = Text[Index] == '-';
        ++Index;
    }
    // Magnitudes are gathered up to one past INT_MAX's magnitude so that INT_MIN fits.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long Value = 0;
    bool bDigits = false;
    for (; Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9'; ++Index) {
        bDigits = true;
        Value = Value * 10 + (Text[Index] - '0');
        if (Value > kLimit)
            return 0;
    }
    if (!bDigits)
        return 0;
    if (bNegative)
        return static_cast<int>(-Value);
    return Value > INT_MAX ? 0 : static_cast<int>(Value);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------------------

const char* DIVazaduvudSortModeLabel(DIVazaduvudSortMode Mode)
{
    switch (Mode) {
    case DIVazaduvudSortNameAsc:
        return "Name Asc";
    case DIVazaduvudSortNameDesc:
        return "Name Desc";
    case DIVazaduvudSortExtensionAsc:
        return "Extension Asc";
    case DIVazaduvudSortExtensionDesc:
        return "Extension Desc";
    case DIVazaduvudSortSizeAsc:
        return "Size Asc";
    case DIVazaduvudSortSizeDesc:
        return "Size Desc";
    case DIVazaduvudSortDateAsc:
        return "Date Asc";
    case DIVazaduvudSortDateDesc:
        return "Date Desc";
    }
    return "Alphabetically";
}

void DIVazaduvudSortEntries(std::vector<DIVazaduvudEntry>& Entries, DIVazaduvudSortMode SortMode)
{
    const std::size_t First = !Entries.empty() && Entries.front().bParentLink ? 1 : 0;
    if (Entries.size() - First < 2)
        return;

    // Everything that allocates happens before the first entry moves, so running out of
    // memory leaves Entries as it was.
    std::vector<SortKey> Keys;
    Keys.reserve(Entries.size() - First);
    for (std::size_t Index = First; Index < Entries.size(); ++Index)
        Keys.push_back(MakeKey(Entries[Index], SortMode));
    std::sort(Keys.begin(), Keys.end(),
              [SortMode](const SortKey& A, const SortKey& B) { return Before(A, B, SortMode); });
    std::vector<DIVazaduvudEntry> Sorted;
    Sorted.reserve(Entries.size());

    if (First == 1)
        Sorted.push_back(std::move(Entries.front()));
    for (const SortKey& Key : Keys)
        Sorted.push_back(std::move(*Key.Entry));
    Entries.swap(Sorted);
}

std::string DIVazaduvudFormatFileSize(std::uintmax_t Size)
{
    double Value = static_cast<double>(Size);
    std::size_t Unit = 0;
    // The unit is chosen before rounding: one byte under a mebibyte shows "1024.0 KB".
    while (Value >= 1024.0 && Unit + 1 < kUnits.size()) {
        Value /= 1024.0;
        ++Unit;
    }
    // to_chars writes as printf does in the "C" locale: exact ties go to the even digit
    // (1280 bytes are 1.25 KB and show "1.2 KB"), "." whatever the process's locale.
    std::array<char, 64> Buffer{};
    const auto Result = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                      std::chars_format::fixed, Unit == 0 ? 0 : 1);
    std::string Text(Buffer.data(), Result.ptr);
    Text += ' ';
    Text += kUnits[Unit];
    return Text;
}

bool DIVazaduvudIsCddaPath(const std::string& Path)
{
    return Path.size() >= kCddaPrefixLength && Path.compare(0, kCddaPrefixLength, kCddaPrefix) == 0;
}

std::string DIVazaduvudMakeCddaPath(const std::string& DevicePath)
{
    return kCddaPrefix + DevicePath;
}

std::string DIVazaduvudCddaDeviceFromPath(const std::string& Path)
{
    if (!DIVazaduvudIsCddaPath(Path))
        return {};
    const std::size_t Marker = Path.find(kTrackMarker, kCddaPrefixLength);
    return Path.substr(kCddaPrefixLength, Marker == std::string::npos ? std::string::npos : Marker - kCddaPrefixLength);
}

int DIVazaduvudCddaTrackFromPath(const std::string& Path)
{
    if (!DIVazaduvudIsCddaPath(Path))
        return 0;
    // The first "/track" of the whole path; it can start at the prefix's last slash.
    const std::size_t Marker = Path.find(kTrackMarker);
    if (Marker == std::string::npos)
        return 0;
    return ReadInt(Path, Marker + sizeof(kTrackMarker) - 1);
}
