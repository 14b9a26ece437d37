// Pane entries and the local panes' queries: ASCII folding and the name/extension split, the
// sort orders and the size text, then listing, path inspection and disk space,
// each run in a forked probe child that must answer within 30 seconds, so that a hung network
// mount never blocks the interface. List rows are built apart, in divazaduvudpane_rows.cpp.
//
// Sections, in order: [Text], [Sort], [Size], [Public functions], [Probe], [Wire],
// [Toc], [Listing], [Queries]
#include "commander/divazaduvudpane.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "commander/cdda_device.h"
#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudops.h"
#include "commander/divazaduvudpane_internal.h"
#include "services/app_paths.h"
#include "services/forked_work.h"

// ----
// [Text]
// ----
// ASCII folding and the name/extension split.

namespace divazaduvudpane_internal {

// Works byte by byte on A to Z alone, so the result has the same length and does not depend on the
// locale. Bytes of multi-byte UTF-8 characters are 0x80 or above and pass through unchanged: "É"
// and "é" stay different keys.
std::string LowercaseCopy(const std::string& Text)
{
    std::string Lower = Text;
    for (char& Byte : Lower) {
        if (Byte >= 'A' && Byte <= 'Z')
            Byte = static_cast<char>(Byte - 'A' + 'a');
    }
    return Lower;
}

// The last dot decides: "a.tar.gz" gives "a.tar" and "gz", while a directory "v1.2" gives "v1.2/"
// and no extension. The parent link is tested before the directory flag because its entry carries
// both flags and would otherwise come out as "../".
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

// ----
// [Sort]
// ----
// Keys, the order of two entries, the sort.

// Keys computed once per entry; the order only reads these.
struct SortKey
{
    // Points into the vector being sorted and does not own the entry. It holds only while that
    // vector is neither resized nor reordered, which is why the sort moves keys and leaves the
    // entries in place.
    DIVazaduvudEntry* Entry = nullptr;
    std::string NameKey;
    std::string ExtensionKey; // files only, and only in the extension modes
    std::uintmax_t Size = 0;
    std::int64_t Time = 0;
};

// Folds the name once per entry; doing it inside the comparison would repeat the allocation for
// each of the many comparisons of a sort. The entry must outlive the key.
SortKey MakeKey(DIVazaduvudEntry& Entry, DIVazaduvudSortMode Mode)
{
    SortKey Key;
    Key.Entry = &Entry;
    Key.NameKey = LowercaseCopy(Entry.Name);
    if ((Mode == DIVazaduvudSortExtensionAsc || Mode == DIVazaduvudSortExtensionDesc) && !Entry.bDirectory)
        Key.ExtensionKey = LowercaseCopy(SplitNameAndExtension(Entry.Name, false, false).second);
    // An entry without a size ranks with the empty files, and the name then settles the order
    // among them.
    Key.Size = Entry.bHasSize ? Entry.SizeBytes : 0;
    // Without a time an entry counts as the oldest possible.
    Key.Time = Entry.bHasModifiedTime ? Entry.ModifiedTicks : std::numeric_limits<std::int64_t>::min();
    return Key;
}

// Folded name, then the raw bytes (so "B" before "b"). std::string compares as unsigned bytes.
int CompareNames(const SortKey& A, const SortKey& B)
{
    // A nonzero result, negative or positive, ends the comparison here; only names equal after
    // folding go on to the raw bytes.
    if (const int Folded = A.NameKey.compare(B.NameKey))
        return Folded;
    // Keeps "readme" and "README" in a fixed order. Zero comes back only for identical names, so
    // the order of a listing does not change from one refresh to the next.
    return A.Entry->Name.compare(B.Entry->Name);
}

// Returns -1, 0 or 1 and not a difference: subtracting unsigned sizes would wrap, and subtracting
// times could overflow when one of them is the smallest 64-bit value. The result can also be
// negated without overflow.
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
    // Settled before the mode is looked at, so the descending modes keep directories on top as
    // well.
    if (ADir != BDir)
        return ADir;
    int Primary = 0;
    switch (Mode) {
    case DIVazaduvudSortNameAsc:
        return CompareNames(A, B) < 0;
    case DIVazaduvudSortNameDesc:
        // Tests for greater and does not negate the ascending answer: two equal names must give
        // false both ways round, or std::sort loses the strict order it relies on.
        return CompareNames(A, B) > 0;
    case DIVazaduvudSortExtensionAsc:
    case DIVazaduvudSortExtensionDesc:
        // Directories carry no extension: they keep name order.
        if (!ADir)
            Primary = A.ExtensionKey.compare(B.ExtensionKey);
        // Reverses the extension only. Zero stays zero, so directories and files that share an
        // extension remain in ascending name order in this mode too.
        if (Mode == DIVazaduvudSortExtensionDesc)
            Primary = -Primary;
        break;
    case DIVazaduvudSortSizeAsc:
    case DIVazaduvudSortSizeDesc:
        // Directories keep Primary at zero and so stay in name order whichever way the files are
        // sorted by size.
        if (!ADir)
            Primary = CompareValues(A.Size, B.Size);
        if (Mode == DIVazaduvudSortSizeDesc)
            Primary = -Primary;
        break;
    default:
        // Date modes, and every value outside the enumeration: newest first except in 6.
        Primary = CompareValues(A.Time, B.Time);
        // Unlike extension and size, the time also orders directories among themselves. Entries
        // without a time hold the smallest value, so they come first in the ascending mode and
        // last in the others, within their group of directories or files.
        if (Mode != DIVazaduvudSortDateAsc)
            Primary = -Primary;
        break;
    }
    if (Primary != 0)
        return Primary < 0;
    // The tie-break is ascending whatever the mode: two files of 10 bytes, "a" and "b", appear as
    // "a", "b" under both size orders.
    return CompareNames(A, B) < 0;
}

// ----
// [Size]
// ----
// The size text.

constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};

} // namespace

// ----
// [Public functions]
// ----

