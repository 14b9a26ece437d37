// Internet radio in the deck over the scripted media service: station rows and their
// editing, playing and its failures, the title history, the detail table and status line,
// the mode's layout, recording with its bit-rate and folder-name rules, and the two text
// helpers (the URL test and shell quoting, checked against a real /bin/sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deck/diduro_radio.h"
#include "deck_panel_core.h"
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/gldeckpanel_text.h"
#include "services/tool_runner.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using deck_panel_test::DeckCoreTest;
using deck_panel_test::gDeckNowMs;
using Stream = DesktopMediaService::RadioStreamSnapshot;
using StreamState = DesktopMediaService::RadioStreamState;

// Fixture over the scripted Media service. Status gathers what the deck emits on
// SignalStatusChanged, oldest first, so a test can check the last text, or compare the list's size
// before and after a step to see that nothing was said.
class radio : public DeckCoreTest
{
protected:
    // A deck in radio mode over the stations named (URL "http://radio.test/<i>").
    DIDuroPanel& MakeDeck(const std::vector<std::string>& Names)
    {
        DIDuroPanel& Deck = MakePanel();
        // Connected before SetRadioMode below, so the mode's own message is already in Status when
        // a test starts; ModeSwitchSizesTheRows reads it there.
        Deck.SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        // Emptied first so that index i in the deck is Names[i] and ends in "/i" in its URL.
        Deck.RadioStore.Stations.clear();
        for (std::size_t i = 0; i < Names.size(); ++i)
            Deck.RadioStore.Stations.push_back({Names[i], "http://radio.test/" + std::to_string(i), "", "", false, ""});
        // -1 stands for no selection.
        Deck.SelectedRadioStationIndex = Names.empty() ? -1 : 0;
        Deck.SetRadioMode(true);
        return Deck;
    }
    void Type(DIDuroPanel& Deck, const std::string& Text) { Deck.pRadioUrlInput->Text = Text; }
    std::string LastStatus() const { return Status.empty() ? std::string() : Status.back(); }
    // The value column of the detail rows named Field (all of them, in order).
    static std::vector<std::string> Values(const DIDuroPanel& Deck, const std::string& Field)
    {
        // Built anew from BuildRadioDetailRows at each call, so the result follows the service's
        // present snapshots and not the rows last put into the browser list. An empty result means
        // the field has no row at all, which differs from a row holding "-".
        std::vector<std::string> Out;
        for (const DIVazaduvudListView::RowData& Row : Deck.BuildRadioDetailRows())
            if (Row.ExtensionText == Field)
                Out.push_back(Row.SizeText);
        return Out;
    }
    void ScriptPlaying()
    {
        // A player that exists and is playing is what StartRadioRecording asks for; without it the
        // start is refused with "Start radio playback before recording."
        tarvik_test::FakeMediaService::PlaybackScript S;
        S.bHasPlayer = true;
        S.Playing = true;
        Media.SetPlayback(S);
    }
    std::vector<DIDuroRadioStation> SavedStations(DIDuroPanel& Deck)
    {
        // A separate store reads the file the deck wrote, so the checks see what reached the disk
        // and not the list in memory.
        DIDuroRadioStationStore Store;
        Store.Load(Deck.RuntimeRadioStationsFile(), nullptr);
        return Store.Stations;
    }

    static double FixedPx(const GLPanel& Parent, int Key)
    {
        // A key without an entry gives -1.0, which keeps it apart from a row that is really set to
        // 0.0. The lookup uses find because operator[] would insert the key and cannot be called
        // on a const map.
        const auto It = Parent.AutoLayoutFixedPx.find(Key);
        return It == Parent.AutoLayoutFixedPx.end() ? -1.0 : It->second;
    }

    std::vector<std::string> Status;
};

