/*
 * Turns a playlist into M3U text and back. Saving builds the whole text in memory before it
 * touches the disk; loading gathers tracks in a local list and hands them over at the end, so a
 * failed read costs the caller nothing. The folder scan builds on the single-file load and skips
 * names that are already present, which keeps playlists in memory from being replaced.
 */
#include "deck/diduro_playlist_storage.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "services/json_file_utils.h"

namespace fs = std::filesystem;

namespace {

void SetError(std::string* ErrorMessage, std::string Text)
{
    if (ErrorMessage != nullptr)
        *ErrorMessage = std::move(Text);
}

std::string TrimCopy(const std::string& Text)
{
    const char* const kSpace = " \t\r\n";
    const std::size_t First = Text.find_first_not_of(kSpace);
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(kSpace) - First + 1);
}

// A text that must stay on one line: control bytes (line breaks above all) become spaces.
std::string LineText(std::string Text)
{
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there, count as below 0x20 and be blanked.
    for (char& C : Text)
        if (static_cast<unsigned char>(C) < 0x20)
            C = ' ';
    return Text;
}

// Whether the regular file at Path can be read to its end.
bool CanReadWhole(const fs::path& Path)
{
    // O_NONBLOCK keeps the open from waiting for a writer should the path have become a FIFO since
    // the caller looked at it.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return false;
    char Buffer[65536];
    ssize_t Got = 0;
    // Zero means end of file and is the one successful way out. An interrupted read is retried;
    // another error leaves Got negative, so the result is false.
    while ((Got = ::read(Fd, Buffer, sizeof Buffer)) != 0) {
        if (Got < 0 && errno != EINTR)
            break;
    }
    ::close(Fd);
    return Got == 0;
}

} // namespace

std::string DIDuroPlaylistStorage::SanitizeFilename(std::string Name)
{
    if (Name.empty())
        return "Playlist";
    // The slash matters most, as it would split the name into folders: "AC/DC: Live" becomes
    // "AC_DC_ Live".
    for (char& C : Name)
        if (std::string_view("\"*/:<>?\\|").find(C) != std::string_view::npos)
            C = '_';
    return Name;
}

bool DIDuroPlaylistStorage::CanStoreTrackPath(const std::string& Path)
{
    return Path.find_first_of("\r\n") == std::string::npos;
}

bool DIDuroPlaylistStorage::SaveM3U8(const DIDuroPlaylist& Playlist, const fs::path& Path, std::string* ErrorMessage)
{
    std::string Text = "#EXTM3U\n#PLAYLIST:" + LineText(Playlist.Name) + "\n";
    // Remembers the first track that had to be left out; it is reported after the file has been
    // written, so one bad path does not cost the user the others.
    const DIDuroTrackEntry* Broken = nullptr;
    for (const DIDuroTrackEntry& Track : Playlist.Tracks) {
        if (Track.FullPath.empty())
            continue;
        if (!CanStoreTrackPath(Track.FullPath)) {
            if (Broken == nullptr)
                Broken = &Track;
            continue;
        }
        const std::string Label = Track.Artist.empty() ? Track.Title : Track.Artist + " - " + Track.Title;
        Text += "#EXTINF:-1," + LineText(Label) + "\n" + Track.FullPath + "\n";
    }

    const std::string Target = Path.string();
    // The user's file is never replaced unseen: what cannot be read is kept aside.
    std::error_code Error;
    // A missing file is not a regular file, so a first save skips this block.
    if (fs::is_regular_file(Path, Error) && !CanReadWhole(Path)) {
        std::string Reason;
        if (tarvik_io::MoveFileAside(Target, Reason).empty()) {
            SetError(ErrorMessage, "Failed to open playlist for writing: " + Target);
            return false;
        }
    }
    const tarvik_io::AtomicWriteResult Written =
        tarvik_io::ReplaceFileThroughTemporary(Target, Target + ".tmp", Text.data(), Text.size());
    // The write step has its own message and is tested first; the remaining failures share the
    // "open" message below.
    if (Written.failedStep == tarvik_io::AtomicWriteStep::Write) {
        SetError(ErrorMessage, "Failed to write playlist: " + Target);
        return false;
    }
    if (!Written) {
        SetError(ErrorMessage, "Failed to open playlist for writing: " + Target);
        return false;
    }
    // The new file is already in place here, so false does not mean that nothing was saved.
    if (Broken != nullptr) {
        SetError(ErrorMessage, "Track path contains a line break: " + Broken->FullPath);
        return false;
    }
    return true;
}

bool DIDuroPlaylistStorage::LoadM3U8(DIDuroPlaylist& Playlist, const fs::path& Path,
                                     const DIDuroPlaylistTrackLoader& LoadTrack, std::string* ErrorMessage)
{
    // Calling an empty std::function would throw, so it is refused before the file is opened.
    if (!LoadTrack) {
        SetError(ErrorMessage, "A playlist track loader is required.");
        return false;
    }
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        SetError(ErrorMessage, "Failed to open playlist for reading: " + Path.string());
        return false;
    }
    const fs::path Folder = Path.parent_path();
    std::vector<DIDuroTrackEntry> Tracks;
    std::string Line;
    while (std::getline(In, Line)) {
        const std::string Trimmed = TrimCopy(Line);
        if (Trimmed.empty() || Trimmed[0] == '#')
            continue;
        fs::path TrackPath(Trimmed);
        // For /lists/a.m3u8, "sub/x.mp3" becomes "/lists/sub/x.mp3", while "/music/x.mp3" stays as
        // it is.
        if (!TrackPath.has_root_directory())
            TrackPath = Folder / TrackPath;
        DIDuroTrackEntry Entry;
        if (LoadTrack(TrackPath, Entry))
            Tracks.push_back(std::move(Entry));
    }
    // Reaching the end sets eofbit and failbit, which is normal here; badbit alone tells of a real
    // read error.
    if (In.bad()) {
        SetError(ErrorMessage, "Failed while reading playlist: " + Path.string());
        return false;
    }
    Playlist.Tracks = std::move(Tracks);
    Playlist.SelectedIndex = Playlist.Tracks.empty() ? -1 : 0;
    return true;
}

bool DIDuroPlaylistStorage::LoadMissingM3U8Playlists(std::vector<DIDuroPlaylist>& Playlists, const fs::path& Directory,
                                                     const DIDuroPlaylistTrackLoader& LoadTrack)
{
    std::error_code Error;
    if (!fs::is_directory(Directory, Error))
        return false;
    std::vector<fs::path> Files;
    fs::directory_iterator It(Directory, Error);
    // A listing error ends the gathering; what was found is still loaded.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        // Kept apart from Error, which the loop condition tests: one entry whose type cannot be
        // queried is skipped without ending the scan.
        std::error_code TypeError;
        if (It->is_regular_file(TypeError) && It->path().extension() == ".m3u8")
            Files.push_back(It->path());
    }
    // Directory iteration has no defined order; sorting gives the same tab order on each start.
    std::sort(Files.begin(), Files.end());

    bool bAppended = false;
    for (const fs::path& File : Files) {
        const std::string Name = File.stem().string();
        const bool bKnown = std::any_of(Playlists.begin(), Playlists.end(),
                                        [&](const DIDuroPlaylist& Playlist) { return Playlist.Name == Name; });
        if (Name.empty() || bKnown)
            continue;
        DIDuroPlaylist Playlist;
        Playlist.Name = Name;
        LoadM3U8(Playlist, File, LoadTrack, nullptr);
        Playlists.push_back(std::move(Playlist));
        bAppended = true;
    }
    return bAppended;
}