const char* DIVazaduvudSortModeLabel(DIVazaduvudSortMode Mode)
{
    // The switch has no default, which lets a compiler warn when an enumerator is added without a
    // label. A value outside the cases falls through to the text after it.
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
    // The parent link is pinned only when it is the first entry, so whoever builds the list must
    // put it there. Anywhere else it would be sorted like an ordinary directory.
    const std::size_t First = !Entries.empty() && Entries.front().bParentLink ? 1 : 0;
    // The subtraction cannot wrap, as First is 1 only when there is an entry. With fewer than two
    // entries to order nothing is allocated or moved.
    if (Entries.size() - First < 2)
        return;

    // Everything that allocates happens before the first entry moves, so running out of
    // memory leaves Entries as it was.
    std::vector<SortKey> Keys;
    Keys.reserve(Entries.size() - First);
    for (std::size_t Index = First; Index < Entries.size(); ++Index)
        Keys.push_back(MakeKey(Entries[Index], SortMode));
    // Only the keys change places here. Each one still points at its entry's old position, and the
    // entries are read through those pointers during the comparisons.
    std::sort(Keys.begin(), Keys.end(),
              [SortMode](const SortKey& A, const SortKey& B) { return Before(A, B, SortMode); });
    std::vector<DIVazaduvudEntry> Sorted;
    Sorted.reserve(Entries.size());

    // From here entries are moved out one by one. The capacity reserved above means that push_back
    // does not reallocate, so the sequence cannot stop halfway for lack of memory.
    if (First == 1)
        Sorted.push_back(std::move(Entries.front()));
    for (const SortKey& Key : Keys)
        Sorted.push_back(std::move(*Key.Entry));
    // Hands the new order to the caller in one step. The emptied entries leave with Sorted at the
    // end of the function, and the keys' pointers must not be used after this.
    Entries.swap(Sorted);
}

// Steps are of 1024 and bytes get no decimal: 512 gives "512 B", 1536 gives "1.5 KB". The last
// unit takes whatever is left, so 2048 terabytes show as "2048.0 TB" and the index stays inside
// kUnits.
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
    // The largest 64-bit size prints as "16777216.0", far below the 64 bytes of the buffer, so the
    // error code of the result is not examined. Result.ptr marks the end of the text; to_chars
    // writes no terminating zero.
    const auto Result = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                      std::chars_format::fixed, Unit == 0 ? 0 : 1);
    std::string Text(Buffer.data(), Result.ptr);
    Text += ' ';
    Text += kUnits[Unit];
    return Text;
}

// ----
// [Probe]
// ----
// The forked filesystem probe and the judging of its answer.

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The unit of the growing pause between two attempts in RunTextProbe, which goes up to ten times
// this.
constexpr std::chrono::milliseconds kProbeRetryPause{10};
// The figure is part of the text and is not computed from the deadline passed to RunTextProbe;
// whoever changes the usual deadline has to change this sentence with it.
const char* const kProbeTimeoutMessage = "Network drive did not respond within 30 seconds.";
const char* const kProbeInvalidMessage = "Filesystem probe returned an invalid response.";

// Lets callers pass null when they do not want the text; the previous content of the string is
// replaced.
void SetMessage(std::string* ErrorMessage, const std::string& Text)
{
    if (ErrorMessage)
        *ErrorMessage = Text;
}

std::string SystemErrorText(int Errno)
{
    return std::error_code(Errno, std::generic_category()).message();
}

// The child's answer: compact JSON, UTF-8 checked strictly. A throwing probe or
// serialisation becomes {"error": description}; whatever cannot be serialised even then
// leaves the answer empty, which the parent reports as invalid.
std::string ChildAnswerText(const divazaduvudpane_internal::ProbeTextFunction& Probe)
{
    try {
        return Probe();
    } catch (const std::exception& Error) {
        try {
            // The description may quote a file name that is not valid UTF-8. With the replace
            // handler such bytes become U+FFFD; the default handler would throw again and the
            // description would be lost.
            return json{{"error", Error.what()}}.dump(-1, ' ', false, json::error_handler_t::replace);
        } catch (...) {
        }
    } catch (...) {
    }
    return {};
}

} // namespace

namespace divazaduvudpane_internal {

// Reserves the top-level key "error" for failures: an answer that carries it is refused whatever
// else it holds, so no successful probe may use that key. Result is untouched when the text does
// not parse, but holds the parsed object when an error was reported.
bool JudgeProbeAnswer(const std::string& Text, json& Result, std::string* ErrorMessage)
{
    // The last argument turns exceptions off: malformed or empty text gives a discarded value,
    // which is tested next.
    json Parsed = json::parse(Text, nullptr, false);
    if (Parsed.is_discarded()) {
        SetMessage(ErrorMessage, kProbeInvalidMessage);
        return false;
    }
    Result = std::move(Parsed);
    // Other JSON kinds, such as an array, pass as they are. The readers below then find no keys in
    // them and fall back to their defaults.
    if (Result.is_object()) {
        const auto Error = Result.find("error");
        if (Error != Result.end()) {
            // An "error" that is not a string still means failure and gets a general sentence,
            // since get<std::string> would throw on it.
            SetMessage(ErrorMessage, Error->is_string() ? Error->get<std::string>() : "Filesystem probe failed.");
            return false;
        }
    }
    return true;
}

bool RunFilesystemProbe(const ProbeFunction& Probe, json& Result, std::string* ErrorMessage)
{
    return RunFilesystemProbe(Probe, Result, ErrorMessage, ProbeDeadline);
}

bool RunFilesystemProbe(const ProbeFunction& Probe, json& Result, std::string* ErrorMessage,
                        std::chrono::milliseconds Deadline)
{
    // Serialising happens inside the probe function, and so in the child. If dump throws, for
    // instance on a string that is not UTF-8, ChildAnswerText turns that into an error answer like
    // any other exception.
    return RunTextProbe(
        [&] {
            // Tested in the child and not before the fork, so an empty function reaches the caller
            // by the same route as a probe that throws.
            if (!Probe)
                throw std::bad_function_call();
            return Probe().dump();
        },
        Result, ErrorMessage, Deadline);
}

// Runs the probe in a forked child, repeats it only when the child stopped on an inherited lock,
// and otherwise judges the first answer. False comes with a message if ErrorMessage is given.
// Since an attempt may be repeated, a probe should have no lasting effects.
bool RunTextProbe(const ProbeTextFunction& Probe, json& Result, std::string* ErrorMessage,
                  std::chrono::milliseconds Deadline)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once for all attempts, so retries cannot extend the total wait. The steady clock is
    // unaffected when the system time is set.
    const Clock::time_point DeadlineAt = Clock::now() + Deadline;
    for (int Attempt = 0;;) {
        // Each attempt gets what remains of the one deadline: if 12 of 30 seconds are gone, the
        // next child has about 18. A remainder below zero is raised to zero.
        ForkedWorkLimits Limits;
        // Rounded up: the child is never killed before DeadlineAt.
        Limits.Deadline =
            std::max(std::chrono::ceil<std::chrono::milliseconds>(DeadlineAt - Clock::now()), std::chrono::milliseconds(0));
        Limits.bStopOnEndlessWaits = true;
        // The lambda works on the child's copy of memory. Whatever it changes in captured
        // variables is lost with the child, and only the returned text comes back, which is why
        // results travel as JSON.
        const ForkedWorkResult Child = RunForkedWork([&] { return ChildAnswerText(Probe); }, Limits);
        if (Child.End == ForkedWorkEnd::StartFailed) {
            SetMessage(ErrorMessage, "Could not start filesystem probe: " + SystemErrorText(Child.StartErrno));
            return false;
        }
        if (Child.End == ForkedWorkEnd::Deadline) {
            SetMessage(ErrorMessage, kProbeTimeoutMessage);
            return false;
        }
        // Once the time is up this branch is no longer taken and the answer is judged as it
        // stands, so the loop ends.
        if (Child.StoppedOnInheritedLock() && Clock::now() < DeadlineAt) {
            // Stopped on a lock inherited at the fork: ask again once its holder had a moment.
            ++Attempt;
            // The pauses are 10, 20, 30 ms and so on, and stay at 100 ms from the tenth attempt: a
            // short hold costs little, and a long one does not cause a rapid series of forks.
            std::this_thread::sleep_for(std::min(Attempt * kProbeRetryPause, 10 * kProbeRetryPause));
            continue;
        }
        return JudgeProbeAnswer(Child.Answer, Result, ErrorMessage);
    }
}