TEST_F(radio, StationRowsAndEditing)
{
    DIDuroPanel& Deck = MakeDeck({"One", ""});
    Deck.RadioStore.Stations[0].Genre = "Jazz";
    Deck.RadioStore.Stations[0].bFavourite = true;
    // The two fields above were written straight into the store, past the deck's own editing
    // calls, so the rows have to be rebuilt by hand.
    Deck.RefreshRadioRows();
    EXPECT_EQ(Deck.pPlaylistHeader->sText, "Internet Radio");
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[0], "Station");
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[2], "Fav");
    EXPECT_EQ(Deck.pPlaylistList->ColumnHeaders[3], "Genre");
    ASSERT_EQ(Deck.pPlaylistList->Rows.size(), 2u);
    EXPECT_EQ(Deck.pPlaylistList->Rows[0].SizeText, "*");
    EXPECT_EQ(Deck.pPlaylistList->Rows[0].DateText, "Jazz");
    EXPECT_EQ(Deck.pPlaylistList->Rows[1].NameText, "http://radio.test/1") << "no name: the URL";
    EXPECT_EQ(Deck.pPlaylistList->Rows[1].DateText, "-");

    // Adds: trimmed, any case of the scheme; the duplicate test is exact.
    struct AddCase
    {
        std::string Typed;
        std::string Status;
        std::size_t Count;
    };
    // The cases run in order on one list that starts with two stations, and Count is the total
    // after each. The second meets the trimmed text stored by the first and stays at 3; the third
    // differs from it only in case, counts as new and makes 4; the last two are refused, one for
    // its scheme and one for its single slash.
    const AddCase Adds[] = {
        {"  HTTPS://Example.org/Live  ", "Added radio station.", 3},
        {"HTTPS://Example.org/Live", "Radio station already exists.", 3},
        {"https://example.org/live", "Added radio station.", 4},
        {"ftp://example.org/live", "Enter an http:// or https:// stream URL.", 4},
        {"http:/example.org", "Enter an http:// or https:// stream URL.", 4},
    };
    for (const AddCase& C : Adds) {
        Type(Deck, C.Typed);
        Deck.AddRadioStationFromInput();
        EXPECT_EQ(LastStatus(), C.Status) << C.Typed;
        EXPECT_EQ(Deck.RadioStore.Stations.size(), C.Count) << C.Typed;
    }
    // Index 2 is the first station added, after the two from MakeDeck. It has no name of its own
    // yet, so the trimmed URL serves as both name and address.
    EXPECT_EQ(Deck.RadioStore.Stations[2].Name, "HTTPS://Example.org/Live");
    EXPECT_EQ(Deck.RadioStore.Stations[2].Url, "HTTPS://Example.org/Live");
    EXPECT_EQ(SavedStations(Deck).size(), 4u) << "saved after every change";

    // Renames.
    Deck.SelectedRadioStationIndex = 3;
    // Add and Rename read the same input, so a URL may still stand in it when Rename is pressed;
    // it is refused as a name just as blanks are.
    for (const char* Refused : {"   ", "http://x.test/name"}) {
        Type(Deck, Refused);
        Deck.RenameSelectedRadioStationFromInput();
        EXPECT_EQ(LastStatus(), "Enter a station name before pressing Rename.") << Refused;
    }
    Type(Deck, "  Late Night  ");
    Deck.RenameSelectedRadioStationFromInput();
    EXPECT_EQ(LastStatus(), "Renamed radio station.");
    EXPECT_EQ(SavedStations(Deck)[3].Name, "Late Night");

    // Favourite toggling and the button.
    Deck.ToggleSelectedRadioFavourite();
    EXPECT_EQ(LastStatus(), "Marked favourite.");
    // The button's text changes with the selected station's flag: "Fav" once it is marked, "*"
    // once it is unmarked. The station at index 3 was added unmarked, so the first toggle marks
    // it.
    EXPECT_EQ(Deck.pRadioFavouriteButton->sText, "Fav");
    Deck.ToggleSelectedRadioFavourite();
    EXPECT_EQ(LastStatus(), "Unmarked favourite.");
    EXPECT_EQ(Deck.pRadioFavouriteButton->sText, "*");

    // Deletes: the selection clamps, and an empty list leaves none; a playing stream stays.
    Media.ClearCalls();
    // Index 3, the last of four, is selected at the start. Each delete leaves the index past the
    // end, so it moves to the new last row: 2, 1, 0, and then -1 when the list is empty.
    while (!Deck.RadioStore.Stations.empty()) {
        Deck.DeleteSelectedRadioStation();
        EXPECT_EQ(LastStatus(), "Deleted radio station.");
        EXPECT_EQ(Deck.SelectedRadioStationIndex, static_cast<int>(Deck.RadioStore.Stations.size()) - 1);
    }
    EXPECT_EQ(Deck.SelectedRadioStationIndex, -1);
    EXPECT_EQ(Media.CountCalls("StopRadioStream"), 0);
    std::ifstream Saved(Deck.RuntimeRadioStationsFile());
    // The file must still hold its "stations" key: a missing or blank file would also pass the
    // check that no old URL is left.
    const std::string SavedText((std::istreambuf_iterator<char>(Saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(SavedText.find("stations"), std::string::npos);
    EXPECT_EQ(SavedText.find("radio.test"), std::string::npos) << "the emptied list was saved";
    // These four take no argument and act on the selected station, so with index -1 each must stop
    // at the same message. Status is cleared every time, or the previous operation's text would
    // satisfy the check.
    for (auto Operation : {&DIDuroPanel::DeleteSelectedRadioStation, &DIDuroPanel::ToggleSelectedRadioFavourite,
                           &DIDuroPanel::RenameSelectedRadioStationFromInput, &DIDuroPanel::PlaySelectedRadioStation}) {
        Status.clear();
        (Deck.*Operation)();
        EXPECT_EQ(LastStatus(), "No radio station selected.");
    }
}

TEST_F(radio, PlayingStoppingAndFailures)
{
    DIDuroPanel& Deck = MakeDeck({"Alpha FM"});
    Deck.RadioTitleHistory.push_back("old");
    Deck.PlaySelectedRadioStation();
    EXPECT_EQ(LastStatus(), "Radio connecting: Alpha FM");
    ASSERT_EQ(Media.CallsNamed("PlayRadioStream").size(), 1u);
    EXPECT_EQ(Media.CallsNamed("PlayRadioStream")[0].Args.at(0), "http://radio.test/0");
    // Starting a station replaces the file player once, takes the playing mark off the playlist
    // (-1) and empties the title history, so "old" from above must not show under the new station.
    EXPECT_EQ(Media.CountCalls("ReplacePlayer"), 1);
    EXPECT_EQ(Deck.PlayingPlaylistIndex, -1);
    EXPECT_TRUE(Deck.RadioTitleHistory.empty());
    EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, "Alpha FM");
    // Only the length is checked, as the time itself varies: ten characters of date, one space and
    // eight of time make 19.
    EXPECT_EQ(SavedStations(Deck)[0].LastPlayedTimestamp.size(), 19u) << "%Y-%m-%d %H:%M:%S";

    // The service's own reason reaches the status bar unchanged; the fixed text further down is
    // for a deck that has no service to give one.
    Media.FailNextPlay("Unsupported protocol: ftp");
    Deck.PlaySelectedRadioStation();
    EXPECT_EQ(LastStatus(), "Unsupported protocol: ftp");

    Deck.StopRadioPlayback();
    EXPECT_EQ(LastStatus(), "Radio stopped.");
    // The calls were not cleared in this test, so a count of one also shows that neither of the
    // two plays above called StopRadioStream.
    EXPECT_EQ(Media.CountCalls("StopRadioStream"), 1);

    // Without a media service the table is idle dashes and Play has only the fixed text.
    Panel->Destroy();
    // Deck refers to the panel released here and must not be used below; Bare is a separate panel
    // with its own listener.
    Panel.reset();
    DIDuroPanel Bare;
    Bare.RadioStore.Stations.push_back({"X", "http://x.test/", "", "", false, ""});
    Bare.SelectedRadioStationIndex = 0;
    std::string Said;
    Bare.SignalStatusChanged.connect([&Said](std::string Text) { Said = Text; });
    Bare.PlaySelectedRadioStation();
    EXPECT_EQ(Said, "Failed to start radio stream.");
    const auto Rows = Bare.BuildRadioDetailRows();
    ASSERT_FALSE(Rows.empty());
    EXPECT_EQ(Rows[0].SizeText, "Idle");
    for (const auto& Row : Rows)
        if (Row.ExtensionText == "Now playing" || Row.ExtensionText == "Codec")
            EXPECT_EQ(Row.SizeText, "-");
}

TEST_F(radio, TitleHistoryKeepsTwelveNewestFirst)
{
    DIDuroPanel& Deck = MakeDeck({"Alpha"});
    // Thirteen titles go into a list of twelve, so "Title 1" drops off the end and "Title 2"
    // becomes the last. An entry is the metadata time, two spaces and the title; the thirteenth
    // has no time and is stored as the bare title.
    for (int i = 1; i <= 13; ++i) {
        Stream S;
        S.State = StreamState::Playing;
        S.NowPlaying = "Title " + std::to_string(i);
        S.LastMetadataTime = i == 13 ? "" : "12:00:0" + std::to_string(i % 10);
        Media.SetRadioStream(S);
        Deck.SyncRadioStreamSnapshot();
        Deck.SyncRadioStreamSnapshot(); // same revision: nothing more
    }
    ASSERT_EQ(Deck.RadioTitleHistory.size(), 12u);
    EXPECT_EQ(Deck.RadioTitleHistory.front(), "Title 13");
    EXPECT_EQ(Deck.RadioTitleHistory.back(), "12:00:02  Title 2");
    // The same title again, in a new revision, adds nothing.
    Stream Again;
    Again.NowPlaying = "Title 13";
    Media.SetRadioStream(Again);
    Deck.SyncRadioStreamSnapshot();
    EXPECT_EQ(Deck.RadioTitleHistory.size(), 12u);
    const auto Rows = Deck.BuildRadioDetailRows();
    std::size_t History = 0;
    // Finds the first row labelled "History"; the size is tested first so a table without one ends
    // the loop instead of reading past the end. Only the first history row carries the label, and
    // the ones after it leave the field blank.
    while (History < Rows.size() && Rows[History].ExtensionText != "History")
        ++History;
    ASSERT_EQ(Rows.size() - History, 12u) << "the history rows come last";
    EXPECT_EQ(Rows[History].SizeText, "Title 13");
    for (std::size_t i = History + 1; i < Rows.size(); ++i)
        EXPECT_EQ(Rows[i].ExtensionText, "");
}

TEST_F(radio, DetailTableAndStatusLine)
{
    DIDuroPanel& Deck = MakeDeck({"Alpha"});
    Deck.RadioStore.Stations[0].Genre = "Rock";

    Stream First;
    First.State = StreamState::Playing;
    First.Codec = "mp3";
    First.BitRate = 128000;
    First.SampleRate = 44100;
    First.Channels = 2;
    First.NowPlaying = std::string(79, 'a') + "\xC3\xA9" + "tail"; // é straddles byte 80
    First.IcyName = "Alpha";
    Media.SetRadioStream(First);
    Deck.RefreshRadioDetailRows();
    // The header's title is held to 80 bytes. Byte 80 is the first half of the two-byte é, so the
    // whole character is dropped and 79 letters remain; the detail row below still has the full
    // title.
    EXPECT_EQ(Deck.pBrowserHeader->sText, "Radio: Playing | " + std::string(79, 'a'));
    EXPECT_EQ(Deck.pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnExtension], "Field");
    EXPECT_EQ(Deck.pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnSize], "Value");
    std::vector<std::string> Fields, Shown;
    for (const auto& Row : Deck.pBrowserList->Rows) {
        Fields.push_back(Row.ExtensionText);
        Shown.push_back(Row.SizeText);
    }
    // A field without a value keeps its row and shows "-". Retries, Error, Track title and
    // Recording file have no row in this state and are checked further down, once there is
    // something to put in them.
    const std::vector<std::string> Order = {
        "State", "Station", "URL", "Genre", "Homepage", "Favourite", "Last played", "Now playing", "Metadata time",
        "Codec", "Format", "Bitrate", "Sample rate", "Channels", "ICY bitrate", "ICY sample rate", "ICY name",
        "ICY genre", "ICY URL", "ICY public", "ICY notice 1", "ICY notice 2", "Content type", "Record path",
        "Recording"};
    EXPECT_EQ(Fields, Order);
    // Matched to Order by position. The stream's bit rate of 128000 is shown as 128 kbps under
    // Bitrate, while ICY bitrate, which the station did not send, stays "-".
    const std::vector<std::string> FirstValues = {
        "Playing", "Alpha", "http://radio.test/0", "Rock", "-", "no", "-", First.NowPlaying, "-", "mp3", "-",
        "128 kbps", "44100 Hz", "2", "-", "-", "Alpha", "-", "-", "-", "-", "-", "-",
        Deck.RuntimeRadioRecordingsDirectory().string(), "idle"};
    EXPECT_EQ(Shown, FirstValues);

    // A fresh snapshot, so nothing of First may linger: Sample rate goes back to "-". With no
    // stream bit rate set, Bitrate shows the station's own ICY text as it came, without a unit.
    Stream Second;
    Second.State = StreamState::Reconnecting;
    Second.IcyBitrate = "192";
    Second.ReconnectAttempt = 2;
    Second.MaxReconnectAttempts = 5;
    Second.Error = std::string(95, 'e') + "\xE2\x82\xAC"; // € straddles byte 96
    Media.SetRadioStream(Second);
    Deck.RefreshRadioDetailRows();
    // The reason is held to 96 bytes here, and the three-byte € begins at byte 96, so it goes
    // entirely and 95 letters are left. The Error row keeps the whole text.
    EXPECT_EQ(Deck.pBrowserHeader->sText, "Radio: Reconnecting | retry 2/5 | " + std::string(95, 'e'));
    EXPECT_EQ(Values(Deck, "Retries"), std::vector<std::string>{"2 / 5"});
    EXPECT_EQ(Values(Deck, "Bitrate"), std::vector<std::string>{"192"});
    EXPECT_EQ(Values(Deck, "Error"), std::vector<std::string>{Second.Error});
    EXPECT_EQ(Values(Deck, "Sample rate"), std::vector<std::string>{"-"});

    // A recording of 3725 s with 5 MiB in its second segment.
    DesktopMediaService::RadioRecordingSnapshot Recording;
    Recording.Active = true;
    Recording.StartedMs = 1000;
    Recording.BitrateKbps = 160;
    Recording.DataBytes = 5u << 20;
    Recording.SegmentIndex = 2;
    Recording.PendingTitle = "Next";
    Recording.Path = "/rec/a.ogg";
    Media.SetRadioRecording(Recording);
    // The elapsed time is this clock less StartedMs: 3725 s is 3600 + 120 + 5, shown as 1:02:05.
    // The size counts in units of 1024 * 1024 bytes, so 5 << 20 gives 5.0 MB.
    gDeckNowMs = 1000 + 3725 * 1000;
    EXPECT_EQ(Values(Deck, "Recording"), std::vector<std::string>{"OGG 160 kbps  1:02:05  5.0 MB  segment 2"});
    EXPECT_EQ(Values(Deck, "Track title"), std::vector<std::string>{"Next"});
    EXPECT_EQ(Values(Deck, "Recording file"), std::vector<std::string>{"/rec/a.ogg"});
    // The path outlives the recording, so the row turns to "saved:" and the file, where a snapshot
    // with no recording at all showed "idle" above.
    Recording.Active = false;
    Media.SetRadioRecording(Recording);
    EXPECT_EQ(Values(Deck, "Recording"), std::vector<std::string>{"saved: /rec/a.ogg"});
    EXPECT_TRUE(Values(Deck, "Track title").empty());
}

