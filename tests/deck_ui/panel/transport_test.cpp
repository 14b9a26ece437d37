// The deck's keys (suite keys), transport (suite transport) and playback position and row
// editing (suite position), over the scripted media service and stepped ticks.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_icon_button.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glslider.h"
#include "widgets/gltextinput.h"
#include "widgets/gltooltip.h"

namespace {

using deck_panel_test::DeckCoreTest;
using deck_panel_test::gDeckNowMs;

// A deck with one playlist of Count tracks, its status lines recorded, the host focused.
class DeckTransportTest : public DeckCoreTest
{
protected:
    // Fills the active playlist with hand-made entries t0, t1 and so on, whose number equals their
    // row, so a path in an assertion tells which row was played. The files need not exist, as the
    // media service is scripted. Rows are set last because they are built from the tracks.
    DIDuroPanel& MakeDeck(int Count, const char* Extension = ".ogg")
    {
        DIDuroPanel& Deck = MakePanel();
        // Each deck made in a test reports into the same list, so LastStatus gives the latest line
        // of whichever deck spoke last.
        Deck.SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        Host.bHasFocus = true;
        DIDuroPlaylist& List = Deck.PlaylistManager.ActivePlaylist();
        // Cleared first so that the list holds exactly Count tracks, whatever the new panel
        // brought with it.
        List.Tracks.clear();
        for (int i = 0; i < Count; ++i) {
            DIDuroTrackEntry Track;
            Track.FullPath = "/music/t" + std::to_string(i) + Extension;
            Track.Filename = "t" + std::to_string(i) + Extension;
            List.Tracks.push_back(Track);
        }
        Deck.pPlaylistList->SetRows(Deck.BuildPlaylistRows());
        return Deck;
    }
    // The selection is held twice, by the list view and by the playlist, and both copies are set
    // so that they agree whichever one the deck reads.
    void Select(DIDuroPanel& Deck, int Row)
    {
        Deck.pPlaylistList->SetSelectedIndex(Row, false);
        Deck.PlaylistManager.ActivePlaylist().SelectedIndex = Row;
    }
    // Gives an empty text when nothing was said, so a comparison fails cleanly where back() on an
    // empty vector would be undefined.
    std::string LastStatus() const { return Status.empty() ? std::string() : Status.back(); }
    // The path of the latest PlayFile call. Refused starts are recorded too, so this shows what
    // was attempted and not what is playing.
    std::string LastPlayed() const
    {
        const auto Plays = Media.CallsNamed("PlayFile");
        return Plays.empty() ? std::string() : Plays.back().Args.at(0);
    }
    // Returns true when the deck consumed the key and false when it is left to others.
    bool Key(DIDuroPanel& Deck, int Sym, bool bShift = false, bool bCtrl = false, bool bAlt = false)
    {
        return Deck.HandleGlobalKey(Sym, bShift, bCtrl, bAlt);
    }
    // Replaces the whole playback state the service reports. Paused is a flag beside Playing, not
    // its opposite, and a Duration of 0 plays the part of a length not known yet.
    void ScriptPlaying(double Position, double Duration, bool bPaused = false)
    {
        tarvik_test::FakeMediaService::PlaybackScript S;
        S.bHasPlayer = true;
        S.Playing = true;
        S.Paused = bPaused;
        S.CurrentSeconds = Position;
        S.DurationSeconds = Duration;
        Media.SetPlayback(S);
    }
    std::vector<std::string> Status;
};

// Empty on purpose: gtest names a suite after its fixture class, so each of the three suites needs
// a type of its own.
class keys : public DeckTransportTest
{
};
class transport : public DeckTransportTest
{
};
class position : public DeckTransportTest
{
};

} // namespace

