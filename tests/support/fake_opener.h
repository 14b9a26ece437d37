#pragma once
// A stand-in xdg-open at the front of PATH while it lives: each run writes its argument count
// and then each argument on a line of its own to the record file (whole, through a rename)
// and exits with the given status.
#include <chrono>
#include <string>

#include "temp_dir.h"

namespace tarvik_test {

class FakeOpener
{
public:
    // The program and its record go into Folder (created). A non-empty ErrorLine is written
    // to its standard error, as a failing opener says why.
    explicit FakeOpener(const std::string& Folder, int ExitStatus = 0, const std::string& ErrorLine = {});

    const std::string& RecordFile() const { return Record; }
    // The record once a run wrote it; empty when none did within Limit.
    std::string WaitForRecord(std::chrono::milliseconds Limit = std::chrono::seconds(30)) const;

private:
    std::string Record;
    ScopedEnv Path;
};

} // namespace tarvik_test