// ----
// [Wire]
// ----
// Names on the wire: byte-exact beside their shown text.

namespace {

// Length of the well-formed UTF-8 sequence at Index (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when there is none.
std::size_t Utf8SequenceLength(const std::string& Text, std::size_t Index)
{
    // Plain char may be signed, in which case 0xC3 would be negative and all the range tests below
    // would go wrong. Index must lie inside the text, as the lead byte is read without a test.
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Text[At]); };
    const unsigned char Lead = Byte(Index);
    if (Lead < 0x80)
        return 1;
    std::size_t Length;
    // The bounds apply to the second byte only, where the forbidden forms show. E0 80 80 is an
    // overlong form and fails because 0x80 is below 0xA0; ED A0 80 is a surrogate and fails
    // because 0xA0 is above 0x9F.
    unsigned char Low = 0x80, High = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. They end in
    // the last branch, as do stray continuation bytes and F5 to FF.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        if (Lead == 0xE0)
            Low = 0xA0;
        else if (Lead == 0xED)
            High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        if (Lead == 0xF0)
            Low = 0x90;
        else if (Lead == 0xF4)
            High = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads that follow: a sequence cut off at the end of the text, such as a
    // final lone C3, has no second byte.
    if (Index + Length > Text.size())
        return 0;
    if (Byte(Index + 1) < Low || Byte(Index + 1) > High)
        return 0;
    for (std::size_t Next = 2; Next < Length; ++Next)
        if (Byte(Index + Next) < 0x80 || Byte(Index + Next) > 0xBF)
            return 0;
    return Length;
}

// Takes lower-case digits only, the form EncodeName writes; "A" gives -1 like any other foreign
// character.
int HexValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    return -1;
}

} // namespace

// Stops at the first byte that begins no well-formed sequence. An empty text counts as valid.
bool IsValidUtf8(const std::string& Text)
{
    for (std::size_t Index = 0; Index < Text.size();) {
        const std::size_t Length = Utf8SequenceLength(Text, Index);
        if (Length == 0)
            return false;
        Index += Length;
    }
    return true;
}

// For display only: different broken names can give the same text, so the result must not be used
// to find the file again. It can be up to three times as long as the input.
std::string ShownText(const std::string& Text)
{
    std::string Shown;
    Shown.reserve(Text.size());
    for (std::size_t Index = 0; Index < Text.size();) {
        const std::size_t Length = Utf8SequenceLength(Text, Index);
        if (Length == 0) {
            Shown += "\xEF\xBF\xBD";
            // Moves on by a single byte so that a good character right behind a bad byte survives:
            // the bytes 61 FF 62 give "a", one U+FFFD, "b".
            ++Index;
        } else {
            Shown.append(Text, Index, Length);
            Index += Length;
        }
    }
    return Shown;
}

// File names may hold any bytes but JSON text must be UTF-8. A valid name travels as a plain
// string; otherwise an object carries the shown text and the exact bytes in hex. The bytes 61 FF
// give "bytes": "61ff", from which DecodeName restores the name.
json EncodeName(const std::string& Name)
{
    if (IsValidUtf8(Name))
        return Name;
    static const char kDigits[] = "0123456789abcdef";
    std::string Hex;
    Hex.reserve(Name.size() * 2);
    for (const char Byte : Name) {
        // The cast comes before the shift; with a signed char, a byte such as 0xFF would otherwise
        // give a negative index into the digits.
        Hex += kDigits[static_cast<unsigned char>(Byte) >> 4];
        Hex += kDigits[static_cast<unsigned char>(Byte) & 0x0F];
    }
    return json{{"text", ShownText(Name)}, {"bytes", std::move(Hex)}};
}

// Reverses EncodeName. The exact bytes win over the shown text, which is only the fallback when
// the hex is absent or malformed; anything else gives Default.
std::string DecodeName(const json& Value, const std::string& Default)
{
    if (Value.is_string())
        return Value.get<std::string>();
    if (!Value.is_object())
        return Default;
    const auto Bytes = Value.find("bytes");
    if (Bytes != Value.end() && Bytes->is_string()) {
        const std::string& Hex = Bytes->get_ref<const std::string&>();
        std::string Name;
        // With an odd length the loop does not run at all, so Hex[Index + 1] is always inside the
        // string.
        bool bValid = Hex.size() % 2 == 0;
        for (std::size_t Index = 0; bValid && Index < Hex.size(); Index += 2) {
            const int High = HexValue(Hex[Index]);
            const int Low = HexValue(Hex[Index + 1]);
            bValid = High >= 0 && Low >= 0;
            // "61" gives 6 * 16 + 1 = 97, the letter "a". After a bad digit the appended byte is
            // meaningless, but bValid is already false and Name is then dropped.
            Name += static_cast<char>(High * 16 + Low);
        }
        if (bValid)
            return Name;
    }
    const auto Text = Value.find("text");
    if (Text != Value.end() && Text->is_string())
        return Text->get<std::string>();
    return Default;
}

} // namespace divazaduvudpane_internal