TEST_F(keys, TableRowsWithAndWithoutTheirConditions)
{
    DIDuroPanel& Deck = MakeDeck(3);
    // The middle row has a neighbour on both sides, so next and previous can each be seen to move.
    Select(Deck, 1);
    // Return with the playlist side focused plays the selected row.
    Deck.bBrowserHasFocus = false;
    // Both lists' flags are set as well as the deck's own, so that nothing on the browser side
    // claims Return.
    Deck.pBrowserList->bHasFocus = false;
    Deck.pPlaylistList->bHasFocus = true;
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_RETURN));
    EXPECT_EQ(LastPlayed(), "/music/t1.ogg");
    EXPECT_EQ(LastStatus(), "Playing: t1.ogg");

    // n, p, the media keys for them, Space, Delete and the seek keys act without condition.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_N));
    EXPECT_EQ(LastPlayed(), "/music/t2.ogg");
    // The keys walk from row 1 to 2, back to 1 and on to 2 again; each expected path depends on
    // the step before.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_P));
    EXPECT_EQ(LastPlayed(), "/music/t1.ogg");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MEDIA_NEXT_TRACK));
    EXPECT_EQ(LastPlayed(), "/music/t2.ogg");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_SPACE));
    EXPECT_EQ(LastStatus(), "Paused.");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MEDIA_PLAY));
    EXPECT_EQ(LastStatus(), "Playing.");
    // Seeking needs a known length, so a playback of 100 seconds is scripted before the seek keys
    // are tried.
    ScriptPlaying(10.0, 100.0);
    Media.ClearCalls();
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_RIGHTBRACKET));
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MEDIA_REWIND));
    // One seek from each of the two keys, counted from the ClearCalls above.
    EXPECT_EQ(Media.CountCalls("Seek"), 2);
    // Delete asks first (the confirmation is on); Escape leaves everything as it was.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_DELETE));
    EXPECT_TRUE(Deck.pDeleteConfirmDialog->bVisible);
    // While the dialog is open Escape belongs to it, and closing it this way deletes nothing.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_ESCAPE));
    EXPECT_FALSE(Deck.pDeleteConfirmDialog->bVisible);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MEDIA_STOP));
    EXPECT_EQ(LastStatus(), "Stopped.");

    // "-" only with the playlist list focused, "+" and Insert only with the browser's.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MINUS));
    EXPECT_FALSE(Key(Deck, sdl_compat::SDLK_PLUS));
    EXPECT_FALSE(Key(Deck, sdl_compat::SDLK_INSERT));
    // Moves the focus from one list to the other, after which the answers for plus and minus swap
    // as well.
    Deck.pPlaylistList->bHasFocus = false;
    Deck.pBrowserList->bHasFocus = true;
    EXPECT_FALSE(Key(Deck, sdl_compat::SDLK_KP_MINUS));
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_KP_PLUS));
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_F2));
    // Return on the browser side opens the browser's entry, not a track.
    Media.ClearCalls();
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_KP_ENTER));
    // The media calls were cleared just before, so a count of 0 means that this Return started
    // nothing.
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    // A key outside the table goes to the panel's own handling.
    EXPECT_FALSE(Key(Deck, 'q'));
}

TEST_F(keys, MediaAndVolumeKeysNeedNoFocusLettersDo)
{
    DIDuroPanel& Deck = MakeDeck(2);
    Select(Deck, 0);
    // Takes the focus away that MakeDeck gave. Letters and Space are then refused, as they may be
    // meant for another widget, while the dedicated keys still act.
    Host.bHasFocus = false;
    Media.ClearCalls();
    EXPECT_FALSE(Key(Deck, sdl_compat::SDLK_N));
    EXPECT_FALSE(Key(Deck, sdl_compat::SDLK_SPACE));
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MEDIA_PLAY));
    // Nothing was playing, so the play key starts the selected row instead of resuming.
    EXPECT_EQ(LastPlayed(), "/music/t0.ogg");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MUTE));
    EXPECT_EQ(LastStatus(), "Muted.");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MUTE));
    // Unmuting brings back the volume held before, here 100%. The volume keys then move in steps
    // of 5% and may pass 100%.
    EXPECT_EQ(LastStatus(), "Volume: 100%");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_VOLUMEUP));
    EXPECT_EQ(LastStatus(), "Volume: 105%");
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_VOLUMEDOWN));
    EXPECT_EQ(LastStatus(), "Volume: 100%");

    // The media-control requests become the same keys: 1 to 6 act, 0 and 7 are refused.
    Media.ClearCalls();
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::Stop));
    EXPECT_EQ(LastStatus(), "Stopped.");
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::PlayPause));
    // After a stop there is nothing to resume, so PlayPause starts the selected track afresh, with
    // one PlayFile.
    EXPECT_EQ(Media.CountCalls("PlayFile"), 1);
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::Next));
    EXPECT_EQ(LastPlayed(), "/music/t1.ogg");
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::Previous));
    EXPECT_EQ(LastPlayed(), "/music/t0.ogg");
    // The host is still without focus here, so these requests also act while the deck is in the
    // background.
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::Rewind));
    EXPECT_TRUE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::FastForward));
    EXPECT_FALSE(Media.DispatchExternalAction(DesktopMediaService::TransportAction::NoAction));
    // The cast builds a value beyond the last action, which has to be refused by its range.
    EXPECT_FALSE(Media.DispatchExternalAction(static_cast<DesktopMediaService::TransportAction>(7)));
}

