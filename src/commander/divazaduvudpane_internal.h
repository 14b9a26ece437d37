#pragma once
// Helpers of the pane module shared by its sort, its row builder, its tests and fuzzers; not
// for callers outside src/commander.
//
// Sections, in order: [The filesystem probe], [Names on the wire], [Queries], [Audio CD]

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commander/divazaduvudpane.h"

namespace divazaduvudpane_internal {

// Only A-Z fold (the "C" locale); bytes of 128 and above, so UTF-8, stay as they are.
std::string LowercaseCopy(const std::string& Text);
// The shown base name and the extension without its dot: ".." for the parent link, "name/"
// for a directory, a leading or trailing dot gives no extension, "a.tar.gz" gives "a.tar"
// and "gz".
std::pair<std::string, std::string> SplitNameAndExtension(const std::string& Name, bool bDirectory,
                                                          bool bParentLink);

// ----
// [The filesystem probe]
// ----

using ProbeFunction = std::function<nlohmann::json()>;
// A probe that writes its compact JSON text itself (the listing: no tree in between).
using ProbeTextFunction = std::function<std::string()>;
inline constexpr std::chrono::milliseconds ProbeDeadline{30000};

// Runs Probe in a forked child and parses its compact JSON answer. False with the reason in
// ErrorMessage when the child cannot start, misses the deadline (it is then killed and
// reaped by a detached thread), answers no complete JSON text, or answers an object with
// the key "error" (then also stored in Result).
bool RunFilesystemProbe(const ProbeFunction& Probe, nlohmann::json& Result, std::string* ErrorMessage);
bool RunFilesystemProbe(const ProbeFunction& Probe, nlohmann::json& Result, std::string* ErrorMessage,
                        std::chrono::milliseconds Deadline);
bool RunTextProbe(const ProbeTextFunction& Probe, nlohmann::json& Result, std::string* ErrorMessage,
                  std::chrono::milliseconds Deadline);
// The parent's judgement of the answer text the child sent.
bool JudgeProbeAnswer(const std::string& Text, nlohmann::json& Result, std::string* ErrorMessage);

// ----
// [Names on the wire]
// ----
// Names that are valid UTF-8 travel as JSON strings; others as {"text": shown form with
// U+FFFD, "bytes": lower-case hex of the exact bytes}, so operations get the real bytes.

bool IsValidUtf8(const std::string& Text);
// Every invalid byte replaced by U+FFFD: for texts that are only shown.
std::string ShownText(const std::string& Text);
nlohmann::json EncodeName(const std::string& Name);
// The exact bytes back; Default when Value is neither form.
std::string DecodeName(const nlohmann::json& Value, const std::string& Default);

// ----
// [Queries]
// ----

void RefreshPaneEntries(std::string& CurrentDirectory, std::string& SelectedPath,
                        std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                        DIVazaduvudSortMode SortMode, const std::string& ProjectRoot, std::string* ErrorMessage,
                        std::chrono::milliseconds Deadline);
// The child's side of a listing, on copies of the pane's values: the listing answer text.
std::string ListDirectoryAnswer(std::string Directory, std::string Selected, const std::set<std::string>& Marks,
                                DIVazaduvudSortMode SortMode, const std::string& ProjectRoot);
// The caller-side application of each answer; missing or wrongly typed keys take defaults.
void ApplyListingAnswer(const nlohmann::json& Answer, std::string& CurrentDirectory, std::string& SelectedPath,
                        std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                        std::string* ErrorMessage);
void ApplyInspectAnswer(const nlohmann::json& Answer, DIVazaduvudPathInfo& OutInfo);
void ApplyDiskSpaceAnswer(const nlohmann::json& Answer, DIVazaduvudDiskSpaceInfo& OutInfo);
// "%Y-%m-%d %H:%M" in local time of a raw file-clock count of nanoseconds; "-" when it
// cannot be shown.
std::string FormatModifiedTime(std::int64_t Ticks);

// ----
// [Audio CD]
// ----

// One entry per audio track of the disc in DevicePath (CddaOpenDevice); false with the
// reason when none can be read.
bool ReadCddaToc(const std::string& DevicePath, std::vector<DIVazaduvudEntry>& OutEntries,
                 std::string* ErrorMessage);

} // namespace divazaduvudpane_internal