namespace {

using divazaduvudpane_internal::DecodeName;
using divazaduvudpane_internal::EncodeName;
using divazaduvudpane_internal::ShownText;

// Readers of an answer that came from another process: a missing or wrongly typed key
// gives the default, nothing throws.
const json* FindKey(const json& Object, const char* Key)
{
    if (!Object.is_object())
        return nullptr;
    const auto Found = Object.find(Key);
    // The pointer leads into Object, so it is good only as long as that value lives and is not
    // changed.
    return Found == Object.end() ? nullptr : &*Found;
}

std::string ReadString(const json& Object, const char* Key, const std::string& Default = {})
{
    const json* Value = FindKey(Object, Key);
    return Value && Value->is_string() ? Value->get<std::string>() : Default;
}

// For file names and paths, which may arrive in either form of EncodeName. ReadString would take
// the object form for a wrong type and return the default.
std::string ReadName(const json& Object, const char* Key, const std::string& Default = {})
{
    const json* Value = FindKey(Object, Key);
    return Value ? DecodeName(*Value, Default) : Default;
}

// Only a JSON true counts; a missing key, a number or a string such as "true" reads as false.
bool ReadBool(const json& Object, const char* Key)
{
    const json* Value = FindKey(Object, Key);
    return Value && Value->is_boolean() && Value->get<bool>();
}

std::uintmax_t ReadUnsigned(const json& Object, const char* Key)
{
    const json* Value = FindKey(Object, Key);
    if (!Value)
        return 0;
    // The library's is_number_integer also accepts unsigned values, so the unsigned case is taken
    // first; reading a value above the signed maximum as int64 would change it.
    if (Value->is_number_unsigned())
        return Value->get<std::uint64_t>();
    // Covers a non-negative number held as a signed integer. Negative numbers and fractions give
    // 0.
    if (Value->is_number_integer() && Value->get<std::int64_t>() >= 0)
        return static_cast<std::uintmax_t>(Value->get<std::int64_t>());
    return 0;
}

std::int64_t ReadSigned(const json& Object, const char* Key)
{
    const json* Value = FindKey(Object, Key);
    if (!Value)
        return 0;
    // The parser stores every non-negative integer as unsigned, so 5 arrives here and -5 in the
    // branch below. A count above the signed maximum has no int64 value and gives 0 instead of
    // turning negative.
    if (Value->is_number_unsigned()) {
        const std::uint64_t Count = Value->get<std::uint64_t>();
        return Count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(Count)
                   : 0;
    }
    if (Value->is_number_integer())
        return Value->get<std::int64_t>();
    return 0;
}

} // namespace

// ----
// [Toc]
// ----
// An audio CD's table of contents as pane entries.

namespace {

// Data tracks are recorded too, although they are not listed: their start marks the end of the
// audio track before them.
struct TocPoint
{
    unsigned char Track = 0;
    int StartFrames = 0;
    bool bAudio = true;
};

// Drops the part of a second that is left over and does not fold minutes into hours. At the 75
// frames a second of audio CDs, 15074 frames are 200 whole seconds and give "3:20".
std::string FormatDurationFromFrames(int Frames)
{
    const int Seconds = Frames / CddaFramesPerSecond;
    char Buffer[32];
    std::snprintf(Buffer, sizeof(Buffer), "%d:%02d", Seconds / 60, Seconds % 60);
    return Buffer;
}

// The name is padded to two digits so that the name order is the track order: "Track 02" comes
// before "Track 10", which "Track 2" would not. The number in the path is not padded, as in
// "/track2".
DIVazaduvudEntry MakeTrackEntry(const std::string& DevicePath, unsigned char Track, int DurationFrames)
{
    char Name[32];
    std::snprintf(Name, sizeof(Name), "Track %02d.cdda", static_cast<int>(Track));
    DIVazaduvudEntry Entry;
    Entry.Name = Name;
    Entry.Path = DIVazaduvudMakeCddaPath(DevicePath) + "/track" + std::to_string(static_cast<int>(Track));
    Entry.TypeLabel = "CDDA";
    Entry.SizeLabel = FormatDurationFromFrames(DurationFrames);
    Entry.ModifiedLabel = "-";
    Entry.bHasSize = true;
    // A count of CD frames, not bytes. The size orders therefore sort tracks by length, while the
    // pane's text is the duration in SizeLabel. The caller must not pass a negative duration, as
    // the cast would make it huge.
    Entry.SizeBytes = static_cast<std::uintmax_t>(DurationFrames);
    return Entry;
}

} // namespace

