/*
 * Hands out numbered files by creating them: a reservation starts at the counter kept for its
 * directory, prefix and suffix, and tries one number after another until an exclusive open
 * succeeds. The recording variant first makes the recordings folder, then reserves in it and
 * derives the path to display. One mutex guards the counters and is held through the whole search.
 */
#include "services/numbered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

#include "services/app_paths.h"

namespace {

std::mutex CounterMutex;
// Next number to try per (directory, prefix, suffix).
std::map<std::tuple<std::string, std::string, std::string>, int>& Counters()
{
    static std::map<std::tuple<std::string, std::string, std::string>, int> Map;
    return Map;
}

} // namespace

std::string NumberedFileName(const std::string& Prefix, int Index, const std::string& Suffix)
{
    char Digits[32];
    std::snprintf(Digits, sizeof(Digits), "%05d", Index);
    return Prefix + Digits + Suffix;
}

bool ReserveNumberedFile(const std::string& Directory, const std::string& Prefix, const std::string& Suffix,
                         NumberedFile& Out, int* OutErrno)
{
    std::lock_guard<std::mutex> Lock(CounterMutex);
    // A reference into the map, so success below can move the counter; a pattern not seen before
    // is inserted with 0.
    int& Next = Counters()[{Directory, Prefix, Suffix}];
    for (int Index = Next;; ++Index) {
        const std::string Name = NumberedFileName(Prefix, Index, Suffix);
        const std::string Path = (std::filesystem::path(Directory) / Name).string();
        const int FD = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (FD < 0) {
            if (errno == EEXIST)
                continue;
            if (OutErrno)
                *OutErrno = errno;
            return false;
        }
        ::close(FD);
        // Reached only on success: with 00000 and 00001 already on disk, a first call takes 2 and
        // leaves 3 here.
        Next = Index + 1;
        Out.Path = Path;
        Out.FileName = Name;
        Out.Index = Index;
        return true;
    }
}

std::string NumberedFileDisplayPath(const std::string& Path, const std::string& Root)
{
    std::error_code Error;
    const std::filesystem::path Relative = std::filesystem::relative(Path, Root, Error);
    if (Error || Relative.empty())
        return std::filesystem::path(Path).filename().string();
    return Relative.string();
}

bool ReserveRecordingFile(const std::string& Prefix, const std::string& Suffix, NumberedFile& Out,
                          std::string* OutDisplayPath)
{
    const std::filesystem::path Directory = AppPaths::RecordingsDir();
    std::error_code Error;
    std::filesystem::create_directories(Directory, Error);
    // An empty directory is refused, since joined with a file name it would give a path relative
    // to the working directory.
    if (Directory.empty() || Error || !ReserveNumberedFile(Directory.string(), Prefix, Suffix, Out))
        return false;
    if (OutDisplayPath)
        *OutDisplayPath = NumberedFileDisplayPath(Out.Path, AppPaths::ProjectRoot());
    return true;
}