// A stream refused or retrying is not shown as playing: the strip names its state, and the
// status bar says the state with the whole reason, once per change. A file started after it
// takes the strip back for good.
TEST_F(radio, TheStripAndStatusBarFollowTheStreamsState)
{
    // This text is the station's name; its address is the radio.test one MakeDeck gives. Where the
    // strip or the status bar shows it, it came from the name.
    const std::string Url = "http://127.0.0.1:8000/stream.wav";
    DIDuroPanel& Deck = MakeDeck({Url});
    Deck.PlaySelectedRadioStation();
    EXPECT_EQ(LastStatus(), "Radio connecting: " + Url);
    const std::string Refused = "Failed to open radio stream: Connection refused";
    const std::string Claims = "Radio stream refused: its header claims 2048 MB";
    struct Step
    {
        const char* Name;
        StreamState State;
        int Attempt;
        std::string Error;
        std::string NowPlaying;
        const char* Strip;
        std::string Track;
        std::string Said; // empty: nothing new said
    };
    // The order matters, since each row is a change from the one before. The attempt after the
    // retry's report has the same state, count and reason without the "retry 6/300: " prefix, so
    // nothing new is said. In "broken" and "refused" the snapshot still carries "Song", but the
    // strip goes back to the station's name because the title is shown only while playing.
    const Step Steps[] = {
        {"connecting", StreamState::Connecting, 0, "", "", "Now playing:", Url, ""},
        {"the retry's report", StreamState::Reconnecting, 6, "retry 6/300: " + Refused, "", "Reconnecting:", Url,
         "Radio reconnecting (retry 6/300): " + Refused},
        {"the attempt after it", StreamState::Reconnecting, 6, Refused, "", "Reconnecting:", Url, ""},
        {"buffering", StreamState::Buffering, 6, "", "", "Now playing:", Url, ""},
        {"playing", StreamState::Playing, 6, "", "Song", "Now playing:", "Song", "Radio playing: " + Url},
        {"playing on", StreamState::Playing, 6, "", "Song", "Now playing:", "Song", ""},
        {"broken", StreamState::Reconnecting, 7, "retry 7/300: End of file", "Song", "Reconnecting:", Url,
         "Radio reconnecting (retry 7/300): End of file"},
        {"refused", StreamState::Error, 7, Claims, "Song", "Radio error:", Url, "Radio error: " + Claims},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        Stream Snapshot;
        Snapshot.State = S.State;
        Snapshot.ReconnectAttempt = S.Attempt;
        Snapshot.MaxReconnectAttempts = 300;
        Snapshot.Error = S.Error;
        Snapshot.NowPlaying = S.NowPlaying;
        Media.SetRadioStream(Snapshot);
        // Counted before the frame, because it is the frame that takes the new snapshot over and
        // speaks.
        const std::size_t Said = Status.size();
        RenderFrame();
        EXPECT_EQ(Deck.pNowPlayingLabel->sText, S.Strip);
        EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, S.Track);
        if (S.Said.empty()) {
            EXPECT_EQ(Status.size(), Said) << LastStatus();
        } else {
            EXPECT_EQ(Status.size(), Said + 1);
            EXPECT_EQ(LastStatus(), S.Said);
        }
    }

    // Another stream's report after a file took the strip leaves the strip and the bar alone.
    Deck.UpdateNowPlayingLabel("track.mp3");
    Stream Late;
    Late.State = StreamState::Error;
    Late.Error = "Radio stream ended.";
    Media.SetRadioStream(Late);
    const std::size_t Said = Status.size();
    RenderFrame();
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Now playing:");
    EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, "track.mp3");
    EXPECT_EQ(Status.size(), Said);

    // Stopping says so, and the strip names nothing.
    Deck.PlaySelectedRadioStation();
    Deck.StopRadioPlayback();
    EXPECT_EQ(LastStatus(), "Radio stopped.");
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Stopped");
}

