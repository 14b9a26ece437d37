// Typed paths, cdda:// paths and names found in folders come from outside: any bytes must
// give a result, never an exception, and the rules every result keeps must hold.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudops.h"
#include "commander/divazaduvudops_internal.h"
#include "commander/divazaduvudpane.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-fuzz-commander-" + std::to_string(::getpid());
}

// A small tree to walk through: a directory, a file, a link to each and a loop of links.
std::string MakeTree()
{
    const std::string Dir = Scratch();
    std::error_code Ignored;
    fs::create_directories(Dir + "/home/dir", Ignored);
    fs::create_directories(Dir + "/base", Ignored);
    if (std::FILE* Stream = std::fopen((Dir + "/base/file").c_str(), "w"))
        std::fclose(Stream);
    fs::create_directory_symlink("../home", Dir + "/base/home", Ignored);
    fs::create_symlink("file", Dir + "/base/filelink", Ignored);
    fs::create_symlink("loop2", Dir + "/base/loop1", Ignored);
    fs::create_symlink("loop1", Dir + "/base/loop2", Ignored);
    ::setenv("HOME", (Dir + "/home").c_str(), 1);
    return Dir + "/base";
}

struct ScratchCleanup
{
    ~ScratchCleanup()
    {
        std::error_code Ignored;
        fs::remove_all(Scratch(), Ignored);
    }
} Cleanup;

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool IsCWhitespace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Base = MakeTree();
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    // cdda:// paths.
    const std::string Drive = DIVazaduvudMakeCddaPath(Text);
    Check(DIVazaduvudIsCddaPath(Drive));
    if (Text.find("/track") == std::string::npos)
        Check(DIVazaduvudCddaDeviceFromPath(Drive) == Text);
    (void)DIVazaduvudIsCddaPath(Text);
    (void)DIVazaduvudCddaDeviceFromPath(Text);
    (void)DIVazaduvudCddaTrackFromPath(Text);
    (void)DIVazaduvudCddaTrackFromPath(Drive + "/track" + Text);

    // Typed text.
    const std::string Trimmed = DIVazaduvudTrimText(Text);
    Check(Trimmed.empty() || (!IsCWhitespace(Trimmed.front()) && !IsCWhitespace(Trimmed.back())));
    Check(Text.find(Trimmed) != std::string::npos);

    // Path rules.
    const std::string Canonical = DIVazaduvudCanonicalizePath(Text);
    Check(Text.empty() == Canonical.empty());
    Check(Canonical.empty() || Canonical.front() == '/');
    Check(!DIVazaduvudPathIsInside(Text, Text));
    Check(!DIVazaduvudPathIsInside(Trimmed, Trimmed));
    const fs::path Resolved = DIVazaduvudResolveUserPath(Trimmed, Base);
    Check(Trimmed.empty() == Resolved.empty());
    (void)DIVazaduvudResolveUserPath(Text, Base);
    Check(!DIVazaduvudPathIsInside(Resolved, Resolved));

    // Names found in a folder while sweeping leftover copies: only a positive pid is read.
    pid_t Pid = 0;
    if (divazaduvudops_internal::ParseTemporaryCopyName(Text, Pid))
        Check(Pid > 0);
    const std::string Temporary = divazaduvudops_internal::TemporaryCopyName(Text);
    Check(Temporary.size() <= NAME_MAX);
    Check(divazaduvudops_internal::ParseTemporaryCopyName(Temporary, Pid) && Pid == ::getpid());
    return 0;
}