namespace divazaduvudpane_internal {

// Succeeds only with at least one audio track, and leaves OutEntries empty on every failure. A
// first pass collects the start of each readable track; a second derives lengths from neighbouring
// starts, as the table holds no lengths.
bool ReadCddaToc(const std::string& DevicePath, std::vector<DIVazaduvudEntry>& OutEntries, std::string* ErrorMessage)
{
    OutEntries.clear();
    int OpenErrno = 0;
    // The unique_ptr releases the device at every return below, failures included.
    const std::unique_ptr<CddaDevice> Device = CddaOpenDevice(DevicePath, OpenErrno);
    if (!Device) {
        if (ErrorMessage)
            *ErrorMessage = "Could not open CD drive " + DevicePath + ": " + SystemErrorText(OpenErrno);
        return false;
    }
    CddaTocHeader Header;
    if (const int Error = Device->ReadTocHeader(Header)) {
        if (ErrorMessage)
            *ErrorMessage = "No readable audio CD TOC in " + DevicePath + ": " + SystemErrorText(Error);
        return false;
    }
    std::vector<TocPoint> Points;
    for (int Track = Header.FirstTrack; Track <= Header.LastTrack; ++Track) {
        CddaTocEntry Entry;
        // One unreadable track does not spoil the disc: it is left out, and the track before it is
        // then measured up to the next start that could be read.
        if (Device->ReadTocEntry(static_cast<unsigned char>(Track), Entry) != 0)
            continue;
        Points.push_back({static_cast<unsigned char>(Track), CddaMsfToFrames(Entry.Minute, Entry.Second, Entry.Frame),
                          (Entry.Control & CddaDataTrackBit) == 0});
    }
    CddaTocEntry LeadOut;
    // The lead-out begins where the last track ends, so it supplies the end that no following
    // track can give.
    const bool bLeadOut = Device->ReadTocEntry(CddaLeadOutTrack, LeadOut) == 0;
    // With neither a lead-out nor a track, Points.back() would be called on an empty vector; this
    // test rules that out.
    if (bLeadOut || !Points.empty()) {
        // Without a lead-out the last track ends where it starts.
        const int DiscEnd = bLeadOut ? CddaMsfToFrames(LeadOut.Minute, LeadOut.Second, LeadOut.Frame)
                                     : Points.back().StartFrames;
        for (std::size_t Index = 0; Index < Points.size(); ++Index) {
            if (!Points[Index].bAudio)
                continue;
            // With starts at 150 and 15150 and a lead-out at 30150, both tracks get 15000 frames.
            // The next point is used even when it is a data track.
            const int End = Index + 1 < Points.size() ? Points[Index + 1].StartFrames : DiscEnd;
            // Starts that are out of order would give a negative length, and MakeTrackEntry stores
            // the length unsigned; such a track is shown with length zero instead.
            const int Duration = std::max(0, End - Points[Index].StartFrames);
            OutEntries.push_back(MakeTrackEntry(DevicePath, Points[Index].Track, Duration));
        }
    }
    if (!OutEntries.empty())
        return true;
    if (ErrorMessage)
        *ErrorMessage = "No audio tracks found in " + DevicePath + ".";
    return false;
}

} // namespace divazaduvudpane_internal

// ----
// [Listing]
// ----
// The child's listing, the caller's application of the answer, date labels.

namespace {

// The listing answer is written as text directly: building a JSON tree per entry and then
// serialising it cost the child several times what the directory reads do. Every text here
// is valid UTF-8 (names go through EncodeName, the message through ShownText).
void AppendJsonString(std::string& Out, const std::string& Text)
{
    // Escapes what JSON requires inside a string: the quote, the backslash and the control
    // characters below 0x20. Everything else, multi-byte UTF-8 included, is copied as it is, so
    // the caller must pass valid UTF-8 or the parent cannot parse the answer.
    Out += '"';
    for (const char Character : Text) {
        switch (Character) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\b': Out += "\\b"; break;
        case '\f': Out += "\\f"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(Character) < 0x20) {
                char Escape[8];
                std::snprintf(Escape, sizeof(Escape), "\\u%04x", static_cast<unsigned>(Character));
                Out += Escape;
            } else {
                Out += Character;
            }
        }
    }
    Out += '"';
}

// Writes the same two forms as EncodeName, but skips the JSON value for the usual valid name. The
// forms must stay in step, as DecodeName reads both.
void AppendName(std::string& Out, const std::string& Name)
{
    if (divazaduvudpane_internal::IsValidUtf8(Name))
        AppendJsonString(Out, Name);
    else
        Out += EncodeName(Name).dump();
}

// The key is written without escaping, so it must be a plain literal free of quotes, backslashes
// and control characters.
void AppendKey(std::string& Out, const char* Key)
{
    Out += '"';
    Out += Key;
    Out += "\":";
}

// The keys here are the ones ApplyListingAnswer looks up. A key spelled differently on the two
// sides raises no error but quietly gives the default value, so change both together. The last
// member is the only one without a comma after it.
void AppendEntry(std::string& Out, const DIVazaduvudEntry& Entry)
{
    Out += '{';
    AppendKey(Out, "directory");
    Out += Entry.bDirectory ? "true," : "false,";
    AppendKey(Out, "hasModified");
    Out += Entry.bHasModifiedTime ? "true," : "false,";
    AppendKey(Out, "hasSize");
    Out += Entry.bHasSize ? "true," : "false,";
    AppendKey(Out, "modified");
    // Written as a whole decimal number, which keeps all 64 bits; ReadSigned takes it back whether
    // or not it is negative.
    Out += std::to_string(Entry.ModifiedTicks) + ",";
    AppendKey(Out, "modifiedLabel");
    AppendJsonString(Out, Entry.ModifiedLabel);
    Out += ',';
    AppendKey(Out, "name");
    AppendName(Out, Entry.Name);
    Out += ',';
    AppendKey(Out, "parent");
    Out += Entry.bParentLink ? "true," : "false,";
    AppendKey(Out, "path");
    AppendName(Out, Entry.Path);
    Out += ',';
    AppendKey(Out, "size");
    Out += std::to_string(static_cast<std::uint64_t>(Entry.SizeBytes)) + ",";
    AppendKey(Out, "sizeLabel");
    AppendJsonString(Out, Entry.SizeLabel);
    Out += ',';
    AppendKey(Out, "type");
    AppendJsonString(Out, Entry.TypeLabel);
    Out += '}';
}

// Refusals such as an unavailable directory also leave through here, with their text under
// "message" and not "error". The probe then counts as answered, so the pane moves to the directory
// and shows an empty list with the message.
std::string ListingAnswer(const std::string& Directory, const std::string& Selected,
                          const std::vector<DIVazaduvudEntry>& Entries, const std::set<std::string>& Marks,
                          const std::string& Message)
{
    std::string Out;
    // A rough guess at the final length that spares most of the regrowth for large directories;
    // longer text still works.
    Out.reserve(256 + Entries.size() * 256);
    Out += '{';
    AppendKey(Out, "directory");
    AppendName(Out, Directory);
    Out += ',';
    AppendKey(Out, "entries");
    Out += '[';
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        if (Index)
            Out += ',';
        AppendEntry(Out, Entries[Index]);
    }
    Out += "],";
    AppendKey(Out, "marks");
    Out += '[';
    bool bFirst = true;
    for (const std::string& Mark : Marks) {
        if (!bFirst)
            Out += ',';
        bFirst = false;
        AppendName(Out, Mark);
    }
    Out += "],";
    AppendKey(Out, "message");
    AppendJsonString(Out, ShownText(Message));
    Out += ',';
    AppendKey(Out, "selected");
    AppendName(Out, Selected);
    Out += '}';
    return Out;
}