// The detail table is rebuilt at every report; the wheel's place in it stays (the reason is in
// its last rows), and a new visit to radio mode starts it at its top.
TEST_F(radio, TheDetailTableKeepsItsPlaceAsTheStateChanges)
{
    DIDuroPanel& Deck = MakeDeck({"Alpha"});
    // Twelve history rows are there to make the table taller than its view; without room to
    // scroll, the index would be 0 throughout and the test would show nothing.
    for (int i = 0; i < 12; ++i)
        Deck.RadioTitleHistory.push_back("Title " + std::to_string(i));
    Stream Snapshot;
    Snapshot.State = StreamState::Reconnecting;
    Snapshot.MaxReconnectAttempts = 300;
    Media.SetRadioStream(Snapshot);
    RenderFrame();
    DIVazaduvudListView& Table = *Deck.pBrowserList;
    ASSERT_GT(Table.MaxScrollIndex(), 3) << "the table must be taller than its view";
    Table.ScrollIndex = Table.MaxScrollIndex();
    const int Place = Table.ScrollIndex;
    for (int Attempt = 1; Attempt <= 3; ++Attempt) {
        Snapshot.State = Attempt == 3 ? StreamState::Error : StreamState::Reconnecting;
        Snapshot.ReconnectAttempt = Attempt;
        Snapshot.Error = "retry " + std::to_string(Attempt) + "/300: Radio stream refused: its header claims 2048 MB";
        Media.SetRadioStream(Snapshot);
        RenderFrame();
        // The first check reads freshly built rows, the second the rows the table really holds. A
        // table left alone would keep its scroll index too, so the index counts only together with
        // the second.
        EXPECT_EQ(Values(Deck, "State").at(0), Attempt == 3 ? "Error" : "Reconnecting");
        EXPECT_EQ(Table.GetRows().at(0).SizeText, Values(Deck, "State").at(0)) << "the table was rebuilt";
        EXPECT_EQ(Table.ScrollIndex, Place) << Attempt;
    }
    Deck.RefreshRadioDetailRows(); // a station chosen in the list
    EXPECT_EQ(Table.ScrollIndex, Place);
    Deck.SetRadioMode(false);
    Deck.SetRadioMode(true);
    EXPECT_EQ(Table.ScrollIndex, 0);
}