TEST_F(keys, OpenDialogsAndTheRadioFieldTakeTheirKeys)
{
    DIDuroPanel& Deck = MakeDeck(2);
    Select(Deck, 0);
    // The confirmation dialog consumes everything; Left/Right swap the focus between Yes and No.
    Deck.pDeleteConfirmDialog->bVisible = Deck.pDeleteConfirmDialog->bActive = true;
    // The dialog is put up by hand and not through Delete, so its buttons have to be made visible
    // and active as well.
    for (GLButton* B : {Deck.pDeleteConfirmYesButton, Deck.pDeleteConfirmNoButton})
        B->bVisible = B->bActive = true;
    Deck.pDeleteConfirmYesButton->bHasFocus = true;
    Deck.pDeleteConfirmNoButton->bHasFocus = false;
    Media.ClearCalls();
    // (Space would answer the dialog: it is Return's twin.)
    for (int Sym : {int(sdl_compat::SDLK_N), int('q'), int(sdl_compat::SDLK_MEDIA_PLAY)})
        EXPECT_TRUE(Key(Deck, Sym)) << Sym;
    // 'q' is left alone by the deck in other tests; here it was consumed, and neither n nor the
    // play key got through to the player.
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_RIGHT));
    EXPECT_FALSE(Deck.pDeleteConfirmYesButton->bHasFocus);
    EXPECT_TRUE(Deck.pDeleteConfirmNoButton->bHasFocus);
    EXPECT_EQ(Deck.pDeleteConfirmNoButton->pButtonColor->R, 0.86f); // the focused choice is red
    // Left moves the focus back, so the Escape that follows is sent with Yes focused.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_LEFT));
    EXPECT_TRUE(Deck.pDeleteConfirmYesButton->bHasFocus);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_ESCAPE));
    // Makes sure the dialog is out of the way, because while open it would take the keys meant for
    // the rename input.
    Deck.pDeleteConfirmDialog->bVisible = false;

    // The rename input gets the keys it takes; Escape closes it.
    Deck.pPlaylistRenameInput->bVisible = Deck.pPlaylistRenameInput->bActive = true;
    Deck.pPlaylistRenameInput->bHasFocus = true;
    // The n is consumed as text for the input; the count of 0 below tells that apart from n acting
    // as the next-track key.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_N));
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_ESCAPE));
    Deck.pPlaylistRenameInput->bVisible = false;

    // Typing into the focused radio field changes the field, not the deck; mute still mutes.
    Deck.pRadioUrlInput->bVisible = Deck.pRadioUrlInput->bActive = true;
    Deck.pRadioUrlInput->bHasFocus = true;
    Deck.pRadioUrlInput->SetText("abc", false);
    // Puts the cursor behind the text, where the keys sent below are typed.
    Deck.pRadioUrlInput->SetCursorToEnd();
    for (int Sym : {int(sdl_compat::SDLK_N), int(sdl_compat::SDLK_SPACE), int(sdl_compat::SDLK_DELETE), int(sdl_compat::SDLK_P)})
        EXPECT_TRUE(Key(Deck, Sym)) << Sym;
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    // Outside the field Space would pause and n or p would start a track, so both counts must stay
    // 0.
    EXPECT_EQ(Media.CountCalls("TogglePause"), 0);
    bool bSubmitted = false;
    Deck.pRadioUrlInput->SignalSubmitted.connect([&bSubmitted](std::string) { bSubmitted = true; });
    // Return goes to the field as a submit, although elsewhere it plays the selected row.
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_RETURN));
    EXPECT_TRUE(bSubmitted);
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    EXPECT_TRUE(Key(Deck, sdl_compat::SDLK_MUTE));
    EXPECT_EQ(LastStatus(), "Muted.");
    // Gives the focus up so that the Control keys below reach the deck and not the field.
    Deck.pRadioUrlInput->bHasFocus = false;

    // Control+R flips the resume switch; Control+Z undoes (nothing to undo here).
    const bool bResume = Deck.PlaybackSession.ResumeOnStartup;
    EXPECT_TRUE(Key(Deck, 'r', false, true));
    // Compared with the value read beforehand, so the test holds whichever way the switch starts.
    EXPECT_NE(Deck.PlaybackSession.ResumeOnStartup, bResume);
    EXPECT_EQ(LastStatus(), std::string("Resume playback on startup: ") + (bResume ? "off" : "on"));
    EXPECT_TRUE(Key(Deck, 'z', false, true));
    // The key counts as handled even with nothing to undo, and with Shift held too.
    EXPECT_TRUE(Key(Deck, 'z', true, true));
}

