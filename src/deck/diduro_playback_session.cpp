/*
 * Positions pass through one filter on their way in, and a queued seek is a flag with a position
 * that are set together and cleared together.
 */
#include "deck/diduro_playback_session.h"

#include <cmath>

namespace {

// A position read from a broken state file must not turn into a seek to NaN.
double FinitePosition(double Seconds)
{
    // Comparisons with NaN are false, and infinity needs the explicit test: NaN, infinity and -3.0
    // all give 0.0, while 12.5 stays 12.5.
    return std::isfinite(Seconds) && Seconds > 0.0 ? Seconds : 0.0;
}

} // namespace

void DIDuroPlaybackSession::SetLastPositionSeconds(double Seconds)
{
    LastPosition = FinitePosition(Seconds);
}

void DIDuroPlaybackSession::QueueSeek(double Seconds)
{
    PendingSeek = true;
    PendingSeekPosition = FinitePosition(Seconds);
}

bool DIDuroPlaybackSession::TakePendingSeek(double& OutPosition)
{
    if (!PendingSeek)
        return false;
    // Copy first: the cancel zeroes the stored position. With nothing queued, OutPosition keeps
    // the caller's value.
    OutPosition = PendingSeekPosition;
    CancelPendingSeek();
    return true;
}

void DIDuroPlaybackSession::CancelPendingSeek()
{
    PendingSeek = false;
    PendingSeekPosition = 0.0;
}

void DIDuroPlaybackSession::SetRestoredTrack(int Playlist, int Track, const std::string& Path)
{
    RestoredPlaylist = Playlist;
    RestoredTrack = Track;
    RestoredPath = Path;
}

void DIDuroPlaybackSession::ClearRestoredTrack()
{
    SetRestoredTrack(-1, -1, "");
}

void DIDuroPlaybackSession::Reset()
{
    *this = DIDuroPlaybackSession{};
}
