// The playlist manager: its four starting playlists, the clamped active index, the
// "Playlist 1" repair, and removal that keeps the active number.
#include <gtest/gtest.h>

#include "deck/diduro_playlist_model.h"

namespace {

// Gives the names in list order, so one comparison checks the number of playlists, their names and
// their order.
std::vector<std::string> Names(const DIDuroPlaylistManager& Manager)
{
    std::vector<std::string> Result;
    for (const DIDuroPlaylist& Playlist : Manager.Playlists)
        Result.push_back(Playlist.Name);
    return Result;
}

TEST(playlist_model, StartsWithFourEmptyPlaylistsAndHouseActive)
{
    const DIDuroPlaylistManager Manager;
    EXPECT_EQ(Names(Manager), (std::vector<std::string>{"House", "Dub", "Reggae", "Metal"}));
    for (const DIDuroPlaylist& Playlist : Manager.Playlists) {
        EXPECT_TRUE(Playlist.Tracks.empty());
        // -1 means that nothing is selected; 0 would point at a track an empty playlist does not
        // have.
        EXPECT_EQ(Playlist.SelectedIndex, -1);
    }
    EXPECT_EQ(Manager.ActiveIndex, 0);
    EXPECT_EQ(DIDuroTrackEntry().DurationText, "--:--");
}

TEST(playlist_model, RemovalKeepsTheActiveNumber)
{
    // The name is checked besides the number, because after a removal the same number can stand
    // for another playlist.
    struct Case
    {
        int Active;
        int Remove;
        bool bRemoved;
        int ActiveAfter;
        std::string ActiveName;
    };
    // The start order is House, Dub, Reggae, Metal. With 3 active, removing 1 leaves 2 as the last
    // index, so 3 becomes 2. The indices -1 and 4 lie just outside the list and must change
    // nothing.
    const Case Cases[] = {
        {3, 1, true, 2, "Metal"},  // clamped to the new last: still the former fourth
        {1, 0, true, 1, "Reggae"}, // the number stays: it now names the former third
        {2, 3, true, 2, "Reggae"}, // after the active one: nothing moves
        {1, -1, false, 1, "Dub"},
        {1, 4, false, 1, "Dub"},
    };
    for (const Case& C : Cases) {
        DIDuroPlaylistManager Manager;
        Manager.ActiveIndex = C.Active;
        EXPECT_EQ(Manager.RemovePlaylistAt(C.Remove), C.bRemoved) << C.Remove;
        // Read the index before calling ActivePlaylist: its non-const form stores a clamped index
        // itself and would hide a removal that left the index out of range.
        EXPECT_EQ(Manager.ActiveIndex, C.ActiveAfter) << C.Remove;
        EXPECT_EQ(Manager.ActivePlaylist().Name, C.ActiveName) << C.Remove;
    }

    DIDuroPlaylistManager Manager;
    // Taking index 0 away three times leaves the former fourth playlist. The assertion also ends
    // the loop if a removal is refused; otherwise it would run forever.
    while (Manager.Playlists.size() > 1)
        ASSERT_TRUE(Manager.RemovePlaylistAt(0));
    EXPECT_FALSE(Manager.RemovePlaylistAt(0)) << "the last playlist stays";
    EXPECT_EQ(Names(Manager), std::vector<std::string>{"Metal"});
}

TEST(playlist_model, ActivePlaylistClampsAndOnlyTheNonConstFormStores)
{
    struct Case
    {
        int Stored;
        std::string Name;
        int Clamped;
    };
    // The removal below leaves indices 0 to 2, so 99 is clamped to 2 and -4 to 0.
    for (const Case& C : {Case{99, "Reggae", 2}, Case{-4, "House", 0}}) {
        DIDuroPlaylistManager Manager;
        ASSERT_TRUE(Manager.RemovePlaylistAt(3));
        Manager.ActiveIndex = C.Stored;
        // This reference selects the const overload. It has to be tried first, because the
        // non-const call below overwrites the stored index.
        const DIDuroPlaylistManager& Const = Manager;
        EXPECT_EQ(Const.ActivePlaylist().Name, C.Name);
        EXPECT_EQ(Manager.ActiveIndex, C.Stored) << "the const form stores nothing";
        EXPECT_EQ(Manager.ActivePlaylist().Name, C.Name);
        EXPECT_EQ(Manager.ActiveIndex, C.Clamped);
    }
}

TEST(playlist_model, AnEmptiedListIsRepairedWithPlaylist1)
{
    DIDuroPlaylistManager Manager;
    Manager.Playlists.clear();
    Manager.ActiveIndex = 7;
    // With no playlist left there is nothing to refer to, so this call must add one and bring the
    // index from 7 to 0.
    DIDuroPlaylist& Active = Manager.ActivePlaylist();
    EXPECT_EQ(Active.Name, "Playlist 1");
    EXPECT_EQ(Active.SelectedIndex, -1);
    EXPECT_EQ(Names(Manager), std::vector<std::string>{"Playlist 1"});
    EXPECT_EQ(Manager.ActiveIndex, 0);
}

TEST(playlist_model, NamesMayRepeatAndTheFirstIsFound)
{
    DIDuroPlaylistManager Manager;
    Manager.AddPlaylist("Dub");
    // Adding makes the new playlist the active one. There are now two named Dub, at 1 and 4.
    EXPECT_EQ(Manager.ActiveIndex, 4);
    EXPECT_EQ(Manager.FindPlaylist("Dub"), &Manager.Playlists[1]);
    // The search is case-sensitive.
    EXPECT_EQ(Manager.FindPlaylist("dub"), nullptr);
    const DIDuroPlaylistManager& Const = Manager;
    EXPECT_EQ(Const.FindPlaylist("Metal"), &Manager.Playlists[3]);
    Manager.AddPlaylist("");
    EXPECT_EQ(Manager.Playlists.back().Name, "");

    Manager.ActiveIndex = 2;
    EXPECT_EQ(&Manager.EnsurePlaylist("Reggae"), &Manager.Playlists[2]);
    // Four at the start plus the second Dub and the unnamed one make six, so Reggae was found and
    // not added again.
    EXPECT_EQ(Manager.Playlists.size(), 6u);
    // Unlike AddPlaylist, adding through EnsurePlaylist must leave the active index at 2.
    DIDuroPlaylist& Jazz = Manager.EnsurePlaylist("Jazz");
    EXPECT_EQ(&Jazz, &Manager.Playlists.back());
    EXPECT_EQ(Jazz.SelectedIndex, -1);
    EXPECT_EQ(Manager.ActiveIndex, 2) << "ensuring does not change the active playlist";
}

} // namespace
