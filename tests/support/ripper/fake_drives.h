#pragma once
// Fake optical drives for the ripper's tests (test machines have none): a temporary /dev and
// /sys tree that the process's SystemRoots point at while it lives, and the stand-in
// cdparanoia and eject programs (see the scripts in ripper/bin for their variables).

#include <functional>
#include <string>
#include <vector>

#include "services/system_roots.h"
#include "temp_dir.h"

namespace tarvik_test {

class FakeDriveTree
{
public:
    // dev/sr0 and dev/sr1 as plain files, dev/cdrom -> sr0 (relative), dev/dvd dangling, and
    // sys/class/block/srN/device/{vendor,model} for both; every folder searchable by all.
    FakeDriveTree();
    // Puts the previous roots back.
    ~FakeDriveTree();
    FakeDriveTree(const FakeDriveTree&) = delete;
    FakeDriveTree& operator=(const FakeDriveTree&) = delete;

    std::string Dev() const { return Dir / "dev"; }
    std::string Sys() const { return Dir / "sys"; }
    std::string Root() const { return Dir.Path(); }
    // The on-disk file of a node named "srN", "cdrom", ...
    std::string Node(const std::string& Name) const { return Dev() + "/" + Name; }

    void AddNode(const std::string& Name) const;
    void Link(const std::string& Name, const std::string& Target) const;
    void Remove(const std::string& Name) const;
    // Writes the drive's sysfs vendor and model files (made if missing).
    void SetVendorModel(int N, const std::string& Vendor, const std::string& Model) const;
    void RemoveSysfs(int N) const;

private:
    TempDir Dir{"ripper-drives"};
    SystemRoots Previous;
};

// The folder holding the stand-in cdparanoia and eject.
std::string RipperStandinDir();
// The folder holding a stand-in ffmpeg that writes half a file to its output, then fails
// (FAKE_FFMPEG_MODE=fail) or waits to be stopped.
std::string EncoderStandinDir();
// PATH with the stand-ins first, then the process's own PATH.
std::string PathWithRipperStandins();
// The output the stand-in cdparanoia -Q prints without steering: banner and 12 tracks.
std::string StandinTocText();

// The command names of this process's running children, sorted.
std::vector<std::string> ChildProcessNames();

// Polls Condition every 10 ms until it holds or Seconds have passed; whether it held.
bool WaitUntil(const std::function<bool()>& Condition, double Seconds = 120.0);

} // namespace tarvik_test
