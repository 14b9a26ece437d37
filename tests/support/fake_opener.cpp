/*
 * Puts a generated shell script ahead of the rest of PATH, then polls for the file it leaves. The
 * script's last rename makes the record appear, so a poll never reads half of one.
 */
#include "fake_opener.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace tarvik_test {

namespace {

std::string PathWith(const std::string& Bin)
{
    const char* Old = std::getenv("PATH");
    return Bin + ":" + (Old ? Old : "/usr/bin:/bin");
}

} // namespace

FakeOpener::FakeOpener(const std::string& Folder, int ExitStatus, const std::string& ErrorLine)
    : Record(Folder + "/opened.txt"), Path("PATH", PathWith(Folder + "/bin"))
{
    const std::string Program = Folder + "/bin/xdg-open";
    std::string Quoted = "'";
    // A single quote closes the string, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (char C : ErrorLine)
        Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
    Quoted += "'";
    const std::string Say = ErrorLine.empty() ? "" : "printf '%s\\n' " + Quoted + " >&2\n";
    WriteFile(Program, "#!/bin/sh\n" + Say + "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + Record +
                           ".tmp\"\nmv \"" + Record + ".tmp\" \"" + Record + "\"\nexit " + std::to_string(ExitStatus) +
                           "\n");
    ::chmod(Program.c_str(), 0755);
}

std::string FakeOpener::WaitForRecord(std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (!std::filesystem::exists(Record) && std::chrono::steady_clock::now() < End)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // An earlier run's record satisfies the wait at once; this second check catches one that
    // arrived during the last sleep.
    return std::filesystem::exists(Record) ? ReadFile(Record) : std::string();
}

} // namespace tarvik_test
