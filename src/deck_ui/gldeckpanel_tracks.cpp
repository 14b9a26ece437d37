// Track entries built from file paths, and the playlist rows of the list view with the marks
// that come back from it.
#include "deck_ui/gldeckpanel.h"

#include <system_error>

#include "commander/divazaduvudops.h"
#include "deck_ui/gldeckpanel_text.h"

namespace fs = std::filesystem;

DIDuroTrackEntry DIDuroPanel::BuildTrackEntry(const fs::path& Path) const
{
    DIDuroTrackEntry Entry;
    Entry.FullPath = DIVazaduvudCanonicalizePath(Path.string());
    Entry.Filename = Path.filename().string();
    const gldeckpanel_detail::TrackNameParts Parts = gldeckpanel_detail::SplitTrackArtistTitle(Entry.Filename);
    Entry.Artist = Parts.Artist;
    Entry.Title = Parts.Title;

    std::error_code Error;
    if (fs::is_regular_file(Path, Error)) {
        const std::uintmax_t Size = fs::file_size(Path, Error);
        if (!Error) {
            Entry.FileSize = Size;
            Entry.bHasFileSize = true;
        }
    }
    if (MediaService) {
        std::string Cached;
        if (MediaService->GetCachedWaveformDuration(Entry.FullPath, Cached))
            Entry.DurationText = Cached;
    }
    return Entry;
}

std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildPlaylistRows() const
{
    std::vector<DIVazaduvudListView::RowData> Rows;
    // The const accessor needs a playlist; the panel keeps one, but nothing here relies on it.
    if (PlaylistManager.Playlists.empty())
        return Rows;
    const DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    Rows.reserve(Playlist.Tracks.size());
    for (const DIDuroTrackEntry& Track : Playlist.Tracks) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = Track.FullPath;
        Row.NameText = bPlaylistShowFullPath ? Track.FullPath : Track.Filename;
        Row.SizeText = Track.bHasFileSize ? gldeckpanel_detail::FormatTrackSize(Track.FileSize) : "-";
        Row.DateText = Track.DurationText; // the playlist's date column shows the length
        Row.bMarked = Track.bMarked;
        Rows.push_back(std::move(Row));
    }
    return Rows;
}

void DIDuroPanel::SyncPlaylistMarksFromView()
{
    if (!pPlaylistList || PlaylistManager.Playlists.empty())
        return;
    const std::vector<DIVazaduvudListView::RowData>& Rows = pPlaylistList->GetRows();
    std::vector<DIDuroTrackEntry>& Tracks = PlaylistManager.ActivePlaylist().Tracks;
    for (std::size_t i = 0; i < Tracks.size(); ++i)
        Tracks[i].bMarked = i < Rows.size() && Rows[i].bMarked;
}