TEST_F(radio, ModeSwitchSizesTheRows)
{
    DIDuroPanel& Deck = MakeDeck({"Alpha"});
    EXPECT_EQ(LastStatus(), "Internet Radio mode.");
    // Size and visibility are checked together in both modes: key 5 goes from 52 to 0 as the radio
    // controls hide, and the column's key 1 from 0 to some height as the favourite row returns.
    // Key 4 is the same 167.5 in either mode.
    EXPECT_DOUBLE_EQ(FixedPx(Deck, 5), 52.0);
    EXPECT_TRUE(Deck.pRadioControlRow->bVisible);
    EXPECT_FALSE(Deck.pBrowserFavouriteRow->bVisible);
    EXPECT_DOUBLE_EQ(FixedPx(*Deck.pBrowserColumn, 1), 0.0);
    EXPECT_DOUBLE_EQ(FixedPx(*Deck.pBrowserColumn, 4), 167.5);
    EXPECT_FALSE(Deck.pPlaylistDisplayToggle->bVisible);
    EXPECT_FALSE(Deck.pDeleteConfirmToggle->bVisible);

    Deck.SetRadioMode(false);
    EXPECT_EQ(LastStatus(), "Playlist mode.");
    EXPECT_DOUBLE_EQ(FixedPx(Deck, 5), 0.0);
    EXPECT_FALSE(Deck.pRadioControlRow->bVisible);
    EXPECT_TRUE(Deck.pBrowserFavouriteRow->bVisible);
    EXPECT_GT(FixedPx(*Deck.pBrowserColumn, 1), 0.0);
    EXPECT_DOUBLE_EQ(FixedPx(*Deck.pBrowserColumn, 4), 167.5);
    EXPECT_TRUE(Deck.pPlaylistDisplayToggle->bVisible);
    const std::size_t Said = Status.size();
    Deck.SetRadioMode(false);
    EXPECT_EQ(Status.size(), Said) << "no change, no message";
}

