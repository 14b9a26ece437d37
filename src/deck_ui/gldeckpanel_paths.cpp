// The deck's directories and files, playlist file names, the playlist file wrappers and the
// music-file test. Paths are only built here; the writers create what they need.
#include "deck_ui/gldeckpanel.h"

#include "deck_ui/gldeckpanel_text.h"
#include "services/app_paths.h"

namespace fs = std::filesystem;

// Built anew from AppPaths::RuntimeDir() at every call. The playlists, the state file, the station
// list and the default recordings folder all hang below it, so a change here moves all four.
fs::path DIDuroPanel::RuntimeDeckDirectory() const
{
    return fs::path(AppPaths::RuntimeDir()) / "diduro";
}

fs::path DIDuroPanel::RuntimePlaylistDirectory() const
{
    return RuntimeDeckDirectory() / "playlists";
}

fs::path DIDuroPanel::RuntimeStateFile() const
{
    return RuntimeDeckDirectory() / "diduro-state.json";
}

fs::path DIDuroPanel::RuntimeRadioStationsFile() const
{
    return RuntimeDeckDirectory() / "radio_stations.json";
}

fs::path DIDuroPanel::RuntimeRadioRecordingsDirectory() const
{
    // A folder set through SetRadioRecordingDirectory wins; an empty path means the default below
    // the deck directory.
    if (!RadioRecordingDirectory.empty())
        return RadioRecordingDirectory;
    return RuntimeDeckDirectory() / "radio_recordings";
}

// Under the per-user data directory, not the runtime one, so it survives a new runtime tree.
fs::path DIDuroPanel::RuntimeTrashDirectory() const
{
    return fs::path(AppPaths::LocalShareDir()) / "diduro" / "trash";
}

// Two names that SanitizeFilename turns into the same text share one file.
fs::path DIDuroPanel::PlaylistPathForName(const std::string& Name) const
{
    return RuntimePlaylistDirectory() / (DIDuroPlaylistStorage::SanitizeFilename(Name) + ".m3u8");
}

// Same folder and same sanitized stem as PlaylistPathForName, with .m3u in place of .m3u8.
fs::path DIDuroPanel::LegacyPlaylistPathForName(const std::string& Name) const
{
    return RuntimePlaylistDirectory() / (DIDuroPlaylistStorage::SanitizeFilename(Name) + ".m3u");
}

// The returned loader holds this panel's address, so it must not be kept longer than the panel
// lives.
DIDuroPlaylistTrackLoader DIDuroPanel::MakeTrackLoader()
{
    return [this](const fs::path& Path, DIDuroTrackEntry& Entry) {
        // A refused path returns before Entry is touched.
        if (!IsSupportedAudioPath(Path))
            return false;
        Entry = BuildTrackEntry(Path);
        return true;
    };
}

bool DIDuroPanel::SavePlaylistM3U8(const DIDuroPlaylist& Playlist, const fs::path& Path,
                                   std::string* ErrorMessage) const
{
    return DIDuroPlaylistStorage::SaveM3U8(Playlist, Path, ErrorMessage);
}

void DIDuroPanel::LoadPlaylistM3U8(DIDuroPlaylist& Playlist, const fs::path& Path)
{
    // The load builds its track entries afresh, so the record of paths queued for a duration probe
    // starts over. The load's result is dropped: callers are not told of a failure.
    DurationProbeQueuedPaths.clear();
    (void)DIDuroPlaylistStorage::LoadM3U8(Playlist, Path, MakeTrackLoader(), nullptr);
}

bool DIDuroPanel::SyncPlaylistFilesFromDirectory()
{
    const bool bAdded = DIDuroPlaylistStorage::LoadMissingM3U8Playlists(PlaylistManager.Playlists,
                                                                        RuntimePlaylistDirectory(), MakeTrackLoader());
    // Without a new playlist the record of queued paths stays as it is.
    if (bAdded)
        DurationProbeQueuedPaths.clear();
    return bAdded;
}

bool DIDuroPanel::IsSupportedAudioPath(const fs::path& Path) const
{
    // Lowercased first, so "Song.FLAC" passes. A file named just ".mp3" has no extension for
    // std::filesystem and is refused.
    const std::string Extension = gldeckpanel_detail::LowercaseCopy(Path.extension().string());
    return Extension == ".ogg" || Extension == ".mp3" || Extension == ".flac";
}
