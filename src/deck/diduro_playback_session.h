#pragma once
// The deck's resume record: the track to bring back, where it was, and a seek that waits
// until the player knows the track's length. Plain data for the main thread.

#include <string>

struct DIDuroPlaybackSession
{
    bool ResumeOnStartup = true;
    double LastPosition = 0.0; // seconds
    int RestoredPlaylist = -1; // -1: none
    int RestoredTrack = -1;    // -1: none
    std::string RestoredPath;
    bool PendingSeek = false;
    double PendingSeekPosition = 0.0; // seconds

    void SetLastPositionSeconds(double Seconds);
    void QueueSeek(double Seconds);
    // True with the queued position once; the seek is cleared.
    bool TakePendingSeek(double& OutPosition);
    void CancelPendingSeek();
    void SetRestoredTrack(int Playlist, int Track, const std::string& Path);
    void ClearRestoredTrack();
    // Every field back to its value above.
    void Reset();
};
