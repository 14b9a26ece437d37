#include "build_paths.h"
#include "ripper/fake_drives.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "services/tool_runner.h"

namespace tarvik_test {

namespace fs = std::filesystem;

FakeDriveTree::FakeDriveTree() : Previous(CurrentSystemRoots())
{
    // chmod ignores the umask, so the modes come out the same however strict the umask of the test
    // run is.
    chmod(Dir.Path().c_str(), 0755);
    fs::create_directories(Dev());
    chmod(Dev().c_str(), 0755);
    AddNode("sr0");
    AddNode("sr1");
    Link("cdrom", "sr0");
    Link("dvd", "sr9");
    SetVendorModel(0, "HL-DT-ST", "DVDRAM GH24NSD1");
    // These strings carry surrounding blanks, so code that reads them without trimming will show
    // it.
    SetVendorModel(1, "ASUS    ", "  BW-16D1HT  ");
    // Starting from the previous roots leaves their other fields as they were.
    SystemRoots Roots = Previous;
    Roots.Dev = Dev();
    Roots.Sys = Sys();
    SetSystemRoots(Roots);
}

FakeDriveTree::~FakeDriveTree()
{
    SetSystemRoots(Previous);
}

void FakeDriveTree::AddNode(const std::string& Name) const
{
    WriteFile(Node(Name), "");
    chmod(Node(Name).c_str(), 0644);
}

void FakeDriveTree::Link(const std::string& Name, const std::string& Target) const
{
    std::error_code Ignored;
    // create_symlink fails on an existing name, so the old node goes first. remove takes away a
    // link itself, not its target.
    fs::remove(Node(Name), Ignored);
    fs::create_symlink(Target, Node(Name));
}

void FakeDriveTree::Remove(const std::string& Name) const
{
    std::error_code Ignored;
    fs::remove(Node(Name), Ignored);
}

void FakeDriveTree::SetVendorModel(int N, const std::string& Vendor, const std::string& Model) const
{
    const std::string Device = Sys() + "/class/block/sr" + std::to_string(N) + "/device";
    fs::create_directories(Device);
    // Opens each folder from device up to sys, since create_directories applies the umask. The
    // walk ends at the tree's root, whose path is no longer longer than itself.
    for (std::string Folder = Device; Folder.size() > Dir.Path().size(); Folder = fs::path(Folder).parent_path())
        chmod(Folder.c_str(), 0755);
    WriteFile(Device + "/vendor", Vendor + "\n");
    WriteFile(Device + "/model", Model + "\n");
    chmod((Device + "/vendor").c_str(), 0644);
    chmod((Device + "/model").c_str(), 0644);
}

void FakeDriveTree::RemoveSysfs(int N) const
{
    std::error_code Ignored;
    fs::remove_all(Sys() + "/class/block/sr" + std::to_string(N), Ignored);
}

std::string RipperStandinDir()
{
    return tarvik_test::SourcePath("tests/support/ripper/bin");
}

std::string EncoderStandinDir()
{
    return tarvik_test::SourcePath("tests/support/ripper/encoder-standin");
}

std::string PathWithRipperStandins()
{
    const char* Path = std::getenv("PATH");
    return RipperStandinDir() + ":" + (Path ? Path : "/usr/bin:/bin");
}

std::string StandinTocText()
{
    const std::atomic<bool> NoCancel{false};
    // env -u drops the steering variables for this child alone, so the text stays the same
    // whatever a test has set, and the test's own environment is not touched.
    return RunCommand({"env", "-u", "FAKE_CDPARANOIA_TOC", "-u", "FAKE_CDPARANOIA_QUIET", "-u", "FAKE_CDPARANOIA_DELAY", "-u", "FAKE_CDPARANOIA_LOG", "-u", "FAKE_CDPARANOIA_EXIT",
                       RipperStandinDir() + "/cdparanoia", "-d", "/dev/null", "-Q"},
                      NoCancel)
        .Output;
}

std::vector<std::string> ChildProcessNames()
{
    std::vector<std::string> Names;
    const std::string Self = std::to_string(getpid());
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator("/proc", Error)) {
        // /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may hold blanks and parentheses.
        const std::string Stat = ReadFile(Entry.path().string() + "/stat");
        // Searching for the last ')' copes with names that hold one: "42 (a) b) S 7 0" gives the
        // name "a) b". The parent id starts four characters after it, past the blank, the state
        // letter and another blank. The state is not looked at, so an exited child that has not
        // been reaped still counts.
        const std::size_t Open = Stat.find('('), Close = Stat.rfind(')');
        if (Open == std::string::npos || Close == std::string::npos || Close + 4 >= Stat.size())
            continue;
        std::size_t Ppid = Close + 4;
        const std::string Parent = Stat.substr(Ppid, Stat.find(' ', Ppid) - Ppid);
        if (Parent == Self)
            Names.push_back(Stat.substr(Open + 1, Close - Open - 1));
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

bool WaitUntil(const std::function<bool()>& Condition, double Seconds)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    // The condition is tested before the clock, so one that already holds succeeds even with
    // Seconds at 0. A slow Condition can overrun the deadline, as it is not interrupted.
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace tarvik_test