std::string ProjectRootOr(const std::string& ProjectRoot)
{
    return ProjectRoot.empty() ? AppPaths::ProjectRoot() : ProjectRoot;
}

// Lists a disc without a parent link and without marks. A table that cannot be read still gives a
// listing answer for the drive, empty but with the reason as its message.
std::string ListCddaDirectory(const std::string& Directory, const std::string& Selected, DIVazaduvudSortMode SortMode)
{
    const std::string Device = DIVazaduvudCddaDeviceFromPath(Directory);
    // Rebuilt from the device, so the pane ends up at the drive itself in one uniform spelling,
    // whichever cdda path was asked for.
    const std::string DrivePath = DIVazaduvudMakeCddaPath(Device);
    std::vector<DIVazaduvudEntry> Tracks;
    std::string Message;
    if (!divazaduvudpane_internal::ReadCddaToc(Device, Tracks, &Message))
        return ListingAnswer(DrivePath, {}, {}, {}, Message);
    DIVazaduvudSortEntries(Tracks, SortMode);
    // After a change of disc the selected track may no longer exist, in which case the selection
    // is dropped.
    const bool bKeepSelected = std::any_of(Tracks.begin(), Tracks.end(),
                                           [&](const DIVazaduvudEntry& Track) { return Track.Path == Selected; });
    return ListingAnswer(DrivePath, bKeepSelected ? Selected : std::string(), Tracks, {}, {});
}

// One status query (following links) gives the directory test, the size and the time: the
// same values the file-system library's three queries give, at a third of the calls.
DIVazaduvudEntry ReadLocalEntry(const fs::directory_entry& Item)
{
    DIVazaduvudEntry Entry;
    const fs::path Normal = Item.path().lexically_normal();
    Entry.Path = Normal.native();
    Entry.Name = Normal.has_filename() ? Normal.filename().native() : Normal.native();
    struct stat Status{};
    // A link to a directory counts as a directory. A dangling link, or an item that vanished since
    // it was read from the directory, makes this fail and is still listed, as a "File" with "-"
    // for size and time.
    const bool bStatus = ::stat(Item.path().c_str(), &Status) == 0;
    Entry.bDirectory = bStatus && S_ISDIR(Status.st_mode);
    Entry.TypeLabel = Entry.bDirectory ? "Dir" : "File";
    Entry.SizeLabel = "-";
    Entry.ModifiedLabel = "-";
    if (!bStatus)
        return Entry;
    // Sizes exist for regular files only, as the library's file_size has them.
    if (S_ISREG(Status.st_mode)) {
        Entry.bHasSize = true;
        Entry.SizeBytes = static_cast<std::uintmax_t>(Status.st_size);
        Entry.SizeLabel = DIVazaduvudFormatFileSize(Entry.SizeBytes);
    }
    // The label is made by the caller: the child formats no dates (a libc lock held by
    // another thread at the fork would hang it). Times the file clock cannot hold in
    // nanoseconds count as unreadable, as the library reports them.
    // (the clock's count is the system time in nanoseconds less 6437664000 seconds).
    constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
    // The file clock's zero lies 6437664000 seconds after the system clock's, so early times meet
    // its lower limit first: -9223372035 + 6437664000 = -2785708035. Anything earlier would
    // overflow 64 bits after the conversion. The second taken off kLastSecond leaves room for the
    // nanoseconds.
    constexpr std::int64_t kFirstSecond = -kLastSecond + 6437664000LL;
    if (Status.st_mtim.tv_sec < kLastSecond && Status.st_mtim.tv_sec > kFirstSecond) {
        using namespace std::chrono;
        const sys_time<nanoseconds> Modified{seconds(Status.st_mtim.tv_sec) + nanoseconds(Status.st_mtim.tv_nsec)};
        Entry.bHasModifiedTime = true;
        Entry.ModifiedTicks = static_cast<std::int64_t>(file_clock::from_sys(Modified).time_since_epoch().count());
    }
    return Entry;
}

} // namespace

namespace divazaduvudpane_internal {

// Builds the whole listing in the child: settle the directory, read it, sort, then keep only marks
// that still apply. Directory and Selected are taken by value because they are rewritten on the
// way and the rewritten forms go into the answer.
std::string ListDirectoryAnswer(std::string Directory, std::string Selected, const std::set<std::string>& Marks,
                                DIVazaduvudSortMode SortMode, const std::string& ProjectRoot)
{
    // With no directory given the home directory is shown, and without a home the project root.
    if (Directory.empty()) {
        Directory = DIVazaduvudHomeDirectoryPath();
        if (Directory.empty())
            Directory = ProjectRootOr(ProjectRoot);
    }
    // Must come before the test for a scheme: a cdda location has one as well and would be refused
    // there as not local.
    if (DIVazaduvudIsCddaPath(Directory))
        return ListCddaDirectory(Directory, Selected, SortMode);
    if (DIVazaduvudHasUriScheme(Directory))
        return ListingAnswer(Directory, {}, {}, {}, DIVazaduvudNotLocalPathText(Directory));

    const fs::path Resolved = DIVazaduvudResolveUserPath(Directory, ProjectRootOr(ProjectRoot));
    std::error_code Error;
    // Resolves links as far as the path exists and tolerates missing parts. If even that fails,
    // only "." and ".." are folded in the text, and the directory test below decides.
    fs::path Canonical = fs::weakly_canonical(Resolved, Error);
    if (Error)
        Canonical = Resolved.lexically_normal();
    Directory = Canonical.native();
    if (!fs::is_directory(Canonical, Error) || Error)
        return ListingAnswer(Directory, {}, {}, {}, "Directory is not available: " + Directory);

    std::vector<DIVazaduvudEntry> Entries;
    const fs::path Parent = Canonical.parent_path();
    // The root is its own parent, so it gets no ".." row.
    if (!Parent.empty() && Parent != Canonical) {
        DIVazaduvudEntry Link;
        Link.Name = "..";
        Link.Path = DIVazaduvudCanonicalizePath(Parent.native());
        Link.TypeLabel = "Dir";
        Link.SizeLabel = "-";
        Link.ModifiedLabel = "-";
        Link.bDirectory = true;
        Link.bParentLink = true;
        // Pushed before any item is read: DIVazaduvudSortEntries keeps the link on top only when
        // it finds it at the front.
        Entries.push_back(std::move(Link));
    }

    std::string Message;
    // The error form of the constructor reports a refused open through Error. The answer then
    // still holds the parent link, so the user can leave the directory.
    fs::directory_iterator Iterator(Canonical, Error);
    if (Error) {
        // Shown as a failure: an unreadable directory is not an empty one.
        Message = "Directory is not readable: " + Directory + ": " + Error.message();
    } else {
        // Advancing throws on a failure midway; the probe answers with its description.
        for (const fs::directory_entry& Item : Iterator)
            Entries.push_back(ReadLocalEntry(Item));
    }

    DIVazaduvudSortEntries(Entries, SortMode);
    std::set<std::string> KeptMarks;
    // Marks are compared as exact path text, so marks of files that have gone disappear here, and
    // the parent link cannot be marked.
    for (const DIVazaduvudEntry& Entry : Entries)
        if (!Entry.bParentLink && Marks.count(Entry.Path))
            KeptMarks.insert(Entry.Path);
    // Brought to the same form as Entry.Path so that the two can match: "/a/./b" becomes "/a/b".
    // It is not checked against the entries, unlike the selection on a CD.
    if (!Selected.empty())
        Selected = fs::path(Selected).lexically_normal().native();
    return ListingAnswer(Directory, Selected, Entries, KeptMarks, Message);
}

} // namespace divazaduvudpane_internal