TEST_F(transport, ShuffleLoopEndsAndPrevious)
{
    DIDuroPanel& Deck = MakeDeck(4);
    Deck.bShufflePlay = true;
    Select(Deck, 2);
    // A plain random pick among 4 tracks would repeat the current one about every fourth time, so
    // 1000 steps without a repeat show that it is excluded.
    for (int Step = 0; Step < 1000; ++Step) {
        const int Before = Deck.pPlaylistList->SelectedIndex;
        Deck.NextTrack();
        ASSERT_NE(Deck.pPlaylistList->SelectedIndex, Before) << Step;
    }
    // One track: the normal rule, the loop deciding at the end.
    DIDuroPanel& One = MakeDeck(1);
    // With a single track there is no other row to pick, so shuffle cannot apply, though it is on.
    One.bShufflePlay = true;
    Select(One, 0);
    One.NextTrack();
    EXPECT_EQ(LastStatus(), "Reached end of playlist.");
    One.bLoopPlaylist = true;
    One.NextTrack();
    // With the loop on, the only row follows itself.
    EXPECT_EQ(LastPlayed(), "/music/t0.ogg");

    // The decks above saved their modes when they went; this one plays in order, no loop.
    DIDuroPanel& Deck2 = MakeDeck(3);
    Deck2.bShufflePlay = false;
    Deck2.bLoopPlaylist = false;
    // Starts on the last row, so the very next step meets the end of the list.
    Select(Deck2, 2);
    Deck2.NextTrack();
    EXPECT_EQ(LastStatus(), "Reached end of playlist.");
    // -1 means that no track is playing; reaching the end resets it.
    EXPECT_EQ(Deck2.PlayingPlaylistIndex, -1);
    Deck2.bLoopPlaylist = true;
    Deck2.NextTrack();
    EXPECT_EQ(LastPlayed(), "/music/t0.ogg");
    Deck2.PreviousTrack();
    // The loop works backwards too: the step before row 0 is row 2.
    EXPECT_EQ(LastPlayed(), "/music/t2.ogg");

    DIDuroPanel& Empty = MakeDeck(0);
    // An empty list has no row to wrap to, so it is reported on its own, ahead of the end-of-list
    // rule.
    Empty.NextTrack();
    EXPECT_EQ(LastStatus(), "Playlist is empty.");
    Empty.PreviousTrack();
    EXPECT_EQ(LastStatus(), "Playlist is empty.");
    Empty.PlaySelectedTrack();
    // Playing the selection fails for another reason than stepping does, and the message says so.
    EXPECT_EQ(LastStatus(), "No track selected.");
}

TEST_F(transport, FinishedTrackAdvancesOnceFailedOneDoesNot)
{
    DIDuroPanel& Deck = MakeDeck(3, ".mp3");
    Select(Deck, 0);
    Deck.PlaySelectedTrack();
    ASSERT_EQ(Deck.PlayingPlaylistIndex, 0);
    // A completion with an empty error text means that the track played to its end; a text in it
    // means that playback broke off.
    Media.SetCompletion({true, ""});
    Media.ClearCalls();
    Deck.ProcessBackgroundPlayback();
    EXPECT_EQ(LastPlayed(), "/music/t1.mp3"); // PlayFile cleared the completion
    // A second tick finds no completion any more, so it must not skip another track.
    Deck.ProcessBackgroundPlayback();
    EXPECT_EQ(Media.CountCalls("PlayFile"), 1);

    Media.SetCompletion({true, "decoder gave up"});
    Deck.ProcessBackgroundPlayback();
    EXPECT_EQ(LastStatus(), "Playback failed: decoder gave up");
    EXPECT_EQ(Deck.PlayingPlaylistIndex, -1);
    // Still the one start from before: an error ends playback and does not move on to the next
    // track.
    EXPECT_EQ(Media.CountCalls("PlayFile"), 1);

    // A file the service refuses is named, and the refusal said in its words.
    Media.FailNextPlay("no such codec");
    // The selection followed the automatic advance to row 1, which is why the message names
    // t1.mp3.
    Deck.PlaySelectedTrack();
    EXPECT_EQ(LastStatus(), "Failed to open audio file t1.mp3: no such codec");
    DIDuroPanel& Wav = MakeDeck(1, ".wav");
    Select(Wav, 0);
    Wav.PlaySelectedTrack();
    // This refusal goes by the file's extension and lists the kinds that are accepted.
    EXPECT_EQ(LastStatus(), "DIDuro playback supports .ogg, .mp3, and .flac files: t0.wav");
}

