#pragma once
// FileOpener: hands files to the desktop's default application. Open starts xdg-open with the
// path as its one argument, without a shell (so the path reaches it whatever bytes it holds),
// its output discarded; Reap, called from the owner's tick, collects the ended openers without
// waiting, so that none lingers as a zombie. Main thread only.

#include <string>
#include <vector>

class FileOpener
{
public:
    FileOpener() = default;
    // Openers still running are waited for on a thread of their own.
    ~FileOpener();
    FileOpener(const FileOpener&) = delete;
    FileOpener& operator=(const FileOpener&) = delete;

    // Empty once xdg-open runs; otherwise why it could not start, as a sentence for the user.
    std::string Open(const std::string& Path);
    // Reaps the openers that ended; a sentence for each that reported a failure.
    std::vector<std::string> Reap();
    // The openers not reaped yet.
    std::vector<int> Pids() const;

private:
    struct Running
    {
        int Pid;
        std::string Path;
    };
    std::vector<Running> Children;
};