TEST_F(radio, RecordingNeedsPlaybackAndPassesBitRateAndFolder)
{
    DIDuroPanel& Deck = MakeDeck({"AC/DC Radio"});
    std::string Error;
    EXPECT_FALSE(Deck.StartRadioRecording(&Error));
    EXPECT_EQ(Error, "Start radio playback before recording.");
    // The error pointer may be null; the refusal is then told by the return value alone.
    EXPECT_FALSE(Deck.StartRadioRecording(nullptr));
    ScriptPlaying();
    Deck.SelectedRadioStationIndex = -1;
    EXPECT_FALSE(Deck.StartRadioRecording(&Error));
    EXPECT_EQ(Error, "No radio station selected.");
    Deck.SelectedRadioStationIndex = 0;
    // Playback and selection are both in order now, so the request gets as far as the service,
    // which refuses until AllowRadioRecording below.
    Deck.ToggleRadioRecording();
    EXPECT_EQ(LastStatus(), "Radio recording is not available yet.") << "the service's own text";

    Media.AllowRadioRecording(true);
    struct Case
    {
        int BitRate;
        std::string Icy;
        std::string Kbps;
    };
    // The stream's rate comes first, in bits per second: 128000 gives 128. When it is 0 the ICY
    // text is read up to its first number, so "192,128" gives 192. Text that is no number, a
    // number too large for an int, an empty text and a rate under one kbps (500) all end at the
    // default of 160.
    const Case Cases[] = {{128000, "", "128"}, {0, "192,128", "192"}, {0, "n/a", "160"}, {500, "", "160"},
                          {0, "99999999999", "160"}, {0, "", "160"}};
    for (const Case& C : Cases) {
        Stream S;
        S.State = StreamState::Playing;
        S.BitRate = C.BitRate;
        S.IcyBitrate = C.Icy;
        S.NowPlaying = "Song";
        Media.SetRadioStream(S);
        // Cleared in each round so that the single call found below belongs to this case.
        Media.ClearCalls();
        ASSERT_TRUE(Deck.StartRadioRecording(nullptr));
        const auto Calls = Media.CallsNamed("StartRadioRecording");
        ASSERT_EQ(Calls.size(), 1u);
        // The call's arguments are, from 0: the owner, the directory, the title and the rate in
        // kbps as text.
        EXPECT_EQ(Calls[0].Args.at(3), C.Kbps) << C.BitRate << " " << C.Icy;
        EXPECT_EQ(Calls[0].Args.at(2), "Song");
        Deck.StopRadioRecording();
    }

    // An empty snapshot has no title, so the station's name is used. As a title it keeps its
    // slash; as a folder name it becomes "AC_DC Radio", since the slash would otherwise make two
    // levels.
    Media.SetRadioStream({});
    Deck.ToggleRadioRecording();
    const fs::path Root = Deck.RuntimeRadioRecordingsDirectory();
    EXPECT_EQ(LastStatus(), "Radio recording to: " + (Root / "AC_DC Radio").string());
    EXPECT_EQ(Media.CallsNamed("StartRadioRecording").back().Args.at(2), "AC/DC Radio") << "the name as title";
    EXPECT_EQ(Deck.pRadioRecordButton->sText, "Stop REC");
    EXPECT_TRUE(fs::is_directory(Root / "AC_DC Radio"));
    Deck.ToggleRadioRecording();
    EXPECT_EQ(LastStatus(), "Radio recording stopped.");
    EXPECT_EQ(Deck.pRadioRecordButton->sText, "REC");
    // A recording is stopped with the same owner value it was started with.
    const std::string Owner = Media.CallsNamed("StartRadioRecording").back().Args.at(0);
    EXPECT_EQ(Media.CallsNamed("StopRadioRecording").back().Args.at(0), Owner);

    // Names from the network never reach a parent folder.
    for (const char* Name : {"..", "", " . ", "...", "/"}) {
        Deck.RadioStore.Stations[0].Name = Name;
        Media.ClearCalls();
        ASSERT_TRUE(Deck.StartRadioRecording(nullptr)) << Name;
        const std::string Directory = Media.CallsNamed("StartRadioRecording").at(0).Args.at(1);
        // Names made up of dots and blanks, or empty, fall back to "Radio Stream"; "/" has its
        // separator replaced and becomes "_". For the empty name *Name is the terminating zero, so
        // it takes the fallback branch as well.
        EXPECT_EQ(fs::path(Directory).filename(), std::string(*Name == '/' ? "_" : "Radio Stream")) << Name;
        EXPECT_EQ(fs::path(Directory).parent_path(), Root) << Name;
        Deck.StopRadioRecording();
    }
}