// A start that fails stops what played before it, by any route: the strip names no track,
// the failure is said, and nothing is waited for, so nothing plays after it.
TEST_F(transport, AFailedStartByAnyRouteLeavesNoTrackNamed)
{
    // One way to start a track. Every route ends up at row 2, either because that row is picked
    // first or because it follows row 1, which is already playing.
    struct Route
    {
        const char* Name;
        std::function<void(DIDuroPanel&)> Go;
        bool bPicksTheRow; // the user picks the bad row first
    };
    const Route Routes[] = {
        {"double-click on the row", [](DIDuroPanel& D) { D.pPlaylistList->SignalItemActivated.emit(2); }, true},
        {"Return on the row",
         [this](DIDuroPanel& D) {
             // Return plays a track only from the playlist side, so the focus is moved there
             // first.
             D.pBrowserList->bHasFocus = D.bBrowserHasFocus = false;
             D.pPlaylistList->bHasFocus = true;
             Key(D, 13);
         },
         true},
        {"Next", [](DIDuroPanel& D) { D.NextTrack(); }, false},
        {"the next-track key", [this](DIDuroPanel& D) { Key(D, 'n'); }, false},
        {"the media next key", [this](DIDuroPanel& D) { Key(D, 0x4000010B); }, false},
        {"the end of the track before",
         [this](DIDuroPanel& D) {
             // A clean end of row 1 makes the tick start row 2 by itself, and it is that start
             // which fails.
             Media.SetCompletion({true, ""});
             D.ProcessBackgroundPlayback();
         },
         false},
    };
    // The service's text already opens with the words the deck uses. The expected line has them
    // once, with the file name set in before the colon.
    const std::string Cause = "Failed to open audio file: Invalid data found when processing input";
    const std::string Said = "Failed to open audio file t2.mp3: Invalid data found when processing input";
    for (const Route& R : Routes) {
        SCOPED_TRACE(R.Name);
        // A fresh deck for each route, so one failure leaves nothing behind for the next.
        DIDuroPanel& Deck = MakeDeck(4, ".mp3");
        Select(Deck, 1);
        Deck.PlaySelectedTrack();
        // A track must really be playing here; otherwise an empty label later would prove nothing
        // about stopping it.
        ASSERT_EQ(Deck.pNowPlayingTrackLabel->sText, "t1.mp3");
        if (R.bPicksTheRow)
            Select(Deck, 2);
        // Ordered after the first start, because the failure hits whichever start comes next, and
        // t1.mp3 has to succeed.
        Media.FailNextPlay(Cause);
        Media.ClearCalls();
        R.Go(Deck);
        // The attempt is recorded although it was refused, which proves that the route reached row
        // 2.
        EXPECT_EQ(LastPlayed(), "/music/t2.mp3");
        EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Stopped");
        EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, "");
        EXPECT_EQ(LastStatus(), Said) << "the failed track is named";
        EXPECT_EQ(Deck.PlayingPlaylistIndex, -1);
        // If the failed start were still waited for, one of these ticks would take it as finished
        // and go on to t3.mp3.
        for (int Frame = 0; Frame < 3; ++Frame)
            Deck.ProcessBackgroundPlayback();
        EXPECT_EQ(Media.CountCalls("PlayFile"), 1) << "nothing plays after the failed start";
        EXPECT_EQ(LastStatus(), Said);
    }
}

// A failed start names its track, a long name cut in its middle to 80 cells (its start and its
// end kept, one mark between), and gives the reason whole, the player's "Failed to open audio
// file: " not said twice; without a media service the start failed as such.
TEST_F(transport, AFailedStartNamesTheTrackAndGivesTheReasonWhole)
{
    // Letters of several bytes make the width in cells differ from the size in bytes, and '#' and
    // '%' must come through unchanged.
    std::string Long = "Ünïcødé ✓ #3 100% ";
    while (GLUtf8::DisplayWidth(Long) < 170)
        Long += "Nachtmix für Zoë ";
    // PrefixEnd turns 170 cells into a byte offset, so the cut never splits a character. The
    // ending adds 20 cells, which gives the 190 asserted next, far beyond the 80 allowed.
    Long = Long.substr(0, std::size_t(GLUtf8::PrefixEnd(Long, 170))) + " the end #9 100%.mp3";
    ASSERT_GE(GLUtf8::DisplayWidth(Long), 190);
    // The reason alone is longer than 80 cells, so it would show if the limit were applied to it
    // as well.
    const std::string LongReason = "its content (" + std::string(120, 'x') + ") is no audio stream we know";
    struct Case
    {
        std::string File, Reason, Said;
    };
    // The second reason lacks the player's usual opening and is therefore taken as it is. An empty
    // Said marks the long names, which are checked piece by piece below.
    const Case Cases[] = {
        {"one.mp3", "Failed to open audio file: Invalid argument", "Failed to open audio file one.mp3: Invalid argument"},
        {"two #2 100%.flac", "No audio stream found.", "Failed to open audio file two #2 100%.flac: No audio stream found."},
        {Long, "Failed to open audio file: Invalid argument", ""},
        {Long, "Failed to open audio file: " + LongReason, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File.substr(0, 24) + " / " + C.Reason.substr(0, 40));
        DIDuroPanel& Deck = MakeDeck(1, ".mp3");
        DIDuroTrackEntry& Track = Deck.PlaylistManager.ActivePlaylist().Tracks[0];
        // Changed after MakeDeck built the rows, so the list view still shows t0.mp3 and the
        // message has to take its name from the track entry.
        Track.Filename = C.File;
        Track.FullPath = "/music/" + C.File;
        Select(Deck, 0);
        Media.FailNextPlay(C.Reason);
        Deck.PlaySelectedTrack();
        // Hides the fixture's list of the same name inside this loop.
        const std::string Status = LastStatus();
        if (!C.Said.empty()) {
            EXPECT_EQ(Status, C.Said);
            continue;
        }
        const std::string Head = "Failed to open audio file ";
        const std::string Reason = C.Reason.substr(std::string("Failed to open audio file: ").size());
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        ASSERT_EQ(Status.rfind(Head, 0), 0u) << Status;
        // The 2 stands for the ": " between name and reason. The check also keeps the unsigned
        // subtractions below from wrapping around.
        ASSERT_GT(Status.size(), Head.size() + Reason.size() + 2);
        EXPECT_EQ(Status.substr(Status.size() - Reason.size() - 2), ": " + Reason) << "the reason whole";
        // What is left between the fixed opening and the reason is the name as it was shortened.
        const std::string Name = Status.substr(Head.size(), Status.size() - Head.size() - Reason.size() - 2);
        EXPECT_LE(GLUtf8::DisplayWidth(Name), 80) << Name;
        // The lower bound shows that the cut takes no more than it must; two cells of play remain
        // for where it falls.
        EXPECT_GE(GLUtf8::DisplayWidth(Name), 78) << Name;
        EXPECT_EQ(Name.rfind("Ünïcødé ✓ #3 100%", 0), 0u) << Name;
        EXPECT_NE(Name.find("..."), std::string::npos) << Name;
        // The last 8 bytes, all plain ASCII, so the extension stays readable.
        EXPECT_EQ(Name.substr(Name.size() - 8), "100%.mp3") << Name;
    }
    // No service to play through.
    DIDuroPanel& Deck = MakeDeck(1, ".mp3");
    // Set to null after the deck is built, so the start itself has to notice that there is no
    // service.
    Deck.MediaService = nullptr;
    Select(Deck, 0);
    Deck.PlaySelectedTrack();
    EXPECT_EQ(LastStatus(), "Failed to start playback.");
}

