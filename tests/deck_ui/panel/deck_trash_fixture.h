#pragma once
// Shared by the delete-target, trash and rename suites: a built deck over the scripted media
// service with its status lines recorded and the host focused, playlists set up from real
// files in the temporary tree, where an item lands in the deck trash, and the setpriv and
// tmpfs helpers for what only an unprivileged user or a second file system shows.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "commander/divazaduvudops.h"
#include "deck_panel_core.h"
#include "system_sandbox.h"

namespace deck_trash_test {

namespace fs = std::filesystem;

inline bool Lexists(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0;
}

inline mode_t ModeOf(const fs::path& Path)
{
    struct stat Status{};
    ::lstat(Path.c_str(), &Status);
    return Status.st_mode & 07777;
}

// This test program, for re-running one of its disabled cases under another user.
inline std::string SelfProgram()
{
    char Self[4096] = {};
    const ssize_t Length = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
    return Length > 0 ? std::string(Self, static_cast<std::size_t>(Length)) : std::string();
}

// Runs the disabled case Filter of this program as nobody through setpriv; its output.
inline std::string RunUnprivileged(const std::string& Filter)
{
    return tarvik_test::ShellOutput("setpriv --reuid=65534 --regid=65534 --clear-groups '" + SelfProgram() +
                                    "' --gtest_also_run_disabled_tests --gtest_filter='" + Filter + "' 2>&1");
}

class DeckTrashTest : public deck_panel_test::DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        MakePanel();
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
        Host.bHasFocus = true;
        Panel->DeleteLightningDurationSec = 0.0;
        Panel->bDeleteConfirmationEnabled = false;
        Panel->PlaylistManager.Playlists = {{"One", {}, -1}, {"Two", {}, -1}};
        Panel->PlaylistManager.ActiveIndex = 0;
        Panel->RefreshPlaylistRows(false);
    }
    void TearDown() override
    {
        Mounts.clear();
        DeckCoreTest::TearDown();
    }

    // A file of Size bytes below the temporary tree, as its canonical path.
    fs::path File(const std::string& Relative, std::size_t Size = 8)
    {
        return DIVazaduvudCanonicalizePath(WriteBytes(Relative, Size));
    }
    fs::path Folder(const std::string& Relative)
    {
        fs::create_directories(Dir / Relative);
        return DIVazaduvudCanonicalizePath(Dir / Relative);
    }
    // Playlist Index holds entries for Paths, in order.
    void Fill(int Index, const std::vector<fs::path>& Paths)
    {
        DIDuroPlaylist& Playlist = Panel->PlaylistManager.Playlists[static_cast<std::size_t>(Index)];
        Playlist.Tracks.clear();
        for (const fs::path& Path : Paths)
            Playlist.Tracks.push_back(Panel->BuildTrackEntry(Path));
        Panel->RefreshPlaylistRows(false);
    }
    std::vector<std::string> Names(int Index) const
    {
        std::vector<std::string> Out;
        for (const DIDuroTrackEntry& Track : Panel->PlaylistManager.Playlists[static_cast<std::size_t>(Index)].Tracks)
            Out.push_back(Track.Filename);
        return Out;
    }
    // The keyboard on the playlist list, row Row selected (-1: none).
    void FocusPlaylist(int Row)
    {
        Panel->bBrowserHasFocus = false;
        Panel->pBrowserList->bHasFocus = false;
        Panel->pPlaylistList->bHasFocus = true;
        Panel->pPlaylistList->SetSelectedIndex(Row, false);
        Panel->PlaylistManager.ActivePlaylist().SelectedIndex = Row;
    }
    // The keyboard on the browser, showing Folder with row Row selected.
    void FocusBrowser(const fs::path& Directory, int Row)
    {
        Panel->NavigateBrowserTo(Directory);
        Panel->bBrowserHasFocus = true;
        Panel->pBrowserList->bHasFocus = true;
        Panel->pPlaylistList->bHasFocus = false;
        Panel->pBrowserList->SetSelectedIndex(Row, false);
    }
    // Where the deck trash keeps Path (its absolute path below the trash root).
    fs::path InTrash(const fs::path& Path) const { return TrashRoot() / Path.relative_path(); }
    fs::path TrashRoot() const { return fs::path(Dir / "share/tarvik/diduro/trash"); }
    std::string LastStatus() const { return Status.empty() ? std::string() : Status.back(); }
    bool Said(const std::string& Text) const
    {
        for (const std::string& Line : Status)
            if (Line == Text)
                return true;
        return false;
    }
    // A tmpfs at Relative (another file system), or null when it cannot be mounted (not root).
    const tarvik_test::ScopedTmpfs* Mount(const std::string& Relative)
    {
        const fs::path At = Folder(Relative);
        ::chmod(At.c_str(), 0755);
        try {
            Mounts.push_back(std::make_unique<tarvik_test::ScopedTmpfs>(At.string(), 16u << 20));
        } catch (const std::exception&) {
            return nullptr;
        }
        return Mounts.back().get();
    }

    std::vector<std::string> Status;
    std::vector<std::unique_ptr<tarvik_test::ScopedTmpfs>> Mounts;
};

} // namespace deck_trash_test
