#pragma once
// The desktop's folder chooser as a child process: zenity or kdialog, whichever PATH offers
// first, started without a shell with the start folder as one argument. Its output is read
// on a thread of its own; the choice waits in a state block shared by that thread and the
// owner, so a chooser that answers late never writes into an object that is gone. Closing
// (and destroying) the owner ends a running chooser and joins its thread.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::asset_library {

// The chooser's command line for the start folder, the program as an absolute path found in
// the PATH text (empty entries, meaning the working directory, are skipped); empty when
// neither zenity nor kdialog is there.
std::vector<std::string> AssetFolderChooserCommand(const std::filesystem::path& startFolder, const char* pathVariable);

// The chosen folder from the chooser's exit code and output: empty for a non-zero exit or
// empty output (a cancel), else the output without its trailing line feed.
std::string AssetFolderChooserChoice(int exitCode, std::string output);

class AssetFolderChooser
{
public:
    AssetFolderChooser() = default;
    ~AssetFolderChooser() { Close(); }
    AssetFolderChooser(const AssetFolderChooser&) = delete;
    AssetFolderChooser& operator=(const AssetFolderChooser&) = delete;

    // Runs the command; false (nothing started) while a chooser is open.
    bool Start(std::vector<std::string> command);
    bool Open() const { return state->open.load(); }
    // The folder of a chooser that closed with a choice, once; empty while it is open or
    // when nothing was chosen.
    std::string TakeChoice();
    // Ends a running chooser and waits for its reading thread.
    void Close();

private:
    struct State
    {
        std::atomic<bool> open{false};
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        std::string choice; // guarded by mutex
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread reader;
};

} // namespace tarvik::asset_library