TEST_F(transport, RestoredSessionPrefersThePath)
{
    struct Case
    {
        int Track;
        std::string Path;
        int Selected;
    };
    // The path wins over the index: t2.ogg selects row 2 although the index says 0. A path that is
    // not in the list falls back to index 1. With no path and index 9 of 3 tracks, nothing is
    // selected.
    for (const Case& C : {Case{0, "/music/t2.ogg", 2}, Case{1, "/music/gone.ogg", 1}, Case{9, "", -1}}) {
        DIDuroPanel& Deck = MakeDeck(3);
        // Clears the selection, so any row found selected afterwards comes from the restore.
        Select(Deck, -1);
        Deck.PlaybackSession.ResumeOnStartup = false;
        Deck.PlaybackSession.SetRestoredTrack(0, C.Track, C.Path);
        Deck.RestorePlaybackSession();
        EXPECT_EQ(Deck.PlaylistManager.ActivePlaylist().SelectedIndex, C.Selected) << C.Path;
        // The restored values serve once and are cleared even when no track matched.
        EXPECT_EQ(Deck.PlaybackSession.RestoredTrack, -1);
        EXPECT_TRUE(Deck.PlaybackSession.RestoredPath.empty());
    }
    // Resuming plays from the saved position once the player knows the length.
    DIDuroPanel& Deck = MakeDeck(3);
    Deck.PlaybackSession.ResumeOnStartup = true;
    Deck.PlaybackSession.LastPosition = 42.0;
    Deck.PlaybackSession.SetRestoredTrack(0, 1, "");
    Deck.RestorePlaybackSession();
    EXPECT_EQ(LastPlayed(), "/music/t1.ogg");
    // No playback with a length has been scripted, so the seek to 42 seconds is still waiting.
    EXPECT_TRUE(Deck.PlaybackSession.PendingSeek);
}

