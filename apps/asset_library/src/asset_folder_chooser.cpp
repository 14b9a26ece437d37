#include "asset_folder_chooser.h"

#include <string_view>
#include <system_error>

#include <unistd.h>

#include "services/tool_runner.h"

namespace tarvik::asset_library {

namespace fs = std::filesystem;

namespace {

// The first executable regular file of that name in a PATH entry.
fs::path FindOnPath(std::string_view name, std::string_view path)
{
    while (true) {
        const std::size_t colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        if (!entry.empty()) {
            const fs::path candidate = fs::path(std::string(entry)) / std::string(name);
            std::error_code error;
            if (candidate.is_absolute() && fs::is_regular_file(candidate, error) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        path.remove_prefix(colon + 1);
    }
}

} // namespace

std::vector<std::string> AssetFolderChooserCommand(const fs::path& startFolder, const char* pathVariable)
{
    const std::string_view path = pathVariable ? pathVariable : "";
    std::error_code error;
    fs::path start = fs::absolute(startFolder, error);
    if (error)
        start = startFolder;
    // Absolute, so the folder can never read as an option.
    if (const fs::path zenity = FindOnPath("zenity", path); !zenity.empty())
        return {zenity.string(), "--file-selection", "--directory", "--filename=" + (start / "").string()};
    if (const fs::path kdialog = FindOnPath("kdialog", path); !kdialog.empty())
        return {kdialog.string(), "--getexistingdirectory", start.string()};
    return {};
}

std::string AssetFolderChooserChoice(int exitCode, std::string output)
{
    if (exitCode != 0)
        return {};
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

bool AssetFolderChooser::Start(std::vector<std::string> command)
{
    if (state->open.load() || command.empty())
        return false;
    if (reader.joinable())
        reader.join();
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->choice.clear();
    }
    state->cancel = false;
    state->open = true;
    // The thread holds the state block, never the owner.
    reader = std::thread([shared = state, command = std::move(command)] {
        // The chooser's warnings are not its answer: its standard error stays ours.
        const CommandResult result = RunCommand(command, shared->cancel, CommandErrorStream::Inherited);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->choice = result.Cancelled ? std::string() : AssetFolderChooserChoice(result.ExitCode, result.Output);
        shared->open = false;
    });
    return true;
}

std::string AssetFolderChooser::TakeChoice()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->open.load())
        return {};
    std::string choice = std::move(state->choice);
    state->choice.clear();
    return choice;
}

void AssetFolderChooser::Close()
{
    // The runner ends the child (SIGTERM, then SIGKILL) and reaps it before the thread ends.
    state->cancel = true;
    if (reader.joinable())
        reader.join();
}

} // namespace tarvik::asset_library