TEST_F(radio, UrlTestAndShellQuoting)
{
    struct UrlCase
    {
        const char* Text;
        bool bUrl;
    };
    const UrlCase Urls[] = {{"http://a", true},  {"  HTTPS://A/b \t", true}, {"ftp://a", false},
                            {"http:/a", false},  {"", false},                {"xhttp://a", false}};
    for (const UrlCase& C : Urls)
        EXPECT_EQ(gldeckpanel_detail::LooksLikeHttpUrl(C.Text), C.bUrl) << C.Text;

    EXPECT_EQ(gldeckpanel_detail::ShellQuote(""), "''");
    // Inside single quotes a shell cannot escape a quote, so the text is closed, an escaped quote
    // added, and a new quoted part opened: 'a' is three characters, \' two and 'b' three, eight in
    // all.
    EXPECT_EQ(gldeckpanel_detail::ShellQuote("a'b").size(), 3u + 3u + 2u);
    // The two touch commands below would create this file if the shell ran them, so its absence at
    // the end shows they stayed plain text.
    const std::string Marker = (Dir / "ran").c_str();
    for (const std::string& Text : {std::string("it's"), std::string("$(touch " + Marker + ")"),
                                    std::string("`touch " + Marker + "`"), std::string("two\nlines; echo 'x'"),
                                    std::string("\\ \"q\" $HOME *")}) {
        const std::atomic<bool> Cancel{false};
        // The quoted text is one word of a script the shell really parses. The %s format prints it
        // without a newline and without reading its backslashes, so the output can be compared to
        // the byte.
        const CommandResult Result =
            RunCommand({"/bin/sh", "-c", "printf %s " + gldeckpanel_detail::ShellQuote(Text)}, Cancel);
        EXPECT_EQ(Result.ExitCode, 0) << Text;
        EXPECT_EQ(Result.Output, Text);
    }
    EXPECT_FALSE(fs::exists(Marker));
}

TEST_F(radio, RecordingNameRule)
{
    // Slash, backslash and colon each become one "_", so "C:\x" gives "C__x". Dots are kept where
    // other characters remain: "a/../b" turns into "a_.._b", a single name that no longer leads
    // upwards.
    const std::pair<const char*, const char*> Cases[] = {
        {"Jazz FM", "Jazz FM"}, {"..", "Radio Stream"}, {"", "Radio Stream"}, {" . ", "Radio Stream"},
        {"a/../b", "a_.._b"},   {"..x", "..x"},         {"C:\\x", "C__x"}};
    for (const auto& [Name, Expected] : Cases)
        EXPECT_EQ(DIDuroRadioRecordingName(Name), Expected) << Name;
}

} // namespace