TEST_F(transport, ResumeHoldsTheBarAndVolumeTexts)
{
    DIDuroPanel& Deck = MakeDeck(2);
    Select(Deck, 0);
    Deck.PlaySelectedTrack();
    ScriptPlaying(30.0, 100.0, true);
    // The session says 20 seconds and the player 30, so the bar's value reveals which of the two
    // it was drawn from.
    Deck.PlaybackSession.SetLastPositionSeconds(20.0);
    Deck.PlayPause();
    EXPECT_EQ(LastStatus(), "Playing.");
    // For 250 ms after resuming, the bar does not follow the player.
    EXPECT_EQ(Deck.SeekUiResyncHoldUntilMs, gDeckNowMs + 250);
    RenderFrame();
    EXPECT_DOUBLE_EQ(Deck.pSeekScrollBar->Value, 0.2); // the session's position, not the player's
    // Exactly at the end of the hold the player's position counts again: 30 / 100 = 0.3.
    gDeckNowMs += 250;
    RenderFrame();
    EXPECT_DOUBLE_EQ(Deck.pSeekScrollBar->Value, 0.3);

    struct Case
    {
        double Volume;
        const char* Text;
    };
    // 2.0 is clamped to the upper limit of 1.5 and -1.0 to silence. 0.004 rounds to 0% in the text
    // but is above zero, so it is not reported as muted.
    for (const Case& C : {Case{2.0, "Volume: 150%"}, Case{-1.0, "Muted."}, Case{0.004, "Volume: 0%"}}) {
        Deck.SetVolume(C.Volume, true, true);
        EXPECT_EQ(LastStatus(), C.Text);
    }
    EXPECT_FALSE(Deck.bMuted); // 0.004 is audible
    // A value other than the default, so that unmuting can be seen to restore the volume from
    // before the mute.
    Deck.SetVolume(0.6, true, false);
    Deck.ToggleMute();
    EXPECT_TRUE(Deck.bMuted);
    EXPECT_TRUE(Deck.pVolumeLabel->bMuted);
    Deck.ToggleMute();
    EXPECT_DOUBLE_EQ(Deck.pVolumeSlider->Value, 0.6);
    EXPECT_EQ(LastStatus(), "Volume: 60%");
    Deck.ToggleShuffle();
    EXPECT_EQ(LastStatus(), "Shuffle on.");
    EXPECT_TRUE(Deck.pShuffleButton->bToggled);
    Deck.ToggleLoop();
    EXPECT_EQ(LastStatus(), "Loop on.");
}

TEST_F(transport, EqualiserBurstSavesOnceAndTheTipHides)
{
    DIDuroPanel& Deck = MakeDeck(1);
    RenderFrame();
    // Cleared so that the flag seen later can come only from the equaliser's save.
    Deck.bDeckStateSavePending = false;
    for (int i = 0; i < 5; ++i) {
        Deck.pEqualizerPanel->SignalBandChanged.emit(std::uint64_t(i), 1.0 + i);
        gDeckNowMs += 100;
    }
    // The loop moves the clock once more after its last change, so that step is taken off again.
    const std::uint64_t LastChange = gDeckNowMs - 100;
    // Each change pushes the due time on; counted from the first change it would have been 400 ms
    // earlier.
    EXPECT_EQ(Deck.EqualizerStateSaveDueMs, LastChange + 2000);
    // One millisecond before the due time nothing may happen yet.
    gDeckNowMs = LastChange + 1999;
    Deck.ProcessBackgroundPlayback();
    EXPECT_TRUE(Deck.bEqualizerStateSavePending);
    EXPECT_FALSE(Deck.bDeckStateSavePending);
    gDeckNowMs = LastChange + 2000;
    Deck.ProcessBackgroundPlayback();
    EXPECT_FALSE(Deck.bEqualizerStateSavePending);
    EXPECT_TRUE(Deck.bDeckStateSavePending);
    // The save has two stages: after 2000 ms the equaliser's change marks the deck state, which
    // then waits 2000 ms of its own, 4000 in all.
    EXPECT_EQ(Deck.DeckStateSaveDueMs, LastChange + 4000);
    // The tip shown by the last change hides 5000 ms after it.
    gDeckNowMs = LastChange + 4999;
    RenderFrame();
    EXPECT_TRUE(Deck.pEqualizerValueTip->bOpen);
    gDeckNowMs = LastChange + 5000;
    RenderFrame();
    EXPECT_FALSE(Deck.pEqualizerValueTip->bOpen);
    // Index 10 opens no tip, so the one just hidden stays hidden.
    Deck.ShowEqualizerValueTip(10, 3.0);
    EXPECT_FALSE(Deck.pEqualizerValueTip->bOpen);
}