namespace {

// Time text of the caller: file clock to system clock by the difference of the two clocks'
// current readings, whole seconds toward zero, local time.
std::string FormatLocalTime(std::int64_t Ticks)
{
    using namespace std::chrono;
    // The offset between the clocks is measured on each call, not written in as a constant. All
    // arithmetic is in 128 bits because the product of ticks and 1000000000 below would overflow
    // 64.
    const __int128 FileNow = duration_cast<nanoseconds>(fs::file_time_type::clock::now().time_since_epoch()).count();
    const __int128 SystemNow = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    using TickPeriod = fs::file_time_type::period;
    // The file clock counts nanoseconds here; keep the arithmetic exact for any period.
    const __int128 TickNanoseconds = static_cast<__int128>(Ticks) * TickPeriod::num * 1000000000 / TickPeriod::den;
    // With the system clock 6437664000 seconds ahead, ticks worth -4737664000 seconds give
    // 1700000000. The offset must be added before the division, or fractions of a second would be
    // cut at the wrong place.
    const __int128 Seconds = (TickNanoseconds + (SystemNow - FileNow)) / 1000000000;
    // Tested while the value is still 128 bits wide; after the cast an out-of-range time would
    // have become some other, believable one.
    if (Seconds < std::numeric_limits<std::time_t>::min() || Seconds > std::numeric_limits<std::time_t>::max())
        return "-";
    const std::time_t Calendar = static_cast<std::time_t>(Seconds);
    std::tm Local{};
    // Fills the caller's own structure, where localtime would share a static one between threads.
    // It returns null when the year does not fit, which shows as "-".
    if (!::localtime_r(&Calendar, &Local))
        return "-";
    char Buffer[64];
    const std::size_t Length = std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d %H:%M", &Local);
    return Length ? std::string(Buffer, Length) : std::string("-");
}

} // namespace

namespace divazaduvudpane_internal {

std::string FormatModifiedTime(std::int64_t Ticks)
{
    return FormatLocalTime(Ticks);
}

// Runs in the calling process and replaces the pane's state as a whole. A missing directory key
// leaves CurrentDirectory as it was, whereas a missing selection, list or mark set comes out
// empty.
void ApplyListingAnswer(const json& Answer, std::string& CurrentDirectory, std::string& SelectedPath,
                        std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                        std::string* ErrorMessage)
{
    CurrentDirectory = ReadName(Answer, "directory", CurrentDirectory);
    SelectedPath = ReadName(Answer, "selected");
    Entries.clear();
    if (const json* Items = FindKey(Answer, "entries"); Items && Items->is_array()) {
        Entries.reserve(Items->size());
        for (const json& Item : *Items) {
            DIVazaduvudEntry Entry;
            Entry.Name = ReadName(Item, "name");
            Entry.Path = ReadName(Item, "path");
            Entry.TypeLabel = ReadString(Item, "type");
            Entry.SizeLabel = ReadString(Item, "sizeLabel");
            Entry.ModifiedLabel = ReadString(Item, "modifiedLabel");
            Entry.bDirectory = ReadBool(Item, "directory");
            Entry.bParentLink = ReadBool(Item, "parent");
            Entry.bHasSize = ReadBool(Item, "hasSize");
            Entry.SizeBytes = ReadUnsigned(Item, "size");
            Entry.bHasModifiedTime = ReadBool(Item, "hasModified");
            Entry.ModifiedTicks = ReadSigned(Item, "modified");
            // The child sends "-" for local entries, so the date text is made here, after the
            // fork; entries without a time keep the label they came with.
            if (Entry.bHasModifiedTime)
                Entry.ModifiedLabel = FormatLocalTime(Entry.ModifiedTicks);
            Entries.push_back(std::move(Entry));
        }
    }
    MarkedPaths.clear();
    // Values of another type are passed over; decoding them with an empty default would put an
    // empty path among the marks.
    if (const json* Marks = FindKey(Answer, "marks"); Marks && Marks->is_array())
        for (const json& Mark : *Marks)
            if (Mark.is_string() || Mark.is_object())
                MarkedPaths.insert(DecodeName(Mark, {}));
    // Also written when all went well, which clears an older message. The listing functions return
    // nothing, so this text is how their caller learns of a failure.
    if (ErrorMessage)
        *ErrorMessage = ReadString(Answer, "message");
}

void ApplyInspectAnswer(const json& Answer, DIVazaduvudPathInfo& OutInfo)
{
    OutInfo.ResolvedPath = ReadName(Answer, "path");
    OutInfo.bExists = ReadBool(Answer, "exists");
    OutInfo.bDirectory = ReadBool(Answer, "directory");
}

void ApplyDiskSpaceAnswer(const json& Answer, DIVazaduvudDiskSpaceInfo& OutInfo)
{
    OutInfo.CapacityBytes = ReadUnsigned(Answer, "capacity");
    OutInfo.FreeBytes = ReadUnsigned(Answer, "free");
    OutInfo.AvailableBytes = ReadUnsigned(Answer, "available");
}

// The probe reads the caller's variables in the child's copy, and the parent changes them only
// after a usable answer. On a timeout or an error answer, such as a read that failed midway, the
// pane keeps its old directory, entries and marks, and only the message is set.
void RefreshPaneEntries(std::string& CurrentDirectory, std::string& SelectedPath,
                        std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                        DIVazaduvudSortMode SortMode, const std::string& ProjectRoot, std::string* ErrorMessage,
                        std::chrono::milliseconds Deadline)
{
    json Answer;
    const bool bAnswered = RunTextProbe(
        [&] { return ListDirectoryAnswer(CurrentDirectory, SelectedPath, MarkedPaths, SortMode, ProjectRoot); }, Answer,
        ErrorMessage, Deadline);
    if (bAnswered)
        ApplyListingAnswer(Answer, CurrentDirectory, SelectedPath, Entries, MarkedPaths, ErrorMessage);
}

} // namespace divazaduvudpane_internal

