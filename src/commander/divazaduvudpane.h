#pragma once
// Pane entries of the file manager: the record every listing produces (local directory,
// audio CD, SFTP), its eight sort orders, the size text and the three queries of the local panes (listing, path
// inspection, disk space). Nothing here keeps state or throws except std::bad_alloc.
//
// Sections, in order: [Sorting and size text], [Local panes],
// [List rows]

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview.h"

struct DIVazaduvudEntry
{
    std::string Name;          // shown name: file name, ".." or the CD track's name
    std::string Path;          // absolute local path, cdda:// track path or sftp:// path
    std::string TypeLabel;     // "Dir", "File" or "CDDA"; not used for sorting
    std::string SizeLabel;     // size column text, "-" when there is nothing to show
    std::string ModifiedLabel; // date column text, "-" without a time
    bool bDirectory = false;
    bool bExists = true;
    bool bParentLink = false;  // the ".." entry; producers put it first
    bool bHasSize = false;
    std::uintmax_t SizeBytes = 0; // bytes; CD frames (75 per second) for a CD track
    bool bHasModifiedTime = false;
    std::int64_t ModifiedTicks = 0; // producer's clock; larger is newer, compared per listing
};

// Saved as a JSON integer in the panel's state: the values are fixed.
enum DIVazaduvudSortMode : int
{
    DIVazaduvudSortNameAsc = 0,
    DIVazaduvudSortAlphabetical = 0,
    DIVazaduvudSortNameDesc = 1,
    DIVazaduvudSortExtensionAsc = 2,
    DIVazaduvudSortExtensionDesc = 3,
    DIVazaduvudSortSizeAsc = 4,
    DIVazaduvudSortSizeDesc = 5,
    DIVazaduvudSortDateAsc = 6,
    DIVazaduvudSortDateDesc = 7,
};

// ----
// [Sorting and size text]
// ----

// "Name Asc" ... "Date Desc"; "Alphabetically" for any value outside 0 to 7. Never null.
const char* DIVazaduvudSortModeLabel(DIVazaduvudSortMode Mode);
// Directories first in every mode; a parent link at index 0 stays there. Names fold ASCII
// letters only; descending modes reverse only their primary key. Unstable.
void DIVazaduvudSortEntries(std::vector<DIVazaduvudEntry>& Entries, DIVazaduvudSortMode SortMode);
// 1024-based "0 B", "1.5 KB" ... "16777216.0 TB"; "." as the point whatever the locale.
std::string DIVazaduvudFormatFileSize(std::uintmax_t Size);

// ----
// [Local panes]
// ----
// Each query does its file-system work in a forked child that answers within 30 seconds
// ("Network drive did not respond within 30 seconds." otherwise), so a hung mount blocks the
// caller at most that long. One fork per call; no cache.

struct DIVazaduvudPathInfo
{
    std::string ResolvedPath; // "~" expanded, joined to the base, weakly canonical
    bool bExists = false;     // its status, following links, reads as something
    bool bDirectory = false;  // a directory, following links
};

// Byte counts of statvfs; a count the file system reports as unknown is UINTMAX_MAX.
struct DIVazaduvudDiskSpaceInfo
{
    std::uintmax_t CapacityBytes = 0;
    std::uintmax_t FreeBytes = 0;
    std::uintmax_t AvailableBytes = 0;
};

// Lists CurrentDirectory (empty: the home directory, else ProjectRoot or the configured
// project root; relative: below ProjectRoot; cdda://: the drive's tracks) into sorted
// Entries, keeps the marks still listed and the selection. A probe failure leaves the four
// pane arguments unchanged and reports in ErrorMessage; otherwise ErrorMessage gets the
// listing's status message (empty on success).
void DIVazaduvudRefreshPaneEntries(std::string& CurrentDirectory, std::string& SelectedPath,
                                   std::vector<DIVazaduvudEntry>& Entries, std::set<std::string>& MarkedPaths,
                                   DIVazaduvudSortMode SortMode, const std::string& ProjectRoot,
                                   std::string* ErrorMessage);
// Resolves a typed path against BaseDirectory. False only when the probe failed; a missing
// path is a success with bExists false.
bool DIVazaduvudInspectPath(const std::string& Path, const std::filesystem::path& BaseDirectory,
                            DIVazaduvudPathInfo& OutInfo, std::string* ErrorMessage);
// Size and free space of the file system holding Path (taken as it stands). False for an
// empty or cdda path, a failing query or a failed probe.
bool DIVazaduvudQueryDiskSpace(const std::string& Path, DIVazaduvudDiskSpaceInfo& OutInfo,
                               std::string* ErrorMessage);

// ----
// [List rows]
// ----

// The list rows of a pane's sorted entries, one per entry in order: name and extension split
// for display (bytes that are not UTF-8 shown as U+FFFD, PathText the real bytes), marks from
// MarkedPaths (never the parent link), "-" labels blank. SelectedPath names the selected
// entry on return: the first entry when it is no longer listed, empty without entries;
// *pSelectedRow (may be null) gets its row, -1 without entries.
std::vector<DIVazaduvudListView::RowData> DIVazaduvudBuildListRows(const std::vector<DIVazaduvudEntry>& Entries,
                                                                   const std::set<std::string>& MarkedPaths,
                                                                   std::string& SelectedPath, int* pSelectedRow);