TEST_F(position, RelativeSeeksPendingSeekAndDebouncedSave)
{
    DIDuroPanel& Deck = MakeDeck(1);
    ScriptPlaying(4.0, 100.0);
    EXPECT_TRUE(Deck.SeekPlaybackBy(-10.0));
    // 4 - 10 would be -6 and is clamped to the start. The service records its arguments as text,
    // hence the conversion.
    EXPECT_EQ(std::stod(Media.CallsNamed("Seek").back().Args.at(0)), 0.0);
    ScriptPlaying(95.0, 100.0);
    EXPECT_TRUE(Deck.SeekPlaybackBy(10.0));
    // 95 + 10 = 105 is clamped to the length of 100.
    EXPECT_EQ(std::stod(Media.CallsNamed("Seek").back().Args.at(0)), 100.0);
    // The bar and the session follow the seek at once, without waiting for a frame to be drawn.
    EXPECT_DOUBLE_EQ(Deck.pSeekScrollBar->Value, 1.0);
    EXPECT_EQ(Deck.PlaybackSession.LastPosition, 100.0);
    ScriptPlaying(5.0, 0.0);
    Media.ClearCalls();
    // With a length of 0 there is no range to clamp to, so the seek is refused and the service is
    // not called.
    EXPECT_FALSE(Deck.SeekPlaybackBy(5.0));
    EXPECT_EQ(Media.CountCalls("Seek"), 0);

    // A queued resume position waits for a duration, then seeks once.
    Deck.PlaybackSession.QueueSeek(42.0);
    // The scripted length is still 0 here, so the position stays queued.
    Deck.ApplyPendingSessionSeek();
    EXPECT_EQ(Media.CountCalls("Seek"), 0);
    ScriptPlaying(0.0, 100.0);
    Deck.ApplyPendingSessionSeek();
    // The first call used the queued position up, so this one must do nothing.
    Deck.ApplyPendingSessionSeek();
    ASSERT_EQ(Media.CountCalls("Seek"), 1);
    EXPECT_EQ(std::stod(Media.CallsNamed("Seek")[0].Args.at(0)), 42.0);

    // Two changes 1,500 ms apart save once, 2,000 ms after the second.
    Deck.bDeckStateSavePending = false;
    Deck.MarkDeckStateChanged();
    gDeckNowMs += 1500;
    Deck.MarkDeckStateChanged();
    EXPECT_TRUE(Deck.bDeckStateSavePending);
    // The second change replaced the due time; 2000 ms from the first would be 1500 ms earlier.
    EXPECT_EQ(Deck.DeckStateSaveDueMs, gDeckNowMs + 2000);
    Deck.bSuppressAutoSave = true;
    // Reset by hand, so that the flag staying false shows the suppressed change was dropped and
    // not put off.
    Deck.bDeckStateSavePending = false;
    Deck.MarkDeckStateChanged();
    EXPECT_FALSE(Deck.bDeckStateSavePending);
}

TEST_F(position, EditContextRowTexts)
{
    // Keeps what the edit signal delivered, so the tests can look at it after the call.
    struct Edit
    {
        std::string Path;
        std::vector<float> Peaks;
        double Duration;
    };
    std::vector<Edit> Edits;
    DIDuroPanel& Deck = MakeDeck(3);
    Deck.SignalEditFileRequested.connect([&Edits](std::string Path, std::vector<float> Peaks, double Duration) {
        Edits.push_back({Path, Peaks, Duration});
    });
    // Only the path changes and Filename still ends in .ogg, so the refusal below has to go by the
    // path.
    Deck.PlaylistManager.ActivePlaylist().Tracks[1].FullPath = "/music/voice.wav";
    // A browser folder row.
    std::vector<DIVazaduvudListView::RowData> Rows(1);
    Rows[0].bDirectory = true;
    Deck.pBrowserList->SetRows(Rows);
    // Entries and rows belong together by position, so row 0 of the list stands for this folder.
    Deck.BrowserEntries = {"/music/folder"};
    // The first argument picks the side, true for the browser and false for the playlist. The menu
    // remembers side and row, and EditContextRow works on what was opened last.
    Deck.OpenRowContextMenu(true, 0, 0.0, 0.0);
    EXPECT_TRUE(Deck.pRowContextMenu->bOpen);
    Deck.EditContextRow();
    EXPECT_EQ(LastStatus(), "Edit is only available for audio files.");
    // A ".wav" track.
    Deck.OpenRowContextMenu(false, 1, 0.0, 0.0);
    Deck.EditContextRow();
    EXPECT_EQ(LastStatus(), "Edit is only available for supported audio files.");
    // Neither refusal may have sent the edit signal.
    EXPECT_TRUE(Edits.empty());
    // A cached track: its peaks and its duration at once.
    Media.SetCachedPeaks("/music/t2.ogg", {0.5f, 0.75f});
    // The cached text is parsed back into seconds: 1 * 60 + 5 = 65, the duration the signal
    // carries below.
    Media.SetCachedDuration("/music/t2.ogg", "1:05");
    Deck.OpenRowContextMenu(false, 2, 0.0, 0.0);
    Deck.EditContextRow();
    EXPECT_EQ(LastStatus(), "Opened Wave Edit: t2.ogg");
    ASSERT_EQ(Edits.size(), 1u);
    EXPECT_EQ(Edits[0].Path, "/music/t2.ogg");
    EXPECT_EQ(Edits[0].Peaks, (std::vector<float>{0.5f, 0.75f}));
    EXPECT_EQ(Edits[0].Duration, 65.0);
    // Editing also selects the row it was called on.
    EXPECT_EQ(Deck.PlaylistManager.ActivePlaylist().SelectedIndex, 2);
    // An uncached track: a waveform is asked for.
    Media.ClearCalls();
    Deck.OpenRowContextMenu(false, 0, 0.0, 0.0);
    Deck.EditContextRow();
    EXPECT_EQ(LastStatus(), "Queued waveform and opened Wave Edit: t0.ogg");
    EXPECT_EQ(Media.CountCalls("RequestWaveform"), 1);
    // The editor opens without waiting for the waveform, so this edit is signalled as well.
    EXPECT_EQ(Edits.size(), 2u);
}