// ----
// [Queries]
// ----
// The three public queries.

namespace {

// Turns a block count into bytes: 1000 blocks of 4096 give 4096000. An unknown total is the
// largest value, not zero, so it cannot be taken for a full disk.
std::uintmax_t SpaceBytes(std::uint64_t Count, std::uint64_t FragmentSize)
{
    constexpr std::uintmax_t kUnknown = std::numeric_limits<std::uintmax_t>::max();
    // statvfs reports a figure it does not know as all bits set in its count type. Multiplied like
    // a normal count it would be nonsense, so it is caught first.
    if (Count == static_cast<std::uint64_t>(static_cast<fsblkcnt_t>(-1)))
        return kUnknown;
    std::uintmax_t Bytes = 0;
    // The builtin reports overflow, and a product too large for the type counts as unknown too
    // instead of wrapping to a small number.
    return __builtin_mul_overflow(Count, FragmentSize, &Bytes) ? kUnknown : Bytes;
}

} // namespace

void DIVazaduvudRefreshPaneEntries(std::string& CurrentDirectory, std::string& SelectedPath,
                                   std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                                   DIVazaduvudSortMode SortMode, const std::string& ProjectRoot,
                                   std::string* ErrorMessage)
{
    divazaduvudpane_internal::RefreshPaneEntries(CurrentDirectory, SelectedPath, Entries, MarkedPaths, SortMode,
                                                 ProjectRoot, ErrorMessage, divazaduvudpane_internal::ProbeDeadline);
}

// True means that the question was answered, not that the path exists: a missing path returns true
// with bExists false. OutInfo is reset first, so it holds defaults after a refusal or a timeout.
bool DIVazaduvudInspectPath(const std::string& Path, const std::filesystem::path& BaseDirectory,
                            DIVazaduvudPathInfo& OutInfo, std::string* ErrorMessage)
{
    OutInfo = DIVazaduvudPathInfo{};
    // Text that joins the base directory lies wherever the base lies, so the base's scheme is then
    // the one to test; other text is judged by itself. This is settled before the fork, so a
    // refusal costs no child.
    const std::string& Place =
        DIVazaduvudTypedPathJoinsBase(Path) && DIVazaduvudHasUriScheme(BaseDirectory.native()) ? BaseDirectory.native()
                                                                                               : Path;
    if (DIVazaduvudHasUriScheme(Place)) {
        SetMessage(ErrorMessage, DIVazaduvudNotLocalPathText(Place));
        return false;
    }
    json Answer;
    const bool bAnswered = divazaduvudpane_internal::RunFilesystemProbe(
        [&] {
            const fs::path Resolved = DIVazaduvudResolveUserPath(Path, BaseDirectory);
            std::error_code Error;
            const bool bDirectory = fs::is_directory(Resolved, Error) && !Error;
            // Error is overwritten by this call, so bDirectory has to be settled before it. A
            // status that cannot be read, for example behind a directory that may not be searched,
            // gives exists = false and does not fail the query.
            const fs::file_status Status = fs::status(Resolved, Error);
            const bool bExists = !Error && Status.type() != fs::file_type::not_found;
            // The path goes through EncodeName because dump throws on text that is not UTF-8.
            return json{{"path", EncodeName(Resolved.native())}, {"exists", bExists}, {"directory", bDirectory}};
        },
        Answer, ErrorMessage);
    if (!bAnswered)
        return false;
    divazaduvudpane_internal::ApplyInspectAnswer(Answer, OutInfo);
    return true;
}

// Path reaches statvfs as given: unlike DIVazaduvudInspectPath, nothing here resolves it against a
// base, so a relative path would count from the process's working directory.
bool DIVazaduvudQueryDiskSpace(const std::string& Path, DIVazaduvudDiskSpaceInfo& OutInfo, std::string* ErrorMessage)
{
    OutInfo = DIVazaduvudDiskSpaceInfo{};
    if (Path.empty() || DIVazaduvudIsCddaPath(Path)) {
        SetMessage(ErrorMessage, "Disk space is not available for this location.");
        return false;
    }
    if (DIVazaduvudHasUriScheme(Path)) {
        SetMessage(ErrorMessage, DIVazaduvudNotLocalPathText(Path));
        return false;
    }
    json Answer;
    const bool bAnswered = divazaduvudpane_internal::RunFilesystemProbe(
        [&] {
            struct statvfs Info{};
            // errno is read at once, before another call can change it. The text travels under
            // "error", so JudgeProbeAnswer makes it the caller's message and the query returns
            // false.
            if (::statvfs(Path.c_str(), &Info) != 0)
                return json{{"error", SystemErrorText(errno)}};
            // statvfs counts blocks in units of f_frsize, so f_bsize would give wrong totals where
            // the two differ. "free" includes blocks reserved for privileged users; "available" is
            // what an ordinary user can still fill.
            return json{{"capacity", SpaceBytes(Info.f_blocks, Info.f_frsize)},
                        {"free", SpaceBytes(Info.f_bfree, Info.f_frsize)},
                        {"available", SpaceBytes(Info.f_bavail, Info.f_frsize)}};
        },
        Answer, ErrorMessage);
    if (!bAnswered)
        return false;
    divazaduvudpane_internal::ApplyDiskSpaceAnswer(Answer, OutInfo);
    return true;
}
